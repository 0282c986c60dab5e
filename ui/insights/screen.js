// The Insights screen: visibility, opportunities and articles of the website chosen in the
// sidebar. It loads when first shown and again whenever the choice changes while it is shown;
// every answer is checked against the load it belongs to, so a slow answer for an earlier choice
// never overwrites the current one. A failed load never erases what a section shows: it keeps
// its data (or shows the last answer the host kept) and says why beside it, with Retry.
import { CHECK_CONNECTION, isUnreachable, lastSeen } from '../service_status.js';
import { latestOnly } from '../latest_only.js';
import { websiteLabel } from '../website.js';
import {
  answerError, articleListArgs, firstPageNote, readArticles, readOpportunities, readVisibility, visibilityIsEmpty,
} from './read.js';
import {
  clearSectionError, fillArticles, fillOpportunities, showSectionError, showState, stateLine, visibilityView,
} from './view.js';
import { createArticleView } from './article.js';
import { shownArticles } from './article_order.js';

// Each section's command, its name in error lines and the id of its <section>.
const SECTIONS = {
  visibility: { command: 'get_visibility_score', label: 'visibility', id: 'insights-visibility' },
  opportunities: { command: 'get_opportunities', label: 'opportunities', id: 'insights-opportunities' },
  articles: { command: 'list_articles', label: 'articles', id: 'insights-articles' },
};

/**
 * deps: invoke(name, args), openLink(payload) (the page's deep-link handler), openUrl(url),
 * toast(text, isError), errorText(err), drafts (the store of drafts, drafts.js), service (the
 * ServiceStatus, told whether each load reached the service).
 */
export function createInsights(deps) {
  const byId = (id) => document.getElementById(id);
  let website = null; // { id, companyName, name, url } of the current choice
  let loadedFor; // the website id (or null) the screen was last loaded for; undefined before that
  // The latest request of each section; an answer to an earlier one is dropped, so a slow answer
  // for an earlier website (or status filter) never overwrites the current one.
  const latest = { visibility: latestOnly(), opportunities: latestOnly(), articles: latestOnly() };
  // What each section holds that a failure must not erase: { key, at } of the website (and
  // filter) its data is for and when it was loaded; null for none (nothing or an empty state).
  const shown = { visibility: null, opportunities: null, articles: null };
  let articles = []; // the list as the service last sent it
  let listStale = false; // an article changed while open: the list is shown again on the way back
  let listScroll = 0; // where the screen was scrolled when an article was opened

  const scroller = () => byId('screen-insights').closest('.main-content');

  const article = createArticleView({
    ...deps,
    websiteId: () => website && website.id,
    backToList,
    changed(fields) {
      articles = articles.map((a) => (a.id === fields.id ? { ...a, ...fields } : a));
      listStale = true;
    },
  });

  /**
   * Loads one section. `key` names what it shows (website, filter); `kept`: whether the host keeps
   * the last answer for it; `showState(text, isError)` shows a state line in its body;
   * `fill(answer)` shows an answer (once `ready`, if given, is done too) and says whether it held
   * anything worth keeping on screen. A failure leaves the data shown for the same key (or else
   * the last answer kept) and says why beside the section; with nothing to show, in its body.
   */
  async function loadSection(section, { args, key, kept, ready, showState, fill }) {
    const { command, label, id } = SECTIONS[section];
    const superseded = latest[section].begin();
    const holds = () => shown[section] !== null && shown[section].key === key;
    if (!holds()) showState('Loading...');
    let answer;
    let error = null;
    try {
      [answer] = await Promise.all([deps.invoke(command, args), ready]);
    } catch (err) {
      error = deps.errorText(err);
    }
    if (superseded()) return;
    error ??= answerError(answer);
    if (error === null) {
      shown[section] = fill(answer) ? { key, at: Date.now() } : null;
      clearSectionError(byId(id + '-error'));
      deps.service.answered();
      return;
    }
    const unreachable = isUnreachable(error);
    if (unreachable && kept && !holds()) {
      const last = await lastSeen(deps.invoke, command, args.websiteId);
      if (superseded()) return;
      if (last) shown[section] = fill(last.answer) ? { key, at: last.seenAt } : null;
    }
    if (unreachable) deps.service.unreachable(holds() ? shown[section].at : null);
    else deps.service.answered();
    const message = unreachable ? CHECK_CONNECTION : `Could not load ${label}: ${error}`;
    if (!holds()) {
      shown[section] = null;
      showState(message, true);
    }
    showSectionError(byId(id + '-error'), {
      message: holds() ? message : null,
      details: unreachable ? error : null,
      retry: () => website && LOADERS[section](),
    });
  }

  function loadVisibility() {
    const box = byId('visibility-body');
    const args = { websiteId: website.id };
    if (website.companyName) args.companyName = website.companyName;
    const label = websiteLabel(website) || 'This website';
    return loadSection('visibility', {
      args,
      key: website.id,
      kept: true,
      showState: (text, isError) => box.replaceChildren(stateLine(text, isError)),
      fill: (answer) => {
        const visibility = readVisibility(answer);
        const empty = visibilityIsEmpty(visibility);
        if (empty) box.replaceChildren(stateLine('No visibility data yet for this website'));
        else box.replaceChildren(...visibilityView(visibility, label));
        return !empty;
      },
    });
  }

  function loadOpportunities() {
    const list = byId('opportunities-list');
    return loadSection('opportunities', {
      args: { websiteId: website.id },
      key: website.id,
      kept: true,
      showState: (text, isError) => showState(list, text, isError),
      fill: (answer) => {
        const opportunities = readOpportunities(answer);
        fillOpportunities(list, opportunities, writeArticle);
        return opportunities.length > 0;
      },
    });
  }

  function loadArticles() {
    const list = byId('articles-list');
    const note = byId('articles-note');
    const status = byId('articles-status').value;
    return loadSection('articles', {
      args: articleListArgs(website.id, status),
      key: website.id + '\n' + status,
      // The host keeps the unfiltered list only.
      kept: status === '',
      ready: article.loadDraftKeys(website.id),
      showState: (text, isError) => {
        showState(list, text, isError);
        note.textContent = '';
      },
      fill: (answer) => {
        articles = readArticles(answer);
        showArticles();
        note.textContent = firstPageNote(articles.length);
        return articles.length > 0;
      },
    });
  }

  // The loaded articles as the search, sort and status fields choose them.
  function showArticles() {
    listStale = false;
    const query = byId('articles-search').value;
    const chosen = shownArticles(articles, { query, sort: byId('articles-sort').value, status: byId('articles-status').value });
    const empty = articles.length > 0 && query.trim() !== '' ? `No article titles hold “${query.trim()}”` : 'No articles yet';
    fillArticles(byId('articles-list'), chosen, openArticle, (id) => article.hasDraft(id), empty);
  }

  const LOADERS = { visibility: loadVisibility, opportunities: loadOpportunities, articles: loadArticles };

  // Exactly what a generate-article link for this opportunity does.
  function writeArticle(opportunity) {
    const params = { websiteId: website.id };
    if (opportunity.text) params.query = opportunity.text;
    if (opportunity.id) params.opportunityId = opportunity.id;
    deps.openLink({ action: 'generate-article', params });
  }

  // The article takes the place of the screen's sections until "All articles" brings them back.
  function showSections(visible) {
    byId('insights-sections').classList.toggle('hidden', !visible);
    byId('article-view').classList.toggle('hidden', visible);
  }

  function openArticle(summary) {
    listScroll = scroller().scrollTop;
    showSections(false);
    scroller().scrollTop = 0;
    article.open(summary);
  }

  function backToList() {
    showSections(true);
    if (listStale) showArticles();
    scroller().scrollTop = listScroll;
  }

  function reload() {
    loadedFor = website && website.id;
    const none = !website;
    article.close();
    byId('insights-sections').classList.toggle('hidden', none);
    byId('insights-empty').classList.toggle('hidden', !none);
    if (none) return;
    loadVisibility();
    loadOpportunities();
    loadArticles();
  }

  // Loads every section again; an open article stays open and is loaded again too.
  function refresh() {
    if (!website || !article.isOpen()) return reload();
    loadVisibility();
    loadOpportunities();
    loadArticles();
    article.reload();
  }

  return {
    // The open article's operations, for the page's action table.
    article: article.actions,
    refresh,
    bind() {
      article.bind();
      byId('articles-status').addEventListener('change', () => {
        if (website) loadArticles();
      });
      byId('articles-sort').addEventListener('change', showArticles);
      byId('articles-search').addEventListener('input', showArticles);
    },
    // The screen was shown: load it unless it already shows the current website.
    show() {
      if (loadedFor !== (website && website.id)) reload();
    },
    // The sidebar's choice changed (null: no website), or the same website was listed again; a
    // hidden screen loads when next shown.
    setWebsite(next) {
      const same = website !== null && next !== null && website.id === next.id;
      website = next && next.id ? next : null;
      if (!byId('screen-insights').classList.contains('active')) return;
      if (same) refresh();
      else reload();
    },
  };
}
