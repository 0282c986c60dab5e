import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rememberScreen, screenToRestore } from '../../ui/last_screen.js';
import { installPageGlobals, memoryStorage } from './page_globals.mjs';

const SCREENS = ['chat', 'insights', 'settings', 'help'];

test('a restored page returns to the screen and website it showed', () => {
  installPageGlobals({ localStorage: memoryStorage() });
  rememberScreen('insights', 'w-2');
  assert.deepEqual(screenToRestore('?restored=1', SCREENS), { screen: 'insights', websiteId: 'w-2' });
  rememberScreen('settings', null);
  assert.deepEqual(screenToRestore('?restored=1', SCREENS), { screen: 'settings', websiteId: null });
});

test('only a page marked as restored returns, and only to a screen the page knows', () => {
  const cases = [
    { label: 'a fresh start', search: '', stored: { screen: 'insights' }, expected: null },
    { label: 'another mark', search: '?restored=0', stored: { screen: 'insights' }, expected: null },
    { label: 'nothing stored', search: '?restored=1', stored: undefined, expected: null },
    { label: 'an unknown screen', search: '?restored=1', stored: { screen: 'setup-screen' }, expected: null },
    { label: 'not an object', search: '?restored=1', raw: '"chat"', expected: null },
    { label: 'not JSON', search: '?restored=1', raw: '{chat', expected: null },
    { label: 'a website that is not text', search: '?restored=1', stored: { screen: 'chat', websiteId: 7 },
      expected: { screen: 'chat', websiteId: null } },
  ];
  for (const c of cases) {
    const initial = c.raw !== undefined ? { 'varno-last-screen': c.raw }
      : c.stored ? { 'varno-last-screen': JSON.stringify(c.stored) } : {};
    installPageGlobals({ localStorage: memoryStorage(initial) });
    assert.deepEqual(screenToRestore(c.search, SCREENS), c.expected, c.label);
  }
});

test('a page whose storage refuses writes still moves between screens', () => {
  installPageGlobals({ localStorage: { setItem: () => { throw new Error('quota'); }, getItem: () => null } });
  assert.doesNotThrow(() => rememberScreen('chat', 'w-1'));
});
