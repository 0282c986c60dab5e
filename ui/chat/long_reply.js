// Replies too long to lay out at once: shown folded, the start of the text only, until the user
// asks for the whole reply.

export const FOLD_BYTES = 256 * 1024;
const PREVIEW_CHARS = 16 * 1024;
const FENCE = '```';

// The reply's size in UTF-8 bytes when it is over FOLD_BYTES, else null. A UTF-16 unit takes at
// most 3 bytes, so shorter texts are not encoded to find out.
export function longReplySize(text) {
  if (text.length * 3 <= FOLD_BYTES) return null;
  const bytes = new TextEncoder().encode(text).length;
  return bytes > FOLD_BYTES ? bytes : null;
}

// A size as the fold's button gives it: "1.2 MB", "300 KB".
export function sizeText(bytes) {
  if (bytes >= 1024 * 1024) return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
  return Math.round(bytes / 1024) + ' KB';
}

export function showWholeText(bytes) {
  return `Show the whole reply (${sizeText(bytes)})`;
}

// The start of the text shown while folded: whole lines where the start holds a line break, and
// never half of a character outside the Basic Multilingual Plane. A code block left open by the
// cut is closed, so that it still shows as code.
export function foldedStart(text) {
  if (text.length <= PREVIEW_CHARS) return text;
  const lineEnd = text.lastIndexOf('\n', PREVIEW_CHARS);
  const code = text.charCodeAt(PREVIEW_CHARS - 1);
  const end = lineEnd > 0 ? lineEnd : code >= 0xd800 && code <= 0xdbff ? PREVIEW_CHARS - 1 : PREVIEW_CHARS;
  const start = text.slice(0, end);
  return start.split(FENCE).length % 2 === 0 ? start + '\n' + FENCE : start;
}
