// The page's markup and style sheet hold nothing its content security policy refuses: no inline
// script, handler or style attribute, and no address outside the page's own files.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';

const ui = new URL('../../ui/', import.meta.url);
const html = readFileSync(new URL('index.html', ui), 'utf8');
const css = readFileSync(new URL('styles.css', ui), 'utf8');

test('the markup has no inline script, handler attribute or style attribute', () => {
  const scripts = [...html.matchAll(/<script\b([^>]*)>/gi)].map((m) => m[1].trim());
  assert.deepEqual(scripts, ['type="module" src="main.js"']);
  assert.deepEqual([...html.matchAll(/\s(on[a-z]+|style)\s*=/gi)].map((m) => m[1]), []);
});

test('every address in the style sheet is a file of the page', () => {
  const addresses = [...css.matchAll(/url\(\s*(['"]?)([^'")]*)\1\s*\)/g)].map((m) => m[2]);
  assert.ok(addresses.length > 0);
  for (const address of addresses) {
    assert.doesNotMatch(address, /^[a-z][a-z0-9+.-]*:|^\/\//i, address);
    assert.ok(existsSync(new URL(address, ui)) || address.startsWith('assets/fonts/'), `${address} is not in ui/`);
  }
  assert.doesNotMatch(css, /@import/);
});
