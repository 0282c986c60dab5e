// Assistant replies as HTML.
//
// The renderer is a fixed sequence of text rewrites. Step 0 escapes "&", "<" and '"', so the only
// tags in the result are the ones produced below, and no rule after the link rule inserts a
// double quotation mark: an href value can never be closed early. Every pattern is linear in the
// length of the text; the one rule that a backtracking engine would make quadratic (links, on
// thousands of "[" without a closer) is a hand-written scanner.

import { mailLinkAttachesFiles } from './mail_links.js';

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

const LINK_SCHEMES = ['http://', 'https://', 'mailto:'];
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

export function renderMarkdown(text) {
  if (text === undefined || text === null || text === '') return '';
  let html = String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');
  html = renderTablesAndTrim(html);
  html = html
    .replace(/```\w*\n([\s\S]*?)```/g, '<pre><code>$1</code></pre>')
    .replace(/^### (.+)$/gm, '<h3>$1</h3>')
    .replace(/^## (.+)$/gm, '<h2>$1</h2>')
    .replace(/^# (.+)$/gm, '<h1>$1</h1>')
    .replace(/\*\*\*(.+?)\*\*\*/g, '<strong><em>$1</em></strong>')
    .replace(/\*\*(.+?)\*\*/g, '<strong>$1</strong>')
    .replace(/\*(.+?)\*/g, '<em>$1</em>')
    .replace(/`([^`]+)`/g, '<code>$1</code>');
  html = renderLinks(html);
  html = html
    .replace(/^> (.+)$/gm, '<blockquote>$1</blockquote>')
    .replace(/^[*-] (.+)$/gm, '<li>$1</li>')
    .replace(/^\d+\. (.+)$/gm, '<li>$1</li>')
    .replace(/^---$/gm, '<hr>')
    .replace(/^(?!<[hlubopct])(.*\S.*)$/gm, '<p>$1</p>');
  return html.replace(/<li>[\s\S]*?<\/li>/g, '<ul>$&</ul>').replace(/<\/ul>\s*<ul>/g, '');
}
