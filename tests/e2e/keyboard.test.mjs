// The whole way from signing in to adding a skill by keyboard alone: Tab and Shift+Tab reach
// every control on the way, each with the accent focus ring; the mouse is never used.
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { tabTo } from './a11y_checks.mjs';
import { startChatRig } from './chat_rig.mjs';

describe('keyboard only', { timeout: 180000 }, () => {
  let chat;
  let page;
  const press = (key) => page.keyboard.press(key);
  const polite = (text) => page.locator('#announce-polite', { hasText: text }).waitFor();

  before(async () => {
    chat = await startChatRig();
    page = chat.page;
    // Not signed in yet: the key is pasted below.
    await rm(path.join(chat.rig.home, '.varno/config'));
    await chat.rig.open();
  });
  after(async () => {
    await chat?.close();
  });

  test('sign in with a pasted key', async () => {
    await page.locator('#check-claude:not(.hidden)').waitFor();
    await tabTo(page, '.manual-key summary');
    await press('Enter');
    assert.ok(await page.locator('.manual-key').evaluate((d) => d.open), 'the section opens with Enter');
    await tabTo(page, '#api-key-input');
    await page.keyboard.type('vrn_test_key');
    await tabTo(page, '[data-action="saveApiKey"]');
    await press('Enter');
    await polite('API key saved');
    await page.locator('#btn-continue:enabled').waitFor();
    await tabTo(page, '#btn-continue', { backwards: true });
    await press('Enter');
    // Entering the app starts the chat, which takes the focus into its input once created.
    await page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: 20000 });
    await page.waitForFunction(() => document.activeElement?.id === 'chat-input');
  });

  test('open Chat, pick a slash command with the arrows and Enter, send', async () => {
    await tabTo(page, '.nav-item[data-screen="chat"]', { backwards: true });
    await press('Enter');
    await page.locator('#chat-ui:not(.hidden)').waitFor();
    await tabTo(page, '#chat-input');
    await page.keyboard.type('/');
    await page.locator('#cmd-dropdown.visible').waitFor();
    await press('ArrowDown');
    await press('ArrowDown');
    await press('Enter');
    const input = page.locator('#chat-input');
    assert.equal(await input.inputValue(), '/generate-article [topic or opportunity]');
    assert.equal(await input.getAttribute('aria-expanded'), 'false');
    await page.keyboard.type('best crm');
    await press('Enter');
    const log = page.getByRole('log');
    await log.locator('.message.user', { hasText: '/generate-article best crm' }).waitFor();
    await log.locator('.message.claude').waitFor({ timeout: 10000 });
  });

  test('open Settings and add a skill, a missing field flagged first', async () => {
    await tabTo(page, '.nav-item[data-screen="settings"]', { backwards: true });
    await press('Enter');
    await page.locator('#screen-settings.active').waitFor();

    await tabTo(page, '[data-action="addCustomSkill"]');
    await press('Enter');
    await page.locator('#announce-assertive', { hasText: 'Name and prompt required' }).waitFor();
    for (const id of ['new-skill-name', 'new-skill-prompt']) {
      assert.equal(await page.locator(`#${id}`).getAttribute('aria-invalid'), 'true', id);
    }

    await tabTo(page, '#new-skill-name', { backwards: true });
    await page.keyboard.type('LinkedIn Post');
    assert.equal(await page.locator('#new-skill-name').getAttribute('aria-invalid'), null);
    await tabTo(page, '#new-skill-prompt');
    await page.keyboard.type('Generate a LinkedIn post.');
    await tabTo(page, '[data-action="addCustomSkill"]');
    await press('Enter');
    await polite('Skill added: linkedin-post');
    await page.locator('#skills-list .skill-item-path', { hasText: 'linkedin-post.md' }).waitFor();
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});
