// A whole long reply laid out at the cost of what is in view: its blocks, and the lines of each
// long code block, go in chunks that the browser lays out only near the view (`.reply-chunk`,
// content-visibility). A chunk of blocks holds only their text until it first comes near the
// view, so that blocks far from it cost no style either; the text is the blocks' own, so the
// reply reads the same (found in the page, copied) before and after. The text and its blocks stay
// as rendered.

const CHUNK_BLOCKS = 200;
const CHUNK_LINES = 200;

function chunk(nodes) {
  const box = document.createElement('div');
  box.className = 'reply-chunk';
  box.append(...nodes);
  return box;
}

// The blocks replace their text once the browser stops skipping the chunk's contents; until then
// the text is not shown, so that no frame shows it unformatted.
function blockChunk(nodes) {
  const blocks = document.createDocumentFragment();
  blocks.append(...nodes);
  const box = chunk([blocks.textContent]);
  box.classList.add('pending');
  const fill = (event) => {
    if (event.skipped) return;
    box.removeEventListener('contentvisibilityautostatechange', fill);
    box.replaceChildren(blocks);
    box.classList.remove('pending');
  };
  box.addEventListener('contentvisibilityautostatechange', fill);
  return box;
}

// The code's text as chunks of whole lines, each keeping its line breaks.
function chunkLines(code) {
  const lines = code.textContent.split('\n');
  if (lines.length <= CHUNK_LINES) return;
  code.textContent = '';
  for (let i = 0; i < lines.length; i += CHUNK_LINES) {
    const end = Math.min(i + CHUNK_LINES, lines.length);
    code.append(chunk([lines.slice(i, end).join('\n') + (end < lines.length ? '\n' : '')]));
  }
}

// Regroups the rendered reply in `content` in chunks.
export function chunkReply(content) {
  for (const code of content.querySelectorAll('pre > code')) chunkLines(code);
  const nodes = Array.from(content.childNodes);
  if (nodes.length <= CHUNK_BLOCKS) return;
  for (let i = 0; i < nodes.length; i += CHUNK_BLOCKS) content.append(blockChunk(nodes.slice(i, i + CHUNK_BLOCKS)));
}
