// Tolerant readers of the service's answers for the Insights screen. Each turns an answer into
// plain values the views can place as text: a member that is missing or of another type comes
// out as null (shown as absent), never as "undefined", and nothing here throws on odd shapes.

import { ARTICLE_PAGE_SIZE } from '../shared_constants.js';

const OPPORTUNITY_TEXT_MEMBERS = ['prompt', 'title', 'query', 'topic'];

function isObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function text(value) {
  return typeof value === 'string' && value !== '' ? value : null;
}

function count(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

// The error the service reported in its answer, as text, or null.
export function answerError(answer) {
  if (!isObject(answer) || answer.error === undefined || answer.error === null) return null;
  if (typeof answer.error === 'string') return answer.error;
  if (isObject(answer.error) && typeof answer.error.message === 'string') return answer.error.message;
  return JSON.stringify(answer.error);
}

// The payload under `data`, or the whole answer when there is no `data` member.
function payload(answer) {
  return isObject(answer) && answer.data !== undefined ? answer.data : answer;
}

function listOf(answer) {
  const data = payload(answer);
  return Array.isArray(data) ? data.filter(isObject) : [];
}

// { score, ourMentions, ourRank, totalMentions, totalCompanies, competitors: [{company, mentions, rank}] }
export function readVisibility(summary) {
  const s = isObject(summary) ? summary : {};
  const competitors = Array.isArray(s.topCompetitors) ? s.topCompetitors.filter(isObject) : [];
  return {
    score: count(s.score),
    ourMentions: count(s.ourMentions),
    ourRank: count(s.ourRank),
    totalMentions: count(s.totalMentions),
    totalCompanies: count(s.totalCompanies),
    competitors: competitors.map((c) => ({
      company: text(c.company),
      mentions: count(c.mentions),
      rank: count(c.rank),
    })),
  };
}

// Nothing measured yet: no mentions counted and nobody in the field.
export function visibilityIsEmpty(visibility) {
  return !visibility.totalMentions && !visibility.totalCompanies && visibility.competitors.length === 0;
}

// Share of all mentions in percent, capped at 100 for drawing.
function share(mentions, total) {
  if (!mentions || !total) return 0;
  return Math.min(100, Math.round((mentions / total) * 100));
}

// The bars of the chart, ours first: { label, share (0..100), own }.
export function visibilityBars(visibility, ownLabel) {
  return [
    { label: ownLabel, share: Math.min(100, Math.max(0, visibility.score ?? 0)), own: true },
    ...visibility.competitors.map((c) => ({
      label: c.company ?? '',
      share: share(c.mentions, visibility.totalMentions),
      own: false,
    })),
  ];
}

// The text of an opportunity: the first non-empty text among its naming members.
export function opportunityText(opportunity) {
  for (const member of OPPORTUNITY_TEXT_MEMBERS) {
    const value = text(opportunity[member]);
    if (value) return value;
  }
  return null;
}

export function readOpportunities(answer) {
  return listOf(answer).map((o) => ({
    id: text(o.id),
    text: opportunityText(o),
    score: count(o.score),
    competitorsCited: Array.isArray(o.competitorsCited) ? o.competitorsCited.map(text).filter(Boolean) : null,
  }));
}

function readArticleFields(a) {
  return {
    id: text(a.id),
    title: text(a.title),
    status: text(a.status),
    updatedAt: text(a.updatedAt),
    publishedUrl: text(a.publishedUrl),
    content: typeof a.content === 'string' ? a.content : null,
  };
}

export function readArticles(answer) {
  return listOf(answer).map(readArticleFields);
}

// One article, or null when the answer holds none.
export function readArticle(answer) {
  const data = payload(answer);
  return isObject(data) ? readArticleFields(data) : null;
}

export function readComments(answer) {
  return listOf(answer).map((c) => ({
    id: text(c.id),
    selectedText: text(c.selectedText),
    startOffset: count(c.startOffset),
    endOffset: count(c.endOffset),
    comment: text(c.comment),
    resolved: c.resolved === true,
  }));
}

// The service answers with its first page only; say so when the page is full. An answer of any
// other length is the whole list.
export function firstPageNote(count) {
  return count === ARTICLE_PAGE_SIZE ? `Showing the first ${ARTICLE_PAGE_SIZE}` : '';
}

// An address a published article can live at: an absolute http or https URL with a host, written
// out in full: the host right after "//" (the parser alone would also take "https:host" and
// "https:///host").
export function isFullWebAddress(value) {
  if (!/^https?:\/\/[^/\\?#]/i.test(value)) return false;
  try {
    const url = new URL(value);
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '';
  } catch (_) {
    return false;
  }
}

// list_articles arguments for a status filter value: "" (All) sends no status.
export function articleListArgs(websiteId, status) {
  return status ? { websiteId, status } : { websiteId };
}

// The review comment for a selection between two JavaScript string positions of the content, or
// null when nothing is selected.
export function commentFor(content, start, end, comment) {
  const from = Math.min(start, end);
  const to = Math.max(start, end);
  if (from === to || from < 0 || to > content.length) return null;
  return { selectedText: content.slice(from, to), startOffset: from, endOffset: to, comment };
}

// Where a comment's passage stands in the content, [start, end], while its positions still hold
// its selected text; null otherwise.
export function commentRange(comment, content) {
  const { startOffset: start, endOffset: end } = comment;
  if (start === null || end === null || comment.selectedText === null) return null;
  return content.slice(start, end) === comment.selectedText ? [start, end] : null;
}

// The article changed under the comment: its positions hold other text than it was made on.
export function textChanged(comment, content) {
  return comment.startOffset !== null && comment.endOffset !== null && commentRange(comment, content) === null;
}

// Competitor addresses typed one a line, without blank lines or surrounding blanks.
export function competitorLines(textValue) {
  return textValue
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

// One formatter for every row: toLocaleDateString makes a new one on each call, which is most of
// the time of a long list. Made on first use, so that loading this module reads no locale.
let localDate = null;

// Date-time text as a short local date (as toLocaleDateString writes it); other text as it came;
// absent stays null.
export function shortDate(value) {
  const t = text(value);
  if (t === null) return null;
  const date = new Date(t);
  if (Number.isNaN(date.getTime())) return t;
  localDate ??= new Intl.DateTimeFormat();
  return localDate.format(date);
}

// A text area holds its text with every CR LF and lone CR turned into LF; this maps a position in
// that text back to the same position in the original content.
export function contentOffset(content, fieldOffset) {
  if (!content.includes('\r')) return fieldOffset;
  let seen = 0;
  for (let i = 0; i < content.length; i++) {
    if (seen >= fieldOffset) return i;
    if (content[i] === '\r' && content[i + 1] === '\n') i++;
    seen++;
  }
  return content.length;
}
