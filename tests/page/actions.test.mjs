import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { actionClickHandler, pageActions } from '../../ui/actions.js';

// A clicked element inside an element carrying data-action (or not), as closest() finds it.
function clickOn({ tagName = 'BUTTON', action, arg, disabled = false }) {
  const el = { tagName, disabled, dataset: action === undefined ? {} : { action, ...(arg === undefined ? {} : { arg }) } };
  const event = {
    prevented: false,
    preventDefault() {
      this.prevented = true;
    },
    target: { closest: (selector) => (selector === '[data-action]' && action !== undefined ? el : null) },
  };
  return event;
}

test('clicks reach only the functions the table lists', async (t) => {
  const calls = [];
  const onClick = actionClickHandler({
    navigate: (arg) => calls.push(['navigate', arg]),
    refreshChat: (arg) => calls.push(['refreshChat', arg]),
  });
  globalThis.sneaky = () => calls.push(['sneaky']);

  const CASES = [
    ['a listed action gets its argument', { action: 'navigate', arg: 'help' }, [['navigate', 'help']], false],
    ['a listed action without an argument', { action: 'refreshChat' }, [['refreshChat', undefined]], false],
    ['a link is not followed', { tagName: 'A', action: 'navigate', arg: 'chat' }, [['navigate', 'chat']], true],
    ['a disabled button does nothing', { action: 'navigate', arg: 'help', disabled: true }, [], false],
    ['a global function is not an action', { action: 'sneaky' }, [], false],
    ['nor is anything the table inherits', { action: 'constructor' }, [], false],
    ['nor "__proto__"', { action: '__proto__' }, [], false],
    ['nor "toString"', { action: 'toString' }, [], false],
    ['an unlisted link is left to the browser', { tagName: 'A', action: 'eval', arg: 'x' }, [], false],
    ['a click outside any action', {}, [], false],
  ];
  for (const [name, click, expected, prevented] of CASES) {
    await t.test(name, () => {
      calls.length = 0;
      const event = clickOn(click);
      onClick(event);
      assert.deepEqual(calls, expected);
      assert.equal(event.prevented, prevented);
    });
  }
});

test('every action the markup names is in the table', () => {
  const html = readFileSync(new URL('../../ui/index.html', import.meta.url), 'utf8');
  const named = new Set([...html.matchAll(/data-(?:escape-)?action="([^"]*)"/g)].map((m) => m[1]));
  const table = pageActions({ session: {}, deepLinks: {} });
  assert.ok(named.size > 10, `only ${named.size} actions found in the markup`);
  assert.deepEqual([...named].filter((name) => !Object.hasOwn(table, name)), []);
  assert.deepEqual(Object.keys(table).filter((name) => !named.has(name)), [], 'listed but never named');
});
