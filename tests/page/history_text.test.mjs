import { test } from 'node:test';
import assert from 'node:assert/strict';
import { exportFileName, folderName, markedPieces } from '../../ui/chat/history_text.js';

// The marked parts of a line, as the page shows them: "[" and "]" around each <mark>.
const shown = (text, ranges) =>
  markedPieces(text, ranges).map((piece) => (piece.marked ? `[${piece.text}]` : piece.text)).join('');

test('marks are cut from the host ranges, in string units', async (t) => {
  const CASES = [
    ['one word', 'best crm tools', [[5, 8]], 'best [crm] tools'],
    ['a whole line', 'crm', [[0, 3]], '[crm]'],
    ['no ranges', 'plain', [], 'plain'],
    // An emoji is two string units: a count in code points would be off by one per emoji.
    ['after astral characters', '🙂🙂 Grüße aus Köln', [[5, 10], [15, 19]], '🙂🙂 [Grüße] aus [Köln]'],
    ['an astral character marked', 'go 🚀 now', [[3, 5]], 'go [🚀] now'],
    ['Chinese by substring', '我们的客户关系管理工具', [[3, 7]], '我们的[客户关系]管理工具'],
    ['ranges out of order', 'one two three', [[8, 13], [0, 3]], '[one] two [three]'],
    ['overlapping ranges joined', 'abcdefgh', [[1, 4], [3, 6]], 'a[bcdef]gh'],
    ['touching ranges joined', 'abcdefgh', [[1, 3], [3, 5]], 'a[bcde]fgh'],
    ['a range inside another', 'abcdefgh', [[1, 7], [2, 4]], 'a[bcdefg]h'],
    ['a range past the end is cut', 'short', [[3, 99]], 'sho[rt]'],
    ['empty, reversed and malformed ranges dropped', 'keep', [[2, 2], [3, 1], [0.5, 2], ['0', '1'], null, [1]], 'keep'],
    ['ranges that are not a list', 'keep', null, 'keep'],
    ['markup in the text stays text', '<b>crm</b>', [[3, 6]], '<b>[crm]</b>'],
  ];
  for (const [name, text, ranges, expected] of CASES) {
    await t.test(name, () => {
      assert.equal(shown(text, ranges), expected);
      assert.equal(markedPieces(text, ranges).map((piece) => piece.text).join(''), text, 'the whole text, once');
    });
  }
});

test('a folder is named by its last segment', () => {
  for (const [folder, name] of [['/home/u/site', 'site'], ['/home/u/site/', 'site'], ['/', ''], ['', ''], [null, '']]) {
    assert.equal(folderName(folder), name, String(folder));
  }
});

test('the export is named after its folder and the local day the chat started', async (t) => {
  const zone = process.env.TZ;
  t.after(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });
  // 23:30 UTC: still the 1st in New York, already the 2nd in Tokyo.
  const startedAt = Date.UTC(2026, 2, 1, 23, 30);
  const CASES = [
    ['UTC', '/home/u/acme-site', 'acme-site-2026-03-01.md'],
    ['America/New_York', '/home/u/acme-site', 'acme-site-2026-03-01.md'],
    ['Asia/Tokyo', '/home/u/acme-site/', 'acme-site-2026-03-02.md'],
    ['UTC', '/', 'chat-2026-03-01.md'],
  ];
  for (const [timeZone, folder, expected] of CASES) {
    await t.test(`${timeZone}, ${folder}`, () => {
      process.env.TZ = timeZone;
      assert.equal(exportFileName(folder, startedAt), expected);
    });
  }
});
