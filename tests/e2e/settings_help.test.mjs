// The settings screen (account, devices, instructions file, brand preview, skills, servers,
// API key), the help screen and the update badge, against the mock service's demo data.
import assert from 'node:assert/strict';
import { access, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually, settingsFile, startSession, textOf, waitForScreen, waitForText } from './app_session.mjs';

const CRLF_INSTRUCTIONS = '# Rules\r\nBe brief.\r\n';

function listRows(page, selector) {
  return page.$$eval(`${selector} .skill-item`, (items) => items.map((item) => ({
    name: item.querySelector('.skill-item-name').textContent,
    detail: item.querySelector('.skill-item-path').textContent,
    current: item.classList.contains('current-device'),
  })));
}

function previewRows(page, selector) {
  return page.$$eval(`${selector} .brand-field`, (rows) => rows.map((row) =>
    [row.querySelector('.brand-label').textContent, row.querySelector('.brand-value').textContent]));
}

async function waitForToast(page, text, isError = false) {
  await waitForText(page, '#toast', text);
  const background = await page.$eval('#toast', (t) => t.style.background);
  assert.equal(background, isError ? 'var(--bad)' : 'var(--ink)', `fill of toast ${text}`);
}

describe('settings and help', { timeout: 300000 }, () => {
  let session;
  let page;
  before(async () => {
    session = await startSession({
      claude: true,
      apiKey: 'vrn_k',
      files: {
        '.claude/CLAUDE.md': CRLF_INSTRUCTIONS,
        '.claude/mcp.json': JSON.stringify({ mcpServers: {
          zeta: { command: 'zeta-server' }, alpha: { command: 'npx <b>alpha</b>' }, beta: { args: [] },
          'é': { command: 'e' }, 2: { command: 'two' }, 10: { command: 'ten' },
        } }),
      },
    });
    page = session.page;
    await waitForScreen(page, 'app');
    await page.click('.nav-item[data-screen="settings"]');
  });
  after(async () => {
    assert.deepEqual(session.rig.pageErrors(), []);
    await session?.close();
  });

  test('account block and devices: the current device is marked, a device never used says so', async () => {
    await eventually(() => previewRows(page, '#account-info'), (rows) => rows.length === 2, { what: 'account rows' });
    assert.deepEqual(await previewRows(page, '#account-info'), [['Organization', 'Acme Inc.'], ['Plan', 'Growth']]);
    const devices = await listRows(page, '#devices-list');
    assert.deepEqual(devices.map((d) => [d.name, d.current]),
      [['Demo MacBook (this device)', true], ['Office iMac', false], ['Old laptop', false]]);
    for (const d of devices) assert.match(d.detail, /^Created \S+ · Last used \S+$/);
    assert.ok(devices[2].detail.endsWith(' · Last used Never'));
    assert.ok(!devices[0].detail.includes('T09:30'), 'dates are shown without time');
    const border = await page.$eval('#devices-list .current-device', (el) => getComputedStyle(el).borderColor);
    assert.equal(border, 'rgb(47, 91, 255)');
    assert.equal(await textOf(page, '.settings-desc .service-host'), new URL(session.mock.origin).host);
    await eventually(() => previewRows(page, '#brand-preview'), (rows) => rows.length === 4, { what: 'brand rows' });
    await session.rig.screenshot('settings');
  });

  test('brand preview follows the chosen website, with fallbacks for missing fields', async () => {
    const cases = [
      ['w1', [['Brand', 'Acme'], ['Tone', 'Confident, practical, no hype'],
        ['Audiences', 'Operations managers, Warehouse leads'], ['Competitors', 'Globex, Initech']]],
      ['w2', [['Brand', 'Globex'], ['Tone', 'Friendly and plain-spoken'],
        ['Audiences', 'Small businesses, Agencies'], ['Competitors', '—']]],
      ['w3', 'No brand context configured. Set it up in your Varno dashboard.'],
    ];
    for (const [id, expected] of cases) {
      await page.selectOption('#website-select', id);
      if (typeof expected === 'string') {
        await waitForText(page, '#brand-preview .brand-preview-empty', expected);
      } else {
        await eventually(() => previewRows(page, '#brand-preview'), (rows) => JSON.stringify(rows) === JSON.stringify(expected),
          { what: `brand rows of ${id}` });
      }
      assert.equal(await page.evaluate(() => localStorage.getItem('varno-last-website')), id);
    }
    await session.mock.script({ path: '/api/v1/websites/w1/brand-context', status: 502, body: 'down', contentType: 'text/plain', times: 1 });
    await page.selectOption('#website-select', 'w1');
    await waitForText(page, '#brand-preview .brand-preview-empty', 'Could not load brand context');
  });

  test('a skill added with a messy name is stored under its clean name, shown literally, then removed', async () => {
    const label = '<img src=x onerror="window.injected=1"> Launch';
    await page.fill('#new-skill-name', '  Launch \t  <B>Notes  ');
    await page.fill('#new-skill-prompt', `\n  # ${label}\nWrite it.  \n`);
    await page.click('text=Add Skill');
    await waitForToast(page, 'Skill added: launch-<b>notes');
    const file = path.join(session.rig.home, '.varno/skills/launch-<b>notes.md');
    assert.equal(await readFile(file, 'utf8'), `# ${label}\nWrite it.`);
    assert.deepEqual((await listRows(page, '#skills-list')).map(({ name, detail }) => ({ name, detail })),
      [{ name: label, detail: '~/.varno/skills/launch-<b>notes.md' }]);
    assert.equal(await page.locator('#skills-list img').count(), 0);
    assert.equal(await page.evaluate(() => window.injected), undefined);
    assert.deepEqual([await page.inputValue('#new-skill-name'), await page.inputValue('#new-skill-prompt')], ['', '']);

    await page.fill('#new-skill-name', '   ');
    await page.fill('#new-skill-prompt', 'something');
    await page.click('text=Add Skill');
    await waitForToast(page, 'Name and prompt required', true);
    assert.equal(await page.inputValue('#new-skill-prompt'), 'something');

    await page.fill('#new-skill-name', 'a/b');
    await page.click('text=Add Skill');
    await waitForToast(page, "Failed: Invalid skill name: it must not contain '/'", true);
    assert.equal(await page.inputValue('#new-skill-name'), 'a/b');

    await page.click('#skills-list .skill-remove');
    await waitForToast(page, 'Skill removed');
    await eventually(() => page.locator('#skills-list .skill-item').count(), (n) => n === 0, { what: 'an empty skill list' });
    await assert.rejects(access(file));
  });

  test('the instructions file is saved byte for byte, an unedited one unchanged', async () => {
    const file = path.join(session.rig.home, '.claude/CLAUDE.md');
    assert.equal(await page.inputValue('#setting-claude-md'), '# Rules\nBe brief.\n');
    await page.click('text=Save Claude Config');
    await waitForToast(page, 'Claude config saved');
    assert.equal(await readFile(file, 'utf8'), CRLF_INSTRUCTIONS);

    for (const content of ['  leading blanks\n\n\ttab and trailing blanks  \n\n', '']) {
      await page.fill('#setting-claude-md', content);
      await page.evaluate(() => { document.getElementById('toast').textContent = ''; });
      await page.click('text=Save Claude Config');
      await waitForToast(page, 'Claude config saved');
      assert.equal(await readFile(file, 'utf8'), content);
    }
  });

  test('servers are listed in the host\'s byte order of names, markup in a command shown as text', async () => {
    assert.deepEqual((await listRows(page, '#mcp-servers-list')).map(({ name, detail }) => [name, detail]),
      [['10', 'ten'], ['2', 'two'], ['alpha', 'npx <b>alpha</b>'], ['beta', ''], ['zeta', 'zeta-server'], ['é', 'e']]);
  });

  test('the API key is replaced trimmed and the field keeps its text', async () => {
    await page.fill('#setting-api-key', '  vrn_replaced  ');
    await page.click('text=Update');
    await waitForToast(page, 'API key updated');
    assert.equal(await settingsFile(session.rig.home), 'api_key = "vrn_replaced"\n');
    assert.equal(await page.inputValue('#setting-api-key'), '  vrn_replaced  ');
  });

  test('the update badge shows the newer version and opens the product page', async () => {
    await waitForText(page, '#app-version', 'v0.5.4 ⬆ v0.6.0');
    await page.click('#app-version .update-badge');
    const calls = await session.rig.waitForCalls('xdg-open');
    assert.deepEqual(calls.at(-1), [`${session.mock.origin}/en/products/varno-desktop`]);
  });

  test('help shows its texts and its links open service pages', async () => {
    await page.click('.nav-item[data-screen="help"]');
    assert.equal(await page.isVisible('#screen-help'), true);
    assert.equal(await page.isVisible('#screen-settings'), false);
    assert.deepEqual(await page.$$eval('.nav-item.active', (items) => items.map((i) => i.dataset.screen)), ['help']);
    assert.deepEqual(await page.$$eval('#screen-help h2', (hs) => hs.map((h) => h.textContent)), [
      'The Varno workflow, in 30 seconds', 'Slash commands', 'Tips for marketing leads', 'Install the Varno CLI',
      'Need more help']);
    assert.deepEqual(await page.$$eval('#screen-help dt', (ds) => ds.map((d) => d.textContent)), [
      '/find-opportunities', '/track-visibility', '/aeo-audit', '/weekly-report', '/generate-article', '/rewrite-page',
      '/add-keywords', '/optimize-page', '/fact-check', '/publish-articles', '/apply-comments']);
    await session.rig.screenshot('help');

    const before = (await session.rig.calls()).length;
    for (const link of ['Full documentation', 'Open the dashboard', 'Contact Varno']) await page.click(`text=${link}`);
    const opened = (await session.rig.waitForCalls('xdg-open', { count: before + 3 })).slice(before).map((c) => c[0]);
    assert.deepEqual(opened, ['/docs', '/dashboard', '/contact'].map((p) => session.mock.origin + p));
  });
});

describe('settings without local files or account', { timeout: 300000 }, () => {
  test('empty states: no servers, empty instructions, account that cannot load', async () => {
    const session = await startSession({
      claude: true,
      apiKey: 'vrn_k',
      rules: [{ path: '/api/v1/account', status: 502, body: '<html>Bad gateway</html>', contentType: 'text/html' }],
    });
    try {
      const { page } = session;
      await waitForScreen(page, 'app');
      await waitForText(page, '#account-info .empty-state', 'Could not load account info');
      await waitForText(page, '#mcp-servers-list .empty-state', 'No MCP servers configured');
      assert.equal(await textOf(page, '#devices-list'), 'Loading...');
      assert.equal(await page.inputValue('#setting-claude-md'), '');
      assert.ok(session.rig.consoleMessages().some((m) => m.type === 'error' && m.text.startsWith('Account info error:')));
    } finally {
      await session.close();
    }
  });
});

describe('an instructions file that cannot be read', { timeout: 300000 }, () => {
  test('shows why, offers no Save and leaves the file as it was', async () => {
    const tooLarge = '# Rules\n' + 'x'.repeat(8 * 1024 * 1024 - 7);
    const session = await startSession({ claude: true, apiKey: 'vrn_k', files: { '.claude/CLAUDE.md': tooLarge } });
    try {
      const { page } = session;
      await waitForScreen(page, 'app');
      await page.click('.nav-item[data-screen="settings"]');
      await waitForText(page, '#claude-md-status', 'Could not read ~/.claude/CLAUDE.md: CLAUDE.md is larger than 8 MiB');
      assert.equal(await page.isVisible('#save-claude-md'), false);
      assert.equal(await page.isEditable('#setting-claude-md'), false);
      assert.equal(await page.inputValue('#setting-claude-md'), '');
      await page.locator('#claude-md-status').scrollIntoViewIfNeeded();
      await session.rig.screenshot('settings-unreadable-instructions');
      // The page's own action, called as a click would: nothing is saved.
      await page.evaluate(() => document.getElementById('save-claude-md').click());
      assert.equal(await readFile(path.join(session.rig.home, '.claude/CLAUDE.md'), 'utf8'), tooLarge);
      assert.deepEqual(session.rig.pageErrors(), []);
    } finally {
      await session.close();
    }
  });
});
