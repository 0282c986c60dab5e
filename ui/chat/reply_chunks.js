// A whole long reply laid out at the cost of what is in view: its blocks, and the lines of each
// long code block, go in chunks that the browser lays out only near the view (`.reply-chunk`,
// content-visibility). The text and its blocks stay as rendered.

const CHUNK_BLOCKS = 200;
const CHUNK_LINES = 200;

function chunk(nodes) {
  const box = document.createElement('div');
  box.className = 'reply-chunk';
  box.append(...nodes);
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
  for (let i = 0; i < nodes.length; i += CHUNK_BLOCKS) content.append(chunk(nodes.slice(i, i + CHUNK_BLOCKS)));
}
