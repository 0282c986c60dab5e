// Fills a list of any length without stalling the page: the first rows at once, then a piece per
// animation frame. Rows are appended one call each, never spread into one call, since an engine
// takes only so many arguments (past about 130,000, replaceChildren(...rows) throws).

export const FIRST_PIECE = 200;
export const PIECE = 200;

const nextPiece = new WeakMap(); // list -> the animation frame of its next piece

/**
 * Replaces the children of `list` with `makeRow(item)` for each item, in order. A newer fill of
 * the same list cancels the pieces still due of an older one, and pieces stop once their list has
 * left the page.
 */
export function fillList(list, items, makeRow = (node) => node) {
  if (nextPiece.has(list)) cancelAnimationFrame(nextPiece.get(list));
  nextPiece.delete(list);
  list.replaceChildren();
  let next = 0;
  const place = (count) => {
    const end = Math.min(items.length, next + count);
    for (; next < end; next++) list.append(makeRow(items[next]));
    if (next < items.length) nextPiece.set(list, requestAnimationFrame(later));
    else nextPiece.delete(list);
  };
  const later = () => {
    if (list.isConnected) place(PIECE);
    else nextPiece.delete(list);
  };
  place(FIRST_PIECE);
}
