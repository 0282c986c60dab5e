// A strict reading of a rendered reply, following the HTML tokenizer's rules for tags,
// attributes and character references. It answers null when the fragment holds only the allowed
// elements, attributes only on links, and only safe link targets; otherwise a description.

const ALLOWED = new Set([
  'table', 'thead', 'tbody', 'tr', 'th', 'td', 'pre', 'code', 'h1', 'h2', 'h3',
  'strong', 'em', 'a', 'blockquote', 'li', 'ul', 'hr', 'p',
]);
const SPACE = /[\t\n\f\r ]/;
const ALPHA = /[A-Za-z]/;
const REFERENCES = { '&amp;': '&', '&lt;': '<', '&quot;': '"' };
const SAFE_TARGET = /^(https?:\/\/|mailto:)/;

function decodeReferences(text) {
  return text.replace(/&(amp|lt|quot);/g, (ref) => REFERENCES[ref]);
}

function checkReferences(text, at) {
  for (let i = text.indexOf('&'); i !== -1; i = text.indexOf('&', i + 1)) {
    if (!Object.keys(REFERENCES).some((ref) => text.startsWith(ref, i))) {
      return `unexpected character reference at ${at + i}`;
    }
  }
  return null;
}

// Reads one tag starting after "<" or "</"; returns { name, attributes, end } or a problem text.
function readTag(html, start) {
  let i = start;
  let name = '';
  while (i < html.length && !SPACE.test(html[i]) && html[i] !== '/' && html[i] !== '>') name += html[i++];
  const attributes = [];
  for (;;) {
    while (i < html.length && (SPACE.test(html[i]) || html[i] === '/')) i++;
    if (i >= html.length) return 'tag not closed before the end';
    if (html[i] === '>') return { name: name.toLowerCase(), attributes, end: i + 1 };
    let attr = html[i++];
    while (i < html.length && !SPACE.test(html[i]) && !'/>='.includes(html[i])) attr += html[i++];
    while (i < html.length && SPACE.test(html[i])) i++;
    let value = '';
    let quote = null;
    if (html[i] === '=') {
      i++;
      while (i < html.length && SPACE.test(html[i])) i++;
      if (html[i] === '"' || html[i] === "'") {
        quote = html[i];
        const close = html.indexOf(quote, i + 1);
        if (close === -1) return 'attribute value not closed';
        value = html.slice(i + 1, close);
        i = close + 1;
      } else {
        while (i < html.length && !SPACE.test(html[i]) && html[i] !== '>') value += html[i++];
      }
    }
    attributes.push({ name: attr.toLowerCase(), value, quote });
  }
}

function checkLink(attributes) {
  const names = attributes.map((a) => a.name).join(' ');
  if (names !== 'href target') return `link attributes "${names}"`;
  const [href, target] = attributes;
  if (href.quote !== '"' || target.quote !== '"') return 'link attribute without double quotes';
  if (target.value !== '_blank') return `link target "${target.value}"`;
  if (!SAFE_TARGET.test(decodeReferences(href.value))) return `link href "${href.value}"`;
  return null;
}

export function checkFragment(html) {
  let text = 0;
  for (let i = html.indexOf('<'); i !== -1; i = html.indexOf('<', i)) {
    const problem = checkReferences(html.slice(text, i), text);
    if (problem) return problem;
    const closing = html[i + 1] === '/';
    const nameStart = i + (closing ? 2 : 1);
    if (!ALPHA.test(html[nameStart] || '')) return `"<" not starting a tag at ${i}`;
    const tag = readTag(html, nameStart);
    if (typeof tag === 'string') return `${tag} at ${i}`;
    if (!ALLOWED.has(tag.name)) return `element "${tag.name}" at ${i}`;
    if (closing || tag.name !== 'a') {
      if (tag.attributes.length) return `attributes on <${closing ? '/' : ''}${tag.name}> at ${i}`;
    } else {
      const attrProblem = checkLink(tag.attributes);
      if (attrProblem) return `${attrProblem} at ${i}`;
      const hrefProblem = checkReferences(tag.attributes[0].value, i);
      if (hrefProblem) return hrefProblem;
    }
    i = text = tag.end;
  }
  return checkReferences(html.slice(text), text);
}
