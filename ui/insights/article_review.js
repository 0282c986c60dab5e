// Review on the rendered article: a selection in it as positions in the article's content, and
// the open comments marked where their positions point. Both go through the blocks' source
// positions (source_offsets.js), so they agree with what the source review sends.
import { blockPointOffset, placeTexts, sourceRange } from './source_offsets.js';

const isBlank = (node) => node.data.trim() === '';

// The element carrying the source position of a node's text.
const blockOf = (node) => node.parentElement && node.parentElement.closest('[data-sourcepos]');

// The text nodes whose nearest block is `block`, in document order.
function blockTexts(block) {
  const walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  const nodes = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (blockOf(node) === block) nodes.push(node);
  }
  return nodes;
}

// A selection boundary as a point in a text node with text: a boundary between elements, or in
// the blank text between blocks, moves to the next text (a start) or the previous one (an end).
function textPoint(root, container, offset, isEnd) {
  if (container.nodeType === Node.TEXT_NODE && !isBlank(container)) return [container, offset];
  const boundary = document.createRange();
  boundary.setStart(container, offset);
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  let before = null;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (isBlank(node)) continue;
    if (boundary.comparePoint(node, 0) >= 0) return isEnd ? before : [node, 0];
    before = [node, node.data.length];
  }
  return isEnd ? before : null;
}

function pointOffset(root, content, point) {
  if (!point) return null;
  const [node, offset] = point;
  const block = blockOf(node);
  if (!block || !root.contains(block)) return null;
  const nodes = blockTexts(block);
  const texts = nodes.map((n) => n.data);
  return blockPointOffset(content, { tagName: block.tagName, sourcepos: block.dataset.sourcepos, texts }, nodes.indexOf(node), offset);
}

/**
 * A selection `range` in the rendered article `root` as { start, end } positions in `content`;
 * { refused: true } when an end is not on text that stands verbatim in a paragraph, list item or
 * heading; null when nothing of the article is selected.
 */
export function selectionOffsets(root, range, content) {
  const inStart = root.contains(range.startContainer);
  const inEnd = root.contains(range.endContainer);
  if (range.collapsed || (!inStart && !inEnd)) return null;
  if (!inStart || !inEnd) return { refused: true };
  const start = pointOffset(root, content, textPoint(root, range.startContainer, range.startOffset, false));
  const end = pointOffset(root, content, textPoint(root, range.endContainer, range.endOffset, true));
  if (start === null || end === null || start >= end) return { refused: true };
  return { start, end };
}

// Every piece of rendered text found in the source, as { node, at, start, length }.
function placedPieces(root, content) {
  const placed = [];
  for (const block of root.querySelectorAll('[data-sourcepos]')) {
    const range = sourceRange(content, block.dataset.sourcepos);
    if (!range) continue;
    const nodes = blockTexts(block);
    placeTexts(nodes.map((n) => n.data), content, range).forEach((pieces, i) => {
      for (const piece of pieces) placed.push({ node: nodes[i], ...piece });
    });
  }
  return placed;
}

// Replaces `node` by its text cut at every edge of `spans` ([from, to, comments] in the node),
// each stretch that some span covers in a <mark> of those spans' comments.
function markNode(node, spans, marked) {
  const edges = [...new Set([0, node.data.length, ...spans.flatMap(([from, to]) => [from, to])])].sort((a, b) => a - b);
  const parts = [];
  for (let i = 0; i + 1 < edges.length; i++) {
    const [from, to] = [edges[i], edges[i + 1]];
    const text = document.createTextNode(node.data.slice(from, to));
    const comments = spans.filter(([f, t]) => f <= from && to <= t).flatMap(([, , c]) => c);
    if (comments.length === 0) {
      parts.push(text);
      continue;
    }
    const mark = document.createElement('mark');
    mark.className = 'comment-mark';
    mark.append(text);
    marked.set(mark, comments);
    parts.push(mark);
  }
  node.replaceWith(...parts);
}

/**
 * Marks the passages of `placed` ([{ comment, start, end }], positions in `content`) in the
 * rendered article `root`, after taking away earlier marks. Returns a map of each <mark> to the
 * comments it shows.
 */
export function markComments(root, content, placed) {
  for (const old of root.querySelectorAll('mark.comment-mark')) old.replaceWith(...old.childNodes);
  root.normalize();
  const marked = new Map();
  const byNode = new Map();
  for (const piece of placedPieces(root, content)) {
    for (const { comment, start, end } of placed) {
      const from = Math.max(start, piece.start);
      const to = Math.min(end, piece.start + piece.length);
      if (from >= to) continue;
      const spans = byNode.get(piece.node) ?? [];
      spans.push([piece.at + from - piece.start, piece.at + to - piece.start, [comment]]);
      byNode.set(piece.node, spans);
    }
  }
  for (const [node, spans] of byNode) markNode(node, spans, marked);
  return marked;
}
