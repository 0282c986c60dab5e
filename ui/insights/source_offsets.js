// Where the rendered text of an article stands in its Markdown source. The host's renderer marks
// each block with `data-sourcepos` ("line:column-line:column", 1-based, columns counting bytes of
// UTF-8); inside a block, each rendered text is found by searching the source forward for its
// literal text, one line at a time, since the renderer drops what continues a block on its next
// line (a list item's indentation, a quote's ">").

// The blocks a passage may be chosen in; a table cell or a code block is refused.
const REVIEW_BLOCKS = new Set(['P', 'LI', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6']);

export const REFUSED_SELECTION = 'Select text within one paragraph, list item or heading.';

export function isReviewBlock(tagName) {
  return REVIEW_BLOCKS.has(tagName.toUpperCase());
}

// The line starts of the content last asked about: every block of an article asks in turn.
let known = { content: '', starts: [0] };

// The string position of each line's start; lines end at LF, CR LF or a lone CR, as the
// renderer counts them.
function lineStarts(content) {
  if (content === known.content) return known.starts;
  const starts = [0];
  for (let i = 0; i < content.length; i++) {
    const c = content[i];
    if (c === '\r' && content[i + 1] === '\n') i++;
    if (c === '\n' || c === '\r') starts.push(i + 1);
  }
  known = { content, starts };
  return starts;
}

// The string position where line `line` (counted from 0) ends, before its line break.
function lineEnd(content, starts, line) {
  let end = line + 1 < starts.length ? starts[line + 1] : content.length;
  if (end > starts[line] && content[end - 1] === '\n') end--;
  if (end > starts[line] && content[end - 1] === '\r') end--;
  return end;
}

// The string position `bytes` bytes of UTF-8 after `from`, stopping at `to`.
function afterBytes(content, from, to, bytes) {
  let i = from;
  while (i < to && bytes > 0) {
    const code = content.codePointAt(i);
    bytes -= code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    i += code > 0xffff ? 2 : 1;
  }
  return i;
}

/**
 * The string range [start, end) of `content` a block's `data-sourcepos` names: from its first
 * byte to the end of its last line (the search below needs no closer end). Null when the
 * position is malformed or lies outside the content.
 */
export function sourceRange(content, sourcepos) {
  const match = /^(\d+):(\d+)-(\d+):(\d+)$/.exec(sourcepos ?? '');
  if (!match) return null;
  const [firstLine, firstColumn, lastLine] = [match[1], match[2], match[3]].map(Number);
  const starts = lineStarts(content);
  if (firstLine < 1 || firstColumn < 1 || lastLine < firstLine || lastLine > starts.length) return null;
  const line = firstLine - 1;
  const start = afterBytes(content, starts[line], lineEnd(content, starts, line), firstColumn - 1);
  return [start, lineEnd(content, starts, lastLine - 1)];
}

/**
 * Where each of a block's rendered texts (in document order) stands in `content` within `range`:
 * for each text, its pieces { at (position in the text), start (position in the content),
 * length }, one per line of the text found verbatim. A text the renderer made (an entity
 * decoded, a link's address shown) has no piece and leaves the search where it was.
 */
export function placeTexts(texts, content, [from, to]) {
  // Searched within the block only, so that a text not found costs no search to the end.
  const block = content.slice(from, to);
  let cursor = 0;
  return texts.map((text) => {
    const pieces = [];
    let at = 0;
    for (const line of text.split('\n')) {
      const found = line === '' ? -1 : block.indexOf(line, cursor);
      if (found !== -1) {
        pieces.push({ at, start: from + found, length: line.length });
        cursor = found + line.length;
      }
      at += line.length + 1;
    }
    return pieces;
  });
}

// The content position of position `offset` in a text placed as `pieces`, or null when that
// position is not on text found in the source.
export function offsetIn(pieces, offset) {
  const piece = pieces.find((p) => p.at <= offset && offset <= p.at + p.length);
  return piece ? piece.start + (offset - piece.at) : null;
}

/**
 * The content position of a point in a block's rendered text: `block` is { tagName, sourcepos,
 * texts }, the point is position `offset` in `texts[index]`. Null when the block is not one a
 * passage may be chosen in or the point is not on text that stands verbatim in the source.
 */
export function blockPointOffset(content, block, index, offset) {
  if (!isReviewBlock(block.tagName)) return null;
  const range = sourceRange(content, block.sourcepos);
  if (!range) return null;
  return offsetIn(placeTexts(block.texts, content, range)[index] ?? [], offset);
}
