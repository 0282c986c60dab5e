import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createSettings } from '../../ui/settings.js';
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
  const settings = createSettings({ loadBrandPreview: () => {} });
  settings.load();
  await settle();
  assert.deepEqual(shownServers(page), [
    ['10', 'ten'], ['2', ''], ['a', 'npx a'], ['ab', ''], ['b', ''], ['é', ''], ['\uFB01', ''], ['\u{1F600}', ''],
  ]);
  const hostOrder = [...Object.keys(servers)].sort((x, y) => Buffer.compare(Buffer.from(x), Buffer.from(y)));
  assert.deepEqual(shownServers(page).map(([name]) => name), hostOrder);
});

test('an instructions file that cannot be read shows why and offers no Save; one read later does', async () => {
  let answer = () => { throw 'CLAUDE.md is larger than 8 MiB'; };
  const page = fakePage({ get_mcp_servers: () => ({}), get_claude_md: () => answer() });
  const settings = createSettings({ loadBrandPreview: () => {} });
  const editor = page.byId('setting-claude-md');
  const save = page.byId('save-claude-md');
  const status = page.byId('claude-md-status');
  editor.value = 'shown before';
  settings.load();
  await settle();
  assert.equal(status.textContent, 'Could not read ~/.claude/CLAUDE.md: CLAUDE.md is larger than 8 MiB');
  assert.equal(status.getAttribute('aria-live'), 'assertive');
  assert.equal(save.classList.contains('hidden'), true);
  assert.equal(editor.readOnly, true);
  assert.equal(editor.value, 'shown before');
  await settings.saveClaudeMd();
  assert.deepEqual(page.calls.filter((c) => c.name === 'save_claude_md'), []);

  answer = () => '# Rules\r\n';
  settings.load();
  await settle();
  assert.equal(status.textContent, '');
  assert.equal(save.classList.contains('hidden'), false);
  assert.equal(editor.readOnly, false);
  assert.equal(editor.value, '# Rules\r\n');
});
