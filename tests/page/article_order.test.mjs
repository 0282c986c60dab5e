// Which articles the Insights list shows and in which order: status, search over titles, newest
// first or by title.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shownArticles } from '../../ui/insights/article_order.js';

const article = (id, title, updatedAt, status = 'draft') => ({ id, title, status, updatedAt, publishedUrl: null, content: null });
const ARTICLES = [
  article('a', 'Robots versus conveyors', '2025-04-11T08:00:00Z', 'published'),
  article('b', 'Café logistics', '2025-05-28T16:20:00Z'),
  article('c', null, null),
  article('d', 'article 10', 'not a date'),
  article('e', 'Article 9', '2025-05-30T10:00:00Z'),
  article('f', 'about robots', null, 'published'),
];
const ids = (list) => list.map((a) => a.id).join('');

test('articles are shown by the chosen order, search and status', async (t) => {
  const CASES = [
    ['newest first by default; undated last in the order received', {}, 'eba' + 'cdf'],
    ['by title: case and accents ignored, numbers by value, untitled last', { sort: 'title' }, 'fe' + 'd' + 'b' + 'a' + 'c'],
    ['search ignores case', { query: 'ROBOTS' }, 'af'],
    ['search ignores accents both ways', { query: 'cafe' }, 'b'],
    ['search written with an accent finds the accented title', { query: ' Café ' }, 'b'],
    ['a search no title holds', { query: 'drones' }, ''],
    ['status and search together', { query: 'robots', status: 'published', sort: 'title' }, 'fa'],
    ['status alone', { status: 'draft' }, 'ebcd'],
  ];
  for (const [name, choice, expected] of CASES) {
    await t.test(name, () => assert.equal(ids(shownArticles(ARTICLES, choice)), expected));
  }
  await t.test('the loaded list is left as it was', () => {
    shownArticles(ARTICLES, { sort: 'title' });
    assert.equal(ids(ARTICLES), 'abcdef');
  });
});
