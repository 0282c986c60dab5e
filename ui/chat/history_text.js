// The texts the History panel derives from what the store answers: the marked pieces of a
// matching line, a folder's name, dates, and the default name of an exported chat.

// `text` cut into pieces at the host's ranges: [{ text, marked }], in order, covering all of it.
// Ranges are half-open [start, end) positions in JavaScript string units, as `slice` counts them;
// ranges that are not pairs of whole numbers inside the text are dropped, overlapping ones joined.
export function markedPieces(text, ranges) {
  const line = String(text);
  const usable = (Array.isArray(ranges) ? ranges : [])
    .filter((range) => Array.isArray(range) && Number.isInteger(range[0]) && Number.isInteger(range[1]))
    .map(([start, end]) => [Math.max(0, start), Math.min(line.length, end)])
    .filter(([start, end]) => start < end)
    .sort((a, b) => a[0] - b[0]);
  const pieces = [];
  let done = 0;
  for (const [start, end] of usable) {
    if (end <= done) continue;
    const from = Math.max(start, done);
    if (from > done) pieces.push({ text: line.slice(done, from), marked: false });
    const last = pieces.at(-1);
    // A range that starts inside or right at the end of the one before extends its mark.
    if (last && last.marked && from === done) last.text += line.slice(from, end);
    else pieces.push({ text: line.slice(from, end), marked: true });
    done = end;
  }
  if (done < line.length) pieces.push({ text: line.slice(done), marked: false });
  return pieces;
}

// The last named segment of a folder path ("/home/u/site/" -> "site").
export function folderName(folder) {
  return String(folder ?? '').split('/').filter(Boolean).pop() ?? '';
}

const twoDigits = (n) => String(n).padStart(2, '0');

// YYYY-MM-DD of a time in milliseconds, in local time.
export function localDay(ms) {
  const date = new Date(ms);
  return `${date.getFullYear()}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}

// The name the save dialog offers for a chat's export: its folder's name and the day it started.
export function exportFileName(folder, startedAt) {
  return `${folderName(folder) || 'chat'}-${localDay(startedAt)}.md`;
}

// A time as the list and the transcript show it, in the reader's locale.
export function shownTime(ms) {
  return new Date(ms).toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
}
