// Rendered article text mapped back to positions in its Markdown source, as review on the
// rendered article sends them: JavaScript string positions, through the renderer's byte columns.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { blockPointOffset, sourceRange } from '../../ui/insights/source_offsets.js';

const A1 = '# How to choose a warehouse robot\n\nStart with the aisle width.\n\n## What to measure\n\n'
  + '- Aisle width and turning space\n- Peak orders per hour\n- Shelf height\n\n'
  + 'A robot that cannot turn in your aisles is **no robot at all**.';
const A3 = '# Café logistics\n\nNaïve routing wastes 30 % of a shift — smart fleets 🤖 fix that.';
const LAST_A1 = 'A robot that cannot turn in your aisles is ';
const LIST = '- first line\n  second line\n- other';
const QUOTE = '> quoted\n> more';
const TABLE = '| Item | Cost |\n|---|---|\n| Robots | $$$ |';

// [name, content, block as the renderer marks it and the page holds its texts, text index,
//  position in that text, expected content position (null: refused)]
const POINTS = [
  ['start of the article', A1, { tagName: 'H1', sourcepos: '1:1-1:33', texts: ['How to choose a warehouse robot'] }, 0, 0, 2],
  ['middle of the heading', A1, { tagName: 'H1', sourcepos: '1:1-1:33', texts: ['How to choose a warehouse robot'] }, 0, 16, 18],
  ['a paragraph', A1, { tagName: 'P', sourcepos: '3:1-3:27', texts: ['Start with the aisle width.'] }, 0, 15, 50],
  ['end of the article', A1, { tagName: 'P', sourcepos: '11:1-11:63', texts: [LAST_A1, 'no robot at all', '.'] }, 2, 1, A1.length],
  ['inside emphasis', A1, { tagName: 'P', sourcepos: '11:1-11:63', texts: [LAST_A1, 'no robot at all', '.'] }, 1, 3,
    A1.indexOf('**no robot') + 2 + 3],
  ['after emphasis', A1, { tagName: 'P', sourcepos: '11:1-11:63', texts: [LAST_A1, 'no robot at all', '.'] }, 2, 0,
    A1.indexOf('**.') + 2],
  ['a list item', A1, { tagName: 'LI', sourcepos: '8:1-8:22', texts: ['Peak orders per hour'] }, 0, 5, A1.indexOf('orders')],
  ['non-ASCII and an emoji before the point', A3, { tagName: 'P', sourcepos: '3:1-3:72', texts: [A3.split('\n')[2]] },
    0, A3.split('\n')[2].indexOf(' fix'), A3.indexOf(' fix')],
  ['the next line of a list item, whose indentation the renderer drops', LIST,
    { tagName: 'LI', sourcepos: '1:1-2:13', texts: ['first line\nsecond line'] }, 0, 'first line\n'.length + 3, LIST.indexOf('second') + 3],
  ['the next line of a quote, whose ">" the renderer drops', QUOTE,
    { tagName: 'P', sourcepos: '1:3-2:6', texts: ['quoted\nmore'] }, 0, 'quoted\nm'.length, QUOTE.indexOf('more') + 1],
  ['a table cell is refused', TABLE, { tagName: 'TD', sourcepos: '3:2-3:9', texts: ['Robots'] }, 0, 2, null],
  ['a code block is refused', '    code', { tagName: 'PRE', sourcepos: '1:1-1:8', texts: ['code\n'] }, 0, 1, null],
  ['text the renderer made (an entity decoded) is refused', 'Fish &amp; chips',
    { tagName: 'P', sourcepos: '1:1-1:16', texts: ['Fish & chips'] }, 0, 2, null],
  ['a block outside the content is refused', 'short', { tagName: 'P', sourcepos: '4:1-4:5', texts: ['short'] }, 0, 1, null],
];

test('a point in rendered text maps to its position in the source, or is refused', async (t) => {
  for (const [name, content, block, index, offset, expected] of POINTS) {
    await t.test(name, () => assert.equal(blockPointOffset(content, block, index, offset), expected));
  }
});

test('a selection across emphasis slices the source from inside one word to inside the other', () => {
  const block = { tagName: 'P', sourcepos: '11:1-11:63', texts: [LAST_A1, 'no robot at all', '.'] };
  const start = blockPointOffset(A1, block, 0, LAST_A1.indexOf('your'));
  const end = blockPointOffset(A1, block, 1, 'no robot'.length);
  assert.equal(A1.slice(start, end), 'your aisles is **no robot');
});

test('source positions: byte columns become string positions; lines end at LF, CR LF or CR', async (t) => {
  const CASES = [
    ['ASCII', 'ab\ncd', '2:2-2:2', [4, 5]],
    ['an emoji (4 bytes, 2 positions) before the column', '😀 a\n', '1:6-1:6', [3, 4]],
    ['two-byte letters before the column', 'éé x', '1:6-1:6', [3, 4]],
    ['CR LF and a lone CR as line ends', 'a\r\nb\rc\nd', '3:1-4:1', [5, 8]],
    ['the last line runs to its end, before its break', 'one\ntwo\r\n', '1:1-2:1', [0, 7]],
    ['malformed', 'abc', '1:1', null],
    ['past the last line', 'abc', '1:1-2:1', null],
  ];
  for (const [name, content, sourcepos, expected] of CASES) {
    await t.test(name, () => assert.deepEqual(sourceRange(content, sourcepos), expected));
  }
});
