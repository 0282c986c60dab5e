// One article of the Insights screen: its rendered content, in which a selected passage gets a
// comment and open comments are marked, its comments, a review of the source text (for the
// keyboard), editing, and publishing. Edits are kept in the host's store as
// drafts per website and article (`article:<websiteId>/<articleId>`) until saved or cancelled, so
// leaving the screen, switching websites, signing out or closing the window never loses them.
import { holdEnterWhileComposing } from '../keys.js';
import { latestOnly } from '../latest_only.js';
import {
  answerError, commentFor, commentRange, contentOffset, isFullWebAddress, readArticle, readComments, shortDate,
} from './read.js';
import { articleFragment } from './article_html.js';
import { markComments, selectionOffsets } from './article_review.js';
import { REFUSED_SELECTION } from './source_offsets.js';
import { fillComments, showState, statusBadge, stateLine } from './view.js';

const MODES = ['read', 'review', 'edit'];

/**
 * deps: invoke, openUrl, toast, errorText, drafts (the store of drafts, drafts.js),
 * websiteId() (the current choice), backToList() (shows the list again), changed(fields) (the
 * open article's list entry changed: { id, title, status, updatedAt, publishedUrl }).
 */
export function createArticleView(deps) {
  const byId = (id) => document.getElementById(id);
  const drafts = new Map(); // draft key -> unsaved editor text, as read from or written to the store
  const listed = new Set(); // draft keys the store listed for the article list
  let current = null; // { websiteId, id, title, status, updatedAt, publishedUrl, content }
  // Answers for an article that was closed, or opened again, are dropped; so are renderings of
  // an element that a later one replaced.
  const openings = latestOnly();
  const renderings = new Map(); // element id -> its renderings (latestOnly)
  let comments = []; // the open article's comments, as last listed
  let commentRows = new Map(); // comment -> its row in the list
  let marks = new Map(); // <mark> in the article -> the comments it shows
  let chosen = null; // the passage selected in the article: { start, end }, { refused: true } or null

  const draftPrefix = (websiteId) => 'article:' + websiteId + '/';
  const draftKey = (websiteId, id) => draftPrefix(websiteId) + id;

  // The list shows which articles have unsaved edits, their status and dates.
  function tellList() {
    const { id, title, status, updatedAt, publishedUrl } = current;
    deps.changed({ id, title, status, updatedAt, publishedUrl });
  }

  function keepDraft(key, text) {
    if (!drafts.has(key)) tellList();
    drafts.set(key, text);
    deps.drafts.set(key, text);
  }

  function dropDraft(key) {
    drafts.delete(key);
    listed.delete(key);
    deps.drafts.set(key, '');
    tellList();
  }

  async function call(name, args) {
    try {
      const answer = await deps.invoke(name, args);
      return { answer, error: answerError(answer) };
    } catch (err) {
      return { answer: null, error: deps.errorText(err) };
    }
  }

  function setStatus(text, isError) {
    const line = byId('article-status');
    line.setAttribute('aria-live', isError ? 'assertive' : 'polite');
    line.classList.toggle('error-text', Boolean(isError));
    line.textContent = text;
  }

  function setMode(mode) {
    for (const m of MODES) byId('article-' + m).classList.toggle('hidden', m !== mode);
    byId('article-read-comment').classList.toggle('hidden', mode !== 'read');
    showTitle();
    for (const b of document.querySelectorAll('#article-view [data-mode]')) {
      b.setAttribute('aria-pressed', String(b.dataset.mode === mode));
    }
  }

  function renderHeader() {
    byId('article-title').textContent = current.title ?? 'Untitled article';
    showTitle();
    const meta = byId('article-meta');
    meta.replaceChildren(statusBadge(current.status));
    const updated = shortDate(current.updatedAt);
    if (updated) meta.append(document.createTextNode('Updated ' + updated));
    const published = byId('article-published');
    published.classList.toggle('hidden', !current.publishedUrl);
    byId('article-published-link').textContent = current.publishedUrl ?? '';
  }

  function nextRendering(id) {
    if (!renderings.has(id)) renderings.set(id, latestOnly());
    return renderings.get(id).begin();
  }

  // When the shown content opens with a heading of the article's title, the title is shown once,
  // there.
  function showTitle() {
    const read = byId('article-read');
    const first = read.firstElementChild;
    const inContent = !read.classList.contains('hidden') && first !== null && first.tagName === 'H1'
      && current !== null && current.title !== null && first.textContent.trim() === current.title.trim();
    byId('article-title').classList.toggle('hidden', inContent);
  }

  // The host's rendering of `text` in the element `id`, unless a later one was asked for meanwhile;
  // resolves with whether it was placed.
  async function renderInto(id, text) {
    const stale = nextRendering(id);
    if (text === '') {
      byId(id).replaceChildren(stateLine('This article has no content yet'));
      return true;
    }
    const { answer, error } = await call('render_markdown', { text });
    if (stale()) return false;
    if (error !== null || typeof answer !== 'string') {
      byId(id).replaceChildren(stateLine('Could not show the article: ' + (error ?? 'no text'), true));
    } else {
      byId(id).replaceChildren(articleFragment(answer));
    }
    return true;
  }

  async function renderContent() {
    const content = current.content ?? '';
    byId('review-text').value = content;
    updateSelectionNote();
    choose(null);
    if (!(await renderInto('article-read', content)) || current === null) return;
    renderHeader();
    markOpenComments();
  }

  // Open comments whose passage still stands where they were made are marked in the article.
  function markOpenComments() {
    const content = current.content ?? '';
    const placed = [];
    for (const comment of comments) {
      const range = comment.resolved ? null : commentRange(comment, content);
      if (range) placed.push({ comment, start: range[0], end: range[1] });
    }
    marks = markComments(byId('article-read'), content, placed);
  }

  function showComments() {
    commentRows = fillComments(byId('comments-list'), comments, current.content ?? '', resolve);
    markOpenComments();
  }

  async function loadComments() {
    const stale = openings.join();
    const { answer, error } = await call('list_comments', { websiteId: current.websiteId, articleId: current.id });
    if (stale()) return;
    if (error !== null) return showState(byId('comments-list'), 'Could not load comments: ' + error, true);
    comments = readComments(answer);
    showComments();
  }

  // A click on a marked passage shows its comment in the list.
  function showMarkedComment(event) {
    const mark = event.target.closest && event.target.closest('mark.comment-mark');
    const row = mark && marks.has(mark) ? commentRows.get(marks.get(mark)[0]) : null;
    if (!row) return;
    row.scrollIntoView({ block: 'nearest' });
    row.focus();
  }

  // The passage selected in the article, and the line below it that says what will be sent.
  function choose(next) {
    chosen = next;
    const note = byId('read-selection');
    note.classList.toggle('error-text', Boolean(next && next.refused));
    if (next === null) note.textContent = 'Select a passage of the article, then write your comment.';
    else if (next.refused) note.textContent = REFUSED_SELECTION;
    else note.textContent = 'Selected: “' + (current.content ?? '').slice(next.start, next.end) + '”';
  }

  function onSelectionChange() {
    const selection = document.getSelection();
    const root = byId('article-read');
    if (!current || root.classList.contains('hidden') || !selection || selection.rangeCount === 0) return;
    const range = selection.getRangeAt(0);
    const found = selectionOffsets(root, range, current.content ?? '');
    // A selection elsewhere (the comment field taking the focus) keeps the passage chosen.
    if (found !== null || root.contains(range.startContainer)) choose(found);
  }

  async function load(summary, websiteId) {
    const stale = openings.begin();
    current = { ...summary, websiteId };
    renderHeader();
    setStatus('');
    byId('publish-form').classList.add('hidden');
    byId('article-actions').classList.add('hidden');
    nextRendering('article-read');
    byId('article-read').replaceChildren(stateLine('Loading...'));
    setMode('read');
    comments = [];
    marks = new Map();
    choose(null);
    showState(byId('comments-list'), 'Loading...');
    loadComments();
    const key = draftKey(websiteId, summary.id);
    const [{ answer, error }, stored] = await Promise.all([
      call('get_article', { websiteId, articleId: summary.id }),
      drafts.has(key) ? drafts.get(key) : deps.drafts.get(key),
    ]);
    if (stale()) return;
    if (stored !== null) drafts.set(key, stored);
    if (error !== null) {
      byId('article-read').replaceChildren(stateLine('Could not load article: ' + error, true));
      return;
    }
    const article = readArticle(answer);
    if (article) current = { ...current, ...withoutAbsent(article) };
    renderHeader();
    renderContent();
    if (comments.length > 0) showComments();
    byId('article-actions').classList.remove('hidden');
    const draft = drafts.get(key);
    if (draft !== undefined) {
      byId('article-editor').value = draft;
      renderInto('article-preview', draft);
      setMode('edit');
      setStatus('Your unsaved edits were kept.');
    }
  }

  function withoutAbsent(article) {
    return Object.fromEntries(Object.entries(article).filter(([, v]) => v !== null));
  }

  // The selection in the review text, as positions in the content.
  function reviewSelection() {
    const field = byId('review-text');
    const content = current.content ?? '';
    return [contentOffset(content, field.selectionStart), contentOffset(content, field.selectionEnd)];
  }

  function updateSelectionNote() {
    if (!current) return;
    const [start, end] = reviewSelection();
    const chosen = commentFor(current.content ?? '', start, end, '');
    byId('review-selection').textContent = chosen
      ? 'Selected: “' + chosen.selectedText + '”'
      : 'Select a passage of the text, then write your comment.';
  }

  async function resolve(comment) {
    const resolving = current;
    const stale = openings.join();
    const { error } = await call('resolve_comment', {
      websiteId: resolving.websiteId, articleId: resolving.id, commentId: comment.id,
    });
    if (stale()) return;
    if (error !== null) return setStatus('Could not resolve the comment: ' + error, true);
    setStatus('Comment resolved');
    loadComments();
  }

  const actions = {
    review() {
      setMode('review');
      updateSelectionNote();
      byId('review-text').focus();
    },
    read() {
      setMode('read');
    },
    edit() {
      const key = draftKey(current.websiteId, current.id);
      byId('article-editor').value = drafts.get(key) ?? current.content ?? '';
      renderInto('article-preview', byId('article-editor').value);
      setMode('edit');
      byId('article-editor').focus();
    },
    cancelEdit() {
      dropDraft(draftKey(current.websiteId, current.id));
      setStatus('');
      setMode('read');
    },
    async save() {
      const text = byId('article-editor').value;
      const saving = current;
      const stale = openings.join();
      const { answer, error } = await call('update_article', {
        websiteId: saving.websiteId, articleId: saving.id, body: { content: text },
      });
      if (stale()) return;
      if (error !== null) return setStatus('Could not save: ' + error, true);
      const saved = readArticle(answer);
      current = {
        ...current,
        ...(saved ? withoutAbsent(saved) : {}),
        content: saved && saved.content !== null ? saved.content : text,
        updatedAt: saved && saved.updatedAt !== null ? saved.updatedAt : new Date().toISOString(),
      };
      dropDraft(draftKey(saving.websiteId, saving.id));
      renderHeader();
      renderContent();
      showComments();
      setMode('read');
      setStatus('Saved');
      deps.toast('Article saved');
    },
    askPublish() {
      byId('publish-form').classList.remove('hidden');
      refusePublishUrl('');
      byId('publish-url').value = current.publishedUrl ?? '';
      byId('publish-url').focus();
    },
    cancelPublish() {
      byId('publish-form').classList.add('hidden');
    },
    async publish() {
      const url = byId('publish-url').value.trim();
      if (url === '') return refusePublishUrl('Enter the address where the article now lives');
      if (!isFullWebAddress(url)) return refusePublishUrl('Enter the full address, starting with https://');
      refusePublishUrl('');
      const publishing = current;
      const stale = openings.join();
      const { answer, error } = await call('publish_article', {
        websiteId: publishing.websiteId, articleId: publishing.id, url,
      });
      if (stale()) return;
      if (error !== null) return setStatus('Could not publish: ' + error, true);
      const published = readArticle(answer);
      current = { ...current, status: 'published', publishedUrl: url, ...(published ? withoutAbsent(published) : {}) };
      tellList();
      renderHeader();
      byId('publish-form').classList.add('hidden');
      setStatus('Published');
      deps.toast('Article published');
    },
    // A comment on the passage selected in the source text.
    postComment() {
      const [start, end] = reviewSelection();
      return sendComment(byId('review-comment'), start, end);
    },
    // A comment on the passage selected in the rendered article.
    commentOnArticle() {
      if (chosen && chosen.refused) return setStatus(REFUSED_SELECTION, true);
      return sendComment(byId('read-comment'), chosen ? chosen.start : 0, chosen ? chosen.end : 0);
    },
    openPublished() {
      if (current && current.publishedUrl) deps.openUrl(current.publishedUrl);
    },
    back() {
      actions.close();
      deps.backToList();
    },
    close() {
      openings.drop();
      current = null;
      byId('article-view').classList.add('hidden');
    },
  };

  // Posts the comment written in `field` on the passage from `start` to `end` of the content.
  async function sendComment(field, start, end) {
    const comment = commentFor(current.content ?? '', start, end, field.value.trim());
    if (!comment) return setStatus('Select a passage of the text first', true);
    if (comment.comment === '') return setStatus('Write a comment first', true);
    const posting = current;
    const stale = openings.join();
    const { error } = await call('post_comment', { websiteId: posting.websiteId, articleId: posting.id, ...comment });
    if (stale()) return;
    if (error !== null) return setStatus('Could not post the comment: ' + error, true);
    field.value = '';
    choose(null);
    setStatus('Comment added');
    loadComments();
  }

  // The reason under the address field why it was not sent, tied to the field; '' clears it.
  function refusePublishUrl(text) {
    const field = byId('publish-url');
    byId('publish-url-error').textContent = text;
    if (text === '') {
      field.removeAttribute('aria-invalid');
      field.removeAttribute('aria-describedby');
      return;
    }
    field.setAttribute('aria-invalid', 'true');
    field.setAttribute('aria-describedby', 'publish-url-error');
    field.focus();
  }

  function bind() {
    // The review text takes a caret and keyboard selection (a read-only field takes neither in
    // every engine) but no edit: every change is refused, and anything that slips through (an
    // input method's composition) is put back.
    const review = byId('review-text');
    for (const type of ['select', 'keyup', 'mouseup']) review.addEventListener(type, updateSelectionNote);
    review.addEventListener('beforeinput', (event) => event.preventDefault());
    review.addEventListener('input', () => {
      review.value = current ? current.content ?? '' : '';
    });
    document.addEventListener('selectionchange', onSelectionChange);
    byId('article-read').addEventListener('click', showMarkedComment);
    const publishForm = byId('publish-form');
    publishForm.addEventListener('submit', (event) => {
      event.preventDefault();
      actions.publish();
    });
    holdEnterWhileComposing(publishForm);
    byId('publish-url').addEventListener('input', () => refusePublishUrl(''));
    byId('article-editor').addEventListener('input', (event) => {
      if (!current) return;
      keepDraft(draftKey(current.websiteId, current.id), event.target.value);
      renderInto('article-preview', event.target.value);
    });
  }

  return {
    actions,
    bind,
    open(summary) {
      byId('article-view').classList.remove('hidden');
      load(summary, deps.websiteId());
      byId('article-view').focus();
    },
    reload() {
      if (current) load(current, current.websiteId);
    },
    close: actions.close,
    isOpen: () => current !== null,
    hasDraft(id) {
      const key = draftKey(deps.websiteId(), id);
      return drafts.has(key) || listed.has(key);
    },
    // Learns which articles of the website have a draft, for the list.
    async loadDraftKeys(websiteId) {
      for (const key of await deps.drafts.keys(draftPrefix(websiteId))) listed.add(key);
    },
  };
}
