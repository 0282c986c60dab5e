import { test } from 'node:test';
import assert from 'node:assert/strict';
import { waitingText } from '../../ui/chat/view.js';
import { isComposing } from '../../ui/keys.js';
import { SHORTCUTS, shortcutFor } from '../../ui/shortcuts.js';

const key = (init) => ({ ctrlKey: false, altKey: false, metaKey: false, shiftKey: false, code: '', ...init });

test('a key belongs to the input method while it composes, or when marked 229 only', () => {
  const CASES = [
    [{ key: 'Enter', isComposing: true, keyCode: 13 }, true],
    [{ key: 'Enter', isComposing: false, keyCode: 229 }, true],
    [{ key: 'Process', isComposing: true, keyCode: 229 }, true],
    [{ key: 'Enter', isComposing: false, keyCode: 13 }, false],
    [{ key: 'Enter', keyCode: 13 }, false],
  ];
  for (const [event, composing] of CASES) assert.equal(isComposing(event), composing, JSON.stringify(event));
});

test('each key finds its shortcut, and keys that fields need find none', async (t) => {
  const doing = (row) => row && row.keys.join(' ');
  const CASES = [
    [{ key: 'n', ctrlKey: true }, 'Ctrl+N'],
    [{ key: 'N', ctrlKey: true, shiftKey: true }, 'Ctrl+N'],
    [{ key: '1', code: 'Digit1', ctrlKey: true }, 'Ctrl+1'],
    [{ key: '&', code: 'Digit1', ctrlKey: true }, 'Ctrl+1'], // a layout with shifted digits
    [{ key: '4', code: 'Digit4', ctrlKey: true }, 'Ctrl+4'],
    [{ key: ',', code: 'Comma', ctrlKey: true }, 'Ctrl+,'],
    [{ key: 'f', ctrlKey: true }, 'Ctrl+F'],
    [{ key: 'F1', code: 'F1' }, 'F1 Ctrl+/'],
    [{ key: '/', ctrlKey: true }, 'F1 Ctrl+/'],
    [{ key: 'w', ctrlKey: true }, 'Ctrl+W Ctrl+Q'],
    [{ key: 'q', ctrlKey: true }, 'Ctrl+W Ctrl+Q'],
    [{ key: 'Escape' }, 'Escape'],
    // Keys a field needs, and near misses.
    ...['a', 'z', 'y', 'c', 'v', 'x'].map((k) => [{ key: k, ctrlKey: true }, undefined]),
    [{ key: 'n' }, undefined],
    [{ key: '1', code: 'Digit1' }, undefined],
    [{ key: '5', code: 'Digit5', ctrlKey: true }, undefined],
    [{ key: 'n', ctrlKey: true, altKey: true }, undefined],
    [{ key: 'q', metaKey: true }, undefined],
    [{ key: 'F1', ctrlKey: true }, undefined],
    [{ key: 'Escape', ctrlKey: true }, undefined],
  ];
  for (const [init, expected] of CASES) {
    await t.test(JSON.stringify(init), () => assert.equal(doing(shortcutFor(key(init))), expected));
  }
  assert.equal(new Set(SHORTCUTS.flatMap((row) => row.keys)).size, SHORTCUTS.flatMap((row) => row.keys).length,
    'no combination listed twice');
});

test('the wait shows from 10 s, in minutes and seconds', () => {
  const CASES = [
    [0, ''],
    [9999, ''],
    [10000, 'Working… 0:10'],
    [59999, 'Working… 0:59'],
    [60000, 'Working… 1:00'],
    [61500, 'Working… 1:01'],
    [3600000 + 5000, 'Working… 60:05'],
  ];
  for (const [ms, text] of CASES) assert.equal(waitingText(ms), text, String(ms));
});
