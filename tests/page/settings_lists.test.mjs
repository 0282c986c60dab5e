import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadSettings } from '../../ui/settings.js';
import { fakePage, settle } from './fake_page.mjs';

function shownServers(page) {
  return page.byId('mcp-servers-list').children.map((item) => {
    const [name, detail] = item.children[0].children;
    return [name.textContent, detail.textContent];
  });
}

test('servers are listed by name in UTF-8 byte order, as the host orders them', async () => {
  // Names the page's own object order gets wrong: integer-like names come first in it, and
  // UTF-16 order puts a character above U+FFFF ahead of U+FB01.
  const servers = { b: {}, 10: { command: 'ten' }, '\u{1F600}': {}, 2: {}, a: { command: 'npx a' }, 'é': {}, '\uFB01': {}, ab: {} };
  const page = fakePage({ get_mcp_servers: () => ({ mcpServers: servers }) });
  loadSettings();
  await settle();
  assert.deepEqual(shownServers(page), [
    ['10', 'ten'], ['2', ''], ['a', 'npx a'], ['ab', ''], ['b', ''], ['é', ''], ['\uFB01', ''], ['\u{1F600}', ''],
  ]);
  const hostOrder = [...Object.keys(servers)].sort((x, y) => Buffer.compare(Buffer.from(x), Buffer.from(y)));
  assert.deepEqual(shownServers(page).map(([name]) => name), hostOrder);
});
