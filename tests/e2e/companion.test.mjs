// The Varno CLI (the companion tool at ~/.varno/bin/varno) missing and installed later: its
// line on the setup screen, its Help section, a chat start that fails without it, and a
// "Write article" line that waits in the input instead of being lost.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { assertNoSeriousAxeFindings } from './a11y_checks.mjs';
import { startSession, textOf, waitForScreen, waitForText } from './app_session.mjs';
import { installCompanion, startChatRig } from './chat_rig.mjs';
import { assertFits } from './layout_checks.mjs';
import { shoot } from './screens.mjs';

const MISSING = 'Failed: Varno CLI not found. Install it first.';
const HELP_TITLE = 'Install the Varno CLI';
const START_TIMEOUT = 25000;

function companionStep(page) {
  return page.evaluate(() => {
    const shown = (id) => !document.getElementById(id).classList.contains('hidden');
    return {
      done: document.getElementById('step-companion').classList.contains('done'),
      status: document.getElementById('companion-status-text').textContent,
      note: shown('companion-note'),
      install: shown('btn-install-companion'),
      recheck: shown('btn-recheck-companion'),
      check: shown('check-companion'),
    };
  });
}

const MISSING_STEP = { done: false, status: 'Varno CLI not found', note: true, install: true, recheck: true, check: false };

// The colour a CSS colour value resolves to in the page, for comparing with a computed colour.
function resolvedColor(page, value) {
  return page.evaluate((v) => {
    const probe = document.createElement('span');
    probe.style.color = v;
    document.body.append(probe);
    const color = getComputedStyle(probe).color;
    probe.remove();
    return color;
  }, value);
}

describe('setup screen: the Varno CLI line', { timeout: 120000 }, () => {
  test('missing: said with How to install and Re-check, and Get Started does not wait for it', async () => {
    const session = await startSession({ claude: true });
    try {
      const { page, rig } = session;
      await waitForScreen(page, 'setup-screen');
      await page.waitForFunction(() => document.getElementById('companion-status-text').textContent !== 'Checking...');
      assert.deepEqual(await companionStep(page), MISSING_STEP);
      await shoot(page, 'setup-companion-missing', '#step-companion');
      await assertFits(rig, 'setup-companion-missing');
      await assertNoSeriousAxeFindings(page, 'setup, Varno CLI missing');

      // The key is the last condition: Get Started opens with the tool still missing.
      await page.locator('.manual-key summary').click();
      await page.locator('#api-key-input').fill('vrn_k');
      await page.locator('.manual-key').getByRole('button', { name: 'Save' }).click();
      await page.locator('#btn-continue:not([disabled])').waitFor();

      await page.locator('#btn-recheck-companion').click();
      await waitForText(page, '#companion-status-text', 'Varno CLI still not found');
      assert.equal(await page.locator('#btn-recheck-companion').textContent(), 'Re-check');

      // How to install: the Help section's text, in a dialog while Help cannot be reached.
      await page.locator('#btn-install-companion').click();
      const dialog = page.locator('#companion-help-dialog');
      await dialog.waitFor();
      assert.equal(await dialog.getByRole('heading').textContent(), HELP_TITLE);
      assert.equal(await textOf(page, '#companion-help-body'),
        await page.locator('#help-install-cli').evaluate((s) => [...s.children].slice(1).map((c) => c.textContent).join('')));
      assert.ok((await textOf(page, '#companion-help-body')).includes('~/.varno/bin/varno'));
      await shoot(page, 'setup-companion-help', '#companion-help-dialog');
      const before = (await rig.calls()).length;
      await dialog.getByRole('link', { name: 'Varno documentation' }).click();
      const opened = await rig.waitForCalls('xdg-open', { count: before + 1 });
      assert.deepEqual(opened.at(-1), [`${session.mock.origin}/docs`]);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'hidden' });

      // Installed: Re-check finds it.
      await mkdir(path.join(rig.home, '.varno/bin'), { recursive: true });
      await writeFile(path.join(rig.home, '.varno/bin/varno'), '#!/bin/sh\n', { mode: 0o755 });
      await page.locator('#btn-recheck-companion').click();
      await waitForText(page, '#companion-status-text', 'Found');
      assert.deepEqual(await companionStep(page), {
        done: true, status: 'Found', note: false, install: false, recheck: false, check: true,
      });
      await shoot(page, 'setup-companion-found', '#step-companion');
      assert.deepEqual(rig.pageErrors(), []);
    } finally {
      await session.close();
    }
  });
});

describe('chat without the Varno CLI', { timeout: 180000 }, () => {
  test('"Write article" ends in the error with its way on, and its line waits in the input', async () => {
    const chat = await startChatRig({ companion: false });
    try {
      const { page, rig } = chat;
      await rig.open();
      await waitForScreen(page, 'app');
      await page.locator('.nav-item[data-screen="insights"]').click();
      const opportunity = page.locator('#opportunities-list .opportunity-item', { hasText: 'lights-out' });
      await opportunity.getByRole('button', { name: /^Write article/ }).click();

      const line = '/generate-article query="Is a \\"lights-out\\" warehouse realistic in 2025?" websiteId="w1" opportunityId="op3"';
      await page.waitForFunction((v) => document.getElementById('chat-input').value === v, line, { timeout: START_TIMEOUT });
      const panel = page.locator('#chat-loading');
      await waitForText(page, '#chat-loading-status', MISSING);
      assert.ok(await panel.getByRole('button', { name: 'How to install' }).isVisible());
      assert.ok(await panel.getByRole('button', { name: 'Re-check' }).isVisible());
      assert.ok(await panel.getByRole('button', { name: 'New chat' }).isVisible());
      // An error, not the faint small hint line.
      const status = await page.locator('#chat-loading-status').evaluate((el) => {
        const style = getComputedStyle(el);
        return { color: style.color, size: parseFloat(style.fontSize) };
      });
      const bad = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--bad'));
      assert.equal(status.color, await resolvedColor(page, bad));
      assert.ok(status.size >= 13, `font size ${status.size}`);
      await shoot(page, 'chat-companion-missing', '#screen-chat');
      await assertFits(rig, 'chat-companion-missing');
      await assertNoSeriousAxeFindings(page, 'chat, Varno CLI missing');
      assert.equal(await chat.sessionsStarted(), 0);

      await page.locator('#btn-recheck-companion-chat').click();
      await waitForText(page, '#chat-loading-status', 'Varno CLI still not found. Install it, then click Re-check.');
      assert.ok(await panel.getByRole('button', { name: 'How to install' }).isVisible());

      // How to install: the Help screen at its new section, the heading focused.
      await panel.getByRole('button', { name: 'How to install' }).click();
      await page.locator('#screen-help.active').waitFor();
      assert.equal(await page.evaluate(() => document.activeElement.textContent), HELP_TITLE);
      assert.ok(await page.locator('#help-install-cli').isVisible());
      await shoot(page, 'help-install-cli', '#help-install-cli');

      // Installed: Re-check starts the chat in the same folder, the line still unsent.
      await page.locator('.nav-item[data-screen="chat"]').click();
      await waitForText(page, '#chat-loading-status', MISSING, START_TIMEOUT);
      await installCompanion(rig.home);
      await page.locator('#btn-recheck-companion-chat').click();
      await page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: START_TIMEOUT });
      assert.equal(await page.locator('#chat-input').inputValue(), line);
      assert.equal(await page.locator('#chat-messages .message.user').count(), 0);
      assert.equal(await chat.sessionsStarted(), 1);
      assert.deepEqual(rig.pageErrors(), []);
    } finally {
      await chat.close();
    }
  });
});
