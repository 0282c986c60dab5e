// Assistant replies as HTML.
//
// The renderer is a fixed sequence of text rewrites. Step 0 escapes "&", "<" and '"', so the only
// tags in the result are the ones produced below, and no rule after the link rule inserts a
// double quotation mark: an href value can never be closed early. Fenced code blocks are cut out
// before any rule runs, and inline code spans and link targets are set aside while emphasis runs,
// so code and addresses reach the page as written. Every pattern is linear in the length of the
// text; the one rule that a backtracking engine would make quadratic (links, on thousands of "["
// without a closer) is a hand-written scanner.

import { mailLinkAttachesFiles } from './mail_links.js';
import { OPENED_LINK_SCHEMES } from './shared_constants.js';

const MD_SEPARATOR_ROW = /^\|[\s\-:|]+\|$/;

export function renderTable(rows) {
  const cells = (row) => row.split('|').slice(1, -1).map((cell) => cell.trim());
  const [head, ...body] = rows;
  let html = '<table><thead><tr>';
  for (const cell of cells(head)) html += '<th>' + cell + '</th>';
  html += '</tr></thead><tbody>';
  for (const row of body) {
    html += '<tr>';
    for (const cell of cells(row)) html += '<td>' + cell + '</td>';
    html += '</tr>';
  }
  return html + '</tbody></table>';
}

function renderTablesAndTrim(text) {
  let out = '';
  let table = null;
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (line.startsWith('|') && line.endsWith('|')) {
      if (MD_SEPARATOR_ROW.test(line)) continue;
      (table || (table = [])).push(line);
      continue;
    }
    if (table) {
      out += renderTable(table);
      table = null;
    }
    out += line + '\n';
  }
  if (table) out += renderTable(table);
  return out;
}

// Reply links: what the host opens, but phone numbers.
const LINK_SCHEMES = OPENED_LINK_SCHEMES.filter((scheme) => scheme !== 'tel:');
const ESCAPES = { '&amp;': '&', '&lt;': '<', '&quot;': '"' };

// The page's one rule for which reply links are followed: only these targets become links; any
// other stays text. A click on one goes to the host, whose open rule checks the address again.
// `target` is escaped text; the browser reads the attribute with the escapes undone.
export function isFollowedLink(target) {
  if (!LINK_SCHEMES.some((scheme) => target.startsWith(scheme))) return false;
  return !mailLinkAttachesFiles(target.replace(/&(amp|lt|quot);/g, (escape) => ESCAPES[escape]));
}

// "[" text "](" target ")", where the text holds no "]" and the target no ")"; both may span lines.
// Same matches as the obvious regular expression, found left to right without overlapping, but
// the next "]" and ")" are looked up once and reused, so a text full of unclosed brackets stays
// linear.
export function renderLinks(text) {
  let out = '';
  let copied = 0;
  let closeBracket = -1;
  let closeParen = -1;
  let open = text.indexOf('[');
  while (open !== -1) {
    if (closeBracket <= open) closeBracket = text.indexOf(']', open + 1);
    if (closeBracket === -1) break;
    let next = open + 1;
    if (closeBracket > open + 1 && text.startsWith('](', closeBracket)) {
      if (closeParen <= closeBracket + 1) closeParen = text.indexOf(')', closeBracket + 2);
      if (closeParen === -1) break;
      if (closeParen > closeBracket + 2) {
        const label = text.slice(open + 1, closeBracket);
        const target = text.slice(closeBracket + 2, closeParen);
        if (isFollowedLink(target)) {
          out += text.slice(copied, open) + '<a href="' + target + '" target="_blank">' + label + '</a>';
          copied = closeParen + 1;
        }
        next = closeParen + 1;
      }
    }
    open = text.indexOf('[', next);
  }
  return out + text.slice(copied);
}

export function escapeHtml(text) {
  return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
}

const FENCE_OPEN = /^[ \t]*```[^`]*$/;
const FENCE_CLOSE = /^[ \t]*```/;

// The escaped reply as its parts in order: { code } for the lines of each closed fenced block,
// as written, and { text } for everything else. What follows the closing fence on its line is
// text again; an opening fence without a closing one is text.
function fencedParts(html) {
  const lines = html.split('\n');
  const parts = [];
  let text = [];
  let closable = true; // false once a search found no closing fence: none lies further on
  const flush = () => {
    if (text.length > 0) parts.push({ text: text.join('\n') });
    text = [];
  };
  for (let i = 0; i < lines.length; i++) {
    let close = -1;
    if (closable && FENCE_OPEN.test(lines[i])) {
      for (let j = i + 1; j < lines.length && close === -1; j++) if (FENCE_CLOSE.test(lines[j])) close = j;
      closable = close !== -1;
    }
    if (close === -1) {
      text.push(lines[i]);
      continue;
    }
    flush();
    parts.push({ code: lines.slice(i + 1, close).join('\n') });
    const rest = lines[close].replace(FENCE_CLOSE, '');
    if (rest.trim() !== '') text.push(rest);
    i = close;
  }
  flush();
  return parts;
}

// Link targets and code spans are replaced by markers while the emphasis rules run, then put
// back. A marker, "&" + "k" + its number + ";", never stands in escaped text, whose every "&"
// starts an escape; a kept code span may hold a kept target.
function withoutEmphasisInCode(html, applyEmphasis) {
  const kept = [];
  const keep = (piece) => '&k' + (kept.push(piece) - 1) + ';';
  const restore = (text) => text.replace(/&k(\d+);/g, (marker, index) => restore(kept[Number(index)]));
  const out = renderLinks(html)
    .replace(/ href="[^"]*"/g, keep)
    .replace(/`([^`]+)`/g, (match, code) => keep('<code>' + code + '</code>'));
  return restore(applyEmphasis(out));
}

function renderText(text) {
  let html = renderTablesAndTrim(text);
  html = html
    .replace(/^### (.+)$/gm, '<h3>$1</h3>')
    .replace(/^## (.+)$/gm, '<h2>$1</h2>')
    .replace(/^# (.+)$/gm, '<h1>$1</h1>');
  html = withoutEmphasisInCode(html, (plain) => plain
    .replace(/\*\*\*(.+?)\*\*\*/g, '<strong><em>$1</em></strong>')
    .replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>')
    .replace(/\*(.+?)\*/g, '<em>$1</em>'));
  html = html
    .replace(/^> (.+)$/gm, '<blockquote>$1</blockquote>')
    .replace(/^[*-] (.+)$/gm, '<li>$1</li>')
    .replace(/^\d+\. (.+)$/gm, '<li>$1</li>')
    .replace(/^---$/gm, '<hr>')
    .replace(/^(?!<[hlubopct])(.*\S.*)$/gm, '<p>$1</p>');
  return html.replace(/<li>[\s\S]*?<\/li>/g, '<ul>$&</ul>').replace(/<\/ul>\s*<ul>/g, '');
}

export function renderMarkdown(text) {
  if (text === undefined || text === null || text === '') return '';
  return fencedParts(escapeHtml(text))
    .map((part) => (part.text !== undefined ? renderText(part.text) : '<pre><code>' + part.code + '</code></pre>\n'))
    .join('');
}
