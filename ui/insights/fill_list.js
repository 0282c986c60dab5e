// Fills a list of any length without stalling the page: the first rows at once, then a piece per
// animation frame. Rows are appended one call each, never spread into one call, since an engine
// takes only so many arguments (past about 130,000, replaceChildren(...rows) throws).
//
// Each piece is its own element, so that a frame lays out its new piece, not every row before it
// again; a full piece is also skipped by layout and paint while out of view (`.list-piece-full`
// in styles.css). The list is an element with role="list": the pieces carry no role, and every
// row is given role="listitem", so that assistive technology sees one list of all the rows.

export const FIRST_PIECE = 200;
export const PIECE = 200;

const nextPiece = new WeakMap(); // list -> the animation frame of its next piece

/**
 * Replaces the children of `list` with pieces holding `makeRow(item)` for each item, in order. A
 * newer fill of the same list cancels the pieces still due of an older one, and pieces stop once
 * their list has left the page.
 */
export function fillList(list, items, makeRow = (node) => node) {
  if (nextPiece.has(list)) cancelAnimationFrame(nextPiece.get(list));
  nextPiece.delete(list);
  list.replaceChildren();
  let next = 0;
  const place = (count) => {
    const end = Math.min(items.length, next + count);
    const piece = document.createElement('div');
    // Only a full piece has a known height to stand in for it while out of view.
    piece.className = end - next === PIECE ? 'list-piece list-piece-full' : 'list-piece';
    for (; next < end; next++) {
      const row = makeRow(items[next]);
      row.setAttribute('role', 'listitem');
      piece.append(row);
    }
    list.append(piece);
    if (next < items.length) nextPiece.set(list, requestAnimationFrame(later));
    else nextPiece.delete(list);
  };
  const later = () => {
    if (list.isConnected) place(PIECE);
    else nextPiece.delete(list);
  };
  place(FIRST_PIECE);
}
