// axe-core on every screen (no finding of impact "serious" or "critical"), and what assistive
// technology gets besides: names of icon-only controls, live regions, the autocomplete listbox.
import assert from 'node:assert/strict';
import { rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { assertNoSeriousAxeFindings } from './a11y_checks.mjs';
import { animationsFinished } from './animations.mjs';
import { startChatRig } from './chat_rig.mjs';
import { startMockService } from './mock_service.mjs';
import { startRig } from './rig.mjs';

// A closed port: every service call fails at once.
const NO_SERVICE = 'http://127.0.0.1:9';

async function openRig(options) {
  return startRig({ serviceOrigin: NO_SERVICE, open: false, ...options });
}

const attributes = (locator, names) =>
  locator.evaluate((el, list) => Object.fromEntries(list.map((n) => [n, el.getAttribute(n)])), names);

describe('setup screen', { timeout: 60000 }, () => {
  let rig;
  before(async () => {
    rig = await openRig();
    // A file where the settings folder belongs: saving a key fails, as on a broken disk.
    await writeFile(path.join(rig.home, '.varno'), '');
    await rig.open();
  });
  after(async () => {
    await rig?.close();
  });

  test('no serious findings, closed and with the manual key open', async () => {
    const page = rig.page;
    await page.locator('#btn-recheck-claude:not(.hidden)').waitFor();
    await assertNoSeriousAxeFindings(page, 'setup');
    await page.locator('.manual-key summary').click();
    await page.locator('#api-key-input').waitFor();
    await assertNoSeriousAxeFindings(page, 'setup with the manual key open');
  });

  test('names, status lines and the key field', async () => {
    const page = rig.page;
    assert.equal(await page.locator('#setup-screen .setup-logo').getAttribute('alt'), 'Varno');
    assert.equal(await page.getByRole('textbox', { name: 'API key', exact: true }).count(), 1);
    assert.equal(await page.locator('#api-key-input').getAttribute('autocomplete'), 'off');
    for (const id of ['claude-status-text', 'auth-status-text']) {
      assert.equal(await page.locator(`#${id}`).getAttribute('role'), 'status', id);
    }
    assert.equal(await page.locator('#check-claude').getAttribute('aria-hidden'), 'true');
  });

  test('a failed save is announced at once and tied to the key field', async () => {
    const page = rig.page;
    await page.locator('#api-key-input').fill('vrn_x');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    const alert = page.getByRole('alert');
    await alert.filter({ hasText: /^Failed: / }).waitFor();
    const message = await alert.textContent();
    assert.equal(await page.locator('#toast').getAttribute('aria-hidden'), 'true');
    const field = page.locator('#api-key-input');
    assert.equal(await field.getAttribute('aria-invalid'), 'true');
    const note = await field.getAttribute('aria-describedby');
    assert.equal(await page.locator(`#${note}`).textContent(), message);
    await field.press('End');
    await field.press('x');
    assert.equal(await field.getAttribute('aria-invalid'), null, 'editing the field clears the error');
  });
});

describe('onboarding screen', { timeout: 60000 }, () => {
  let rig;
  let mock;
  before(async () => {
    mock = await startMockService();
    await mock.script({ path: '/api/v1/websites', method: 'GET', json: { data: [] } });
    rig = await openRig({ stubs: { claude: 'exit 0' }, serviceOrigin: mock.origin });
    await rig.hostCall('save_api_key', { key: 'vrn_test_key' });
    await rig.open();
  });
  after(async () => {
    await rig?.close();
    await mock?.close();
  });

  test('no serious findings; its status line is a live region, assertive for errors', async () => {
    const page = rig.page;
    // The service's empty website list leads here.
    await page.locator('#onboarding-screen:not(.hidden)').waitFor();
    assert.equal(await page.locator('#onboarding-screen .setup-logo').getAttribute('alt'), 'Varno');
    await assertNoSeriousAxeFindings(page, 'onboarding');

    // Then the service goes away: the check cannot connect.
    await mock.stop();
    await page.getByRole('button', { name: "I'm done, continue" }).click();
    const status = page.locator('#onboard-status');
    await page.locator('#onboard-status', { hasText: 'Could not connect' }).waitFor();
    assert.deepEqual(await attributes(status, ['role', 'aria-live']), { role: 'status', 'aria-live': 'assertive' });
    await assertNoSeriousAxeFindings(page, 'onboarding with an error');

    await page.getByRole('button', { name: /^Set up on / }).click();
    assert.match(await status.textContent(), /^Complete the setup in your browser/);
    assert.equal(await status.getAttribute('aria-live'), 'polite');
  });
});

describe('main app', { timeout: 180000 }, () => {
  let chat;
  let page;
  before(async () => {
    chat = await startChatRig();
    page = chat.page;
    await chat.rig.open();
    await page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: 20000 });
  });
  after(async () => {
    await chat?.close();
  });

  test('chat in centred mode: no serious findings; icon-only controls have names', async () => {
    await animationsFinished(page); // the welcome block's fade-in
    await assertNoSeriousAxeFindings(page, 'chat, centred');
    for (const name of ['Chat', 'Help', 'Settings', 'Sign out', 'Send']) {
      assert.equal(await page.getByRole('button', { name, exact: true }).count(), 1, name);
    }
    assert.equal(await page.getByRole('combobox', { name: 'Website' }).count(), 1);
    assert.equal(await page.locator('.sidebar-logo').getAttribute('alt'), '');
    assert.equal(await page.locator('.chat-welcome-logo').getAttribute('alt'), '');
    assert.equal(await page.locator('.nav-item[aria-current="page"]').getAttribute('data-screen'), 'chat');
    assert.deepEqual(await attributes(page.locator('#chat-loading-status'), ['role']), { role: 'status' });
  });

  test('the open autocomplete is a listbox bound to the input', async () => {
    const input = page.locator('#chat-input');
    await input.fill('/');
    await page.locator('#cmd-dropdown.visible').waitFor();
    assert.deepEqual(await attributes(input, ['role', 'aria-expanded', 'aria-controls', 'aria-activedescendant']), {
      role: 'combobox',
      'aria-expanded': 'true',
      'aria-controls': 'cmd-dropdown-items',
      'aria-activedescendant': null,
    });
    const listbox = page.getByRole('listbox', { name: 'Skills' });
    assert.equal(await listbox.getByRole('option').count(), 12);
    await input.press('ArrowDown');
    await input.press('ArrowDown');
    assert.equal(await input.getAttribute('aria-activedescendant'), 'cmd-option-1');
    const chosen = listbox.getByRole('option', { selected: true });
    assert.equal(await chosen.count(), 1);
    assert.equal(await chosen.getAttribute('id'), 'cmd-option-1');
    await animationsFinished(page); // dropUp
    await assertNoSeriousAxeFindings(page, 'autocomplete open');

    // The last row scrolls into view when chosen by arrows.
    for (let i = 0; i < 12; i++) await input.press('ArrowDown');
    assert.ok(await page.locator('#cmd-option-11').evaluate((row) => {
      const panel = row.closest('#cmd-dropdown').getBoundingClientRect();
      const box = row.getBoundingClientRect();
      return box.top >= panel.top && box.bottom <= panel.bottom + 1;
    }), 'the chosen row is in view');

    await input.press('Escape');
    assert.deepEqual(await attributes(input, ['aria-expanded', 'aria-activedescendant']), {
      'aria-expanded': 'false',
      'aria-activedescendant': null,
    });
    await input.fill('');
  });

  test('a conversation: the messages are a log the reply arrives in; no serious findings', async () => {
    const log = page.getByRole('log', { name: 'Conversation' });
    const hold = path.join(chat.rig.home, 'hold-reply');
    await writeFile(hold, '');
    await page.locator('#chat-input').fill('How visible are we?');
    await page.locator('#chat-input').press('Enter');
    await log.locator('.typing-indicator', { hasText: 'Varno is writing a reply' }).waitFor();
    await rm(hold);
    await log.locator('.message.claude').waitFor({ timeout: 60000 });
    await animationsFinished(page); // the slide-in
    await assertNoSeriousAxeFindings(page, 'chat with a conversation');
  });

  test('settings and help: no serious findings, every field labelled', async () => {
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await page.locator('#screen-settings.active').waitFor();
    assert.equal(await page.locator('.nav-item[aria-current="page"]').getAttribute('data-screen'), 'settings');
    await assertNoSeriousAxeFindings(page, 'settings');
    for (const name of ['Claude Code instructions', 'New Skill', 'Skill prompt', 'Varno API key']) {
      assert.equal(await page.getByRole('textbox', { name, exact: true }).count(), 1, name);
    }
    assert.equal(await page.locator('#setting-api-key').getAttribute('autocomplete'), 'off');

    await page.getByRole('button', { name: 'Help', exact: true }).click();
    await page.locator('#screen-help.active').waitFor();
    await assertNoSeriousAxeFindings(page, 'help');
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});
