import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FIRST_PIECE, PIECE, fillList } from '../../ui/insights/fill_list.js';
import { fillArticles, showState } from '../../ui/insights/view.js';
import { fakePage } from './fake_page.mjs';

const FRAME_MS = 16;

// A list in the page whose every call that adds nodes, to the list or to a piece of it, is
// recorded with its number of arguments.
function pageWithList() {
  const page = fakePage();
  const argumentCounts = [];
  const createElement = document.createElement;
  document.createElement = (tag) => {
    const node = createElement(tag);
    for (const method of ['append', 'replaceChildren']) {
      const original = node[method].bind(node);
      node[method] = (...nodes) => {
        argumentCounts.push(nodes.length);
        original(...nodes);
      };
    }
    return node;
  };
  const list = document.createElement('div');
  document.body.append(list);
  return { page, list, argumentCounts };
}

const row = (n) => {
  const item = document.createElement('div');
  item.textContent = String(n);
  return item;
};
const rowsOf = (list) => list.children.flatMap((piece) => piece.children);
const texts = (list) => rowsOf(list).map((c) => c.textContent);
const numbers = (count, from = 0) => Array.from({ length: count }, (_, i) => String(from + i));

test('the first piece is placed at once, then one piece each frame, in order', async () => {
  const { page, list } = pageWithList();
  const items = Array.from({ length: FIRST_PIECE + 2 * PIECE + 50 }, (_, i) => i);
  fillList(list, items, row);
  const seen = [rowsOf(list).length];
  for (let frame = 0; frame < 4; frame++) {
    await page.clock.advance(FRAME_MS);
    seen.push(rowsOf(list).length);
  }
  assert.deepEqual(seen, [FIRST_PIECE, FIRST_PIECE + PIECE, FIRST_PIECE + 2 * PIECE, items.length, items.length]);
  assert.deepEqual(texts(list), numbers(items.length));
});

test('a list longer than an engine takes arguments is filled one row a call, none spread', async () => {
  const { page, list, argumentCounts } = pageWithList();
  const items = Array.from({ length: 150000 }, (_, i) => i);
  fillList(list, items, row);
  await page.clock.advance((items.length / PIECE) * FRAME_MS);
  assert.equal(rowsOf(list).length, items.length);
  assert.equal(rowsOf(list)[0].textContent, '0');
  assert.equal(rowsOf(list).at(-1).textContent, String(items.length - 1));
  assert.ok(rowsOf(list).every((c, i) => c.textContent === String(i)), 'rows in order');
  assert.ok(argumentCounts.length > 0 && argumentCounts.every((n) => n <= 1), 'no call was given more than one node');
});

test('a newer fill of the same list cancels the pieces still due of an older one', async (t) => {
  await t.test('a newer list of rows', async () => {
    const { page, list } = pageWithList();
    fillList(list, Array.from({ length: 1000 }, (_, i) => i), row);
    await page.clock.advance(FRAME_MS);
    fillList(list, Array.from({ length: 300 }, (_, i) => 5000 + i), row);
    await page.clock.advance(100 * FRAME_MS);
    assert.deepEqual(texts(list), numbers(300, 5000));
  });
  await t.test('a state line', async () => {
    const { page, list } = pageWithList();
    fillList(list, Array.from({ length: 1000 }, (_, i) => i), row);
    showState(list, 'Loading...');
    await page.clock.advance(100 * FRAME_MS);
    assert.deepEqual(rowsOf(list).map((r) => r.children.map((line) => line.textContent)), [['Loading...']]);
  });
  await t.test('an older fill of another list goes on', async () => {
    const { page, list } = pageWithList();
    const other = document.createElement('div');
    document.body.append(other);
    fillList(other, Array.from({ length: 500 }, (_, i) => i), row);
    fillList(list, Array.from({ length: 500 }, (_, i) => i), row);
    await page.clock.advance(100 * FRAME_MS);
    assert.deepEqual([texts(other), texts(list)], [numbers(500), numbers(500)]);
  });
});

test('pieces stop once their list has left the page', async () => {
  const { page, list } = pageWithList();
  fillList(list, Array.from({ length: 1000 }, (_, i) => i), row);
  list.remove();
  await page.clock.advance(100 * FRAME_MS);
  assert.equal(rowsOf(list).length, FIRST_PIECE);
});

test('an article list of any length is filled in pieces, and an empty one says so', async () => {
  const { page, list } = pageWithList();
  const articles = Array.from({ length: 1000 }, (_, i) => ({ id: `a${i}`, title: `Article ${i}`, status: 'draft', updatedAt: null }));
  fillArticles(list, articles, () => {}, () => false);
  assert.equal(rowsOf(list).length, FIRST_PIECE);
  await page.clock.advance(100 * FRAME_MS);
  assert.equal(rowsOf(list).length, articles.length);
  fillArticles(list, [], () => {}, () => false);
  assert.deepEqual(rowsOf(list).map((r) => r.children.map((line) => line.textContent)), [['No articles yet']]);
});

// Every piece is an element of its own, which layout takes as a whole; only a full one stands in
// at a fixed height while out of view, so a short list or a list's short end never does.
test('rows go in pieces of their own, each row a list item, only full pieces contained', async () => {
  const { page, list } = pageWithList();
  fillList(list, Array.from({ length: FIRST_PIECE + PIECE + 30 }, (_, i) => i), row);
  await page.clock.advance(10 * FRAME_MS);
  assert.deepEqual(list.children.map((piece) => [piece.className, piece.getAttribute('role'), piece.children.length]), [
    ['list-piece list-piece-full', null, FIRST_PIECE],
    ['list-piece list-piece-full', null, PIECE],
    ['list-piece', null, 30],
  ]);
  assert.ok(rowsOf(list).every((r) => r.getAttribute('role') === 'listitem'), 'every row a list item');
  showState(list, 'Could not load: Forbidden', true);
  assert.deepEqual(list.children.map((piece) => piece.className), ['list-piece']);
  const [state] = rowsOf(list);
  assert.equal(state.getAttribute('role'), 'listitem');
  assert.deepEqual(state.children.map((line) => [line.getAttribute('role'), line.textContent]), [['alert', 'Could not load: Forbidden']]);
});
