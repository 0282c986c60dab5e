// DOM builders for the Insights screen. Service text is only ever placed with textContent; the
// one exception, article content, is the host's Markdown renderer's HTML (article_html.js).
import { element as el } from '../dom.js';
import { fillList } from './fill_list.js';
import { shortDate, textChanged, visibilityBars } from './read.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

export function button(label, onClick, className = 'btn btn-sm') {
  const node = el('button', className, label);
  node.type = 'button';
  node.addEventListener('click', onClick);
  return node;
}

export function stateLine(text, isError) {
  const node = el('div', 'empty-state insights-state' + (isError ? ' error-text' : ''), text);
  if (isError) node.setAttribute('role', 'alert');
  return node;
}

// A row of a list filled by fillList (which makes it a list item): a div, since fillList puts
// rows in pieces of their own, where an li may not stand.
const row = (className) => el('div', className);

// A state line ("Loading...", an error) as a list's one row, ending any fill still under way.
export function showState(list, text, isError) {
  const item = row();
  item.append(stateLine(text, isError));
  fillList(list, [item]);
}

// The rows of `items`, or one empty-state row saying `emptyText` when there are none.
function fillRows(list, items, makeRow, emptyText) {
  if (items.length === 0) showState(list, emptyText);
  else fillList(list, items, makeRow);
}

function figure(id, value, label) {
  const box = el('div', 'visibility-figure');
  const number = el('div', 'visibility-figure-value', value);
  if (id) number.id = id;
  box.append(number, el('div', 'visibility-figure-label', label));
  return box;
}

function rankText(rank, companies) {
  if (!rank) return 'Not ranked';
  return companies ? `#${rank} of ${companies}` : `#${rank}`;
}

function mentionsText(ours, total) {
  return total === null ? String(ours ?? 0) : `${ours ?? 0} of ${total}`;
}

// One bar a row, drawn in SVG so that no style attribute is needed for its length; the numbers
// beside each bar are the chart's text.
function chartRow(bar) {
  const item = row('chart-row' + (bar.own ? ' own' : ''));
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('class', 'chart-bar');
  svg.setAttribute('viewBox', '0 0 100 10');
  svg.setAttribute('preserveAspectRatio', 'none');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('focusable', 'false');
  const track = document.createElementNS(SVG_NS, 'rect');
  track.setAttribute('class', 'chart-track');
  track.setAttribute('width', '100');
  track.setAttribute('height', '10');
  const fill = document.createElementNS(SVG_NS, 'rect');
  fill.setAttribute('class', 'chart-fill');
  fill.setAttribute('width', String(bar.share));
  fill.setAttribute('height', '10');
  svg.append(track, fill);
  item.append(el('span', 'chart-label', bar.label), svg, el('span', 'chart-value', `${bar.share}%`));
  return item;
}

function chart(visibility, ownLabel) {
  const box = el('figure', 'visibility-chart');
  const bars = visibilityBars(visibility, ownLabel);
  const caption = el('figcaption', 'chart-caption', 'Share of all mentions');
  caption.id = 'visibility-chart-caption';
  const list = el('div', 'chart-rows');
  list.setAttribute('role', 'list');
  list.setAttribute('aria-labelledby', caption.id);
  fillList(list, bars, chartRow);
  box.append(caption, list);
  return box;
}

function competitorItem(competitor) {
  const item = row('skill-item competitor-item');
  const body = el('div', 'skill-item-body');
  body.append(el('div', 'skill-item-name', competitor.company ?? 'Unnamed company'));
  const facts = [];
  if (competitor.mentions !== null) facts.push(`${competitor.mentions} mentions`);
  facts.push(competitor.rank ? `rank #${competitor.rank}` : 'not ranked');
  body.append(el('div', 'skill-item-path', facts.join(' · ')));
  item.append(body);
  return item;
}

// The filled visibility section: figures, chart and competitors.
export function visibilityView(visibility, ownLabel) {
  const figures = el('div', 'visibility-figures');
  figures.append(
    figure('visibility-score', `${visibility.score ?? 0}%`, 'Visibility score'),
    figure('visibility-mentions', mentionsText(visibility.ourMentions, visibility.totalMentions), 'Our mentions'),
    figure('visibility-rank', rankText(visibility.ourRank, visibility.totalCompanies), 'Our rank'),
  );
  const competitors = el('div', 'skills-list competitors-list');
  competitors.id = 'competitors-list';
  competitors.setAttribute('role', 'list');
  competitors.setAttribute('aria-label', 'Leading competitors');
  fillRows(competitors, visibility.competitors, competitorItem, 'No competitors found');
  const heading = el('h3', 'insights-subtitle', 'Leading competitors');
  return [figures, chart(visibility, ownLabel), heading, competitors];
}

function opportunityItem(opportunity, onWrite) {
  const item = row('skill-item opportunity-item');
  const body = el('div', 'skill-item-body');
  body.append(el('div', 'skill-item-name', opportunity.text ?? 'Untitled opportunity'));
  const facts = [];
  if (opportunity.score !== null) facts.push(`Score ${opportunity.score}`);
  if (opportunity.competitorsCited && opportunity.competitorsCited.length > 0) {
    facts.push('Cited: ' + opportunity.competitorsCited.join(', '));
  }
  if (facts.length > 0) body.append(el('div', 'skill-item-path', facts.join(' · ')));
  const write = button('Write article', () => onWrite(opportunity));
  if (opportunity.text) write.setAttribute('aria-label', 'Write article: ' + opportunity.text);
  item.append(body, write);
  return item;
}

export function fillOpportunities(list, opportunities, onWrite) {
  fillRows(list, opportunities, (o) => opportunityItem(o, onWrite), 'No opportunities yet');
}

export function statusBadge(status) {
  const known = status === 'draft' || status === 'published';
  return el('span', 'status-badge' + (known ? ' status-' + status : ''), status ?? 'unknown');
}

function articleItem(article, onOpen, hasDraft) {
  const item = row('skill-item article-item');
  const body = el('div', 'skill-item-body');
  const open = button(article.title ?? 'Untitled article', () => onOpen(article), 'article-open');
  body.append(open);
  const facts = el('div', 'skill-item-path article-facts');
  facts.append(statusBadge(article.status));
  const updated = shortDate(article.updatedAt);
  if (updated) facts.append(el('span', null, 'Updated ' + updated));
  if (hasDraft) facts.append(el('span', 'draft-note', 'Unsaved edits'));
  body.append(facts);
  item.append(body);
  return item;
}

export function fillArticles(list, articles, onOpen, hasDraft, emptyText = 'No articles yet') {
  fillRows(list, articles, (a) => articleItem(a, onOpen, hasDraft(a.id)), emptyText);
}

// A comment of the open article, whose content is `content`; `rows` learns its row, which a
// click on its highlight in the article shows.
function commentItem(comment, content, onResolve, rows) {
  const item = row('skill-item comment-item' + (comment.resolved ? ' resolved' : ''));
  item.tabIndex = -1;
  rows.set(comment, item);
  const body = el('div', 'skill-item-body');
  if (comment.selectedText) body.append(el('blockquote', 'comment-quote', comment.selectedText));
  body.append(el('div', 'skill-item-name', comment.comment ?? ''));
  const facts = [comment.resolved ? 'Resolved' : 'Open'];
  if (textChanged(comment, content)) facts.push('Text changed since this comment');
  body.append(el('div', 'skill-item-path', facts.join(' · ')));
  item.append(body);
  if (!comment.resolved && comment.id) item.append(button('Resolve', () => onResolve(comment)));
  return item;
}

// Fills the comments list; returns a map of each comment to its row.
export function fillComments(list, comments, content, onResolve) {
  const rows = new Map();
  fillRows(list, comments, (c) => commentItem(c, content, onResolve, rows), 'No comments yet');
  return rows;
}

// Why a section's last load failed, beside what it still shows: the message (when the body does
// not already say it), the host's own text under Details, and Retry.
export function showSectionError(note, { message, details, retry }) {
  const parts = [];
  if (message) parts.push(el('p', 'section-error-text', message));
  if (details) {
    const more = el('details', 'section-error-details');
    more.append(el('summary', null, 'Details'), el('code', null, details));
    parts.push(more);
  }
  parts.push(button('Retry', retry));
  note.replaceChildren(...parts);
  note.classList.remove('hidden');
}

export function clearSectionError(note) {
  note.replaceChildren();
  note.classList.add('hidden');
}
