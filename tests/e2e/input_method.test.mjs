// Enter while an input method composes confirms its text: it never sends a message, saves a key
// or submits a form.
import assert from 'node:assert/strict';
import { rm } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { announcements, recordAnnouncements, startChatRig } from './chat_rig.mjs';
import { COMPOSING_ENTERS } from './composition.mjs';

describe('Enter while an input method composes', { timeout: 180000 }, () => {
  let chat;
  let page;
  // Every polite announcement, in order, so that a save made twice shows.
  const announced = () => announcements(page);

  before(async () => {
    chat = await startChatRig();
    page = chat.page;
    await rm(path.join(chat.rig.home, '.varno/config'));
    await chat.rig.open();
    await recordAnnouncements(page);
  });
  after(async () => {
    await chat?.close();
  });

  test('the pasted API key is saved by a plain Enter only', async () => {
    await page.locator('#check-claude:not(.hidden)').waitFor();
    await page.locator('.manual-key summary').click();
    const field = page.locator('#api-key-input');
    await field.fill('vrn_test_key');
    for (const [how, composingEnter] of Object.entries(COMPOSING_ENTERS)) {
      await field.focus();
      await composingEnter(page);
      assert.deepEqual(await announced(), [], how);
    }
    await field.press('Enter');
    await page.locator('#btn-continue:enabled').waitFor();
    assert.deepEqual(await announced(), ['API key saved']);
  });

  test('the composer sends on a plain Enter only', async () => {
    await page.click('#btn-continue');
    const input = page.locator('#chat-input');
    await page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: 20000 });
    await input.fill('こんにちは');
    for (const [how, composingEnter] of Object.entries(COMPOSING_ENTERS)) {
      await input.focus();
      await composingEnter(page);
      assert.equal(await page.locator('.message.user').count(), 0, how);
    }
    await input.press('Enter');
    await page.locator('.message.user', { hasText: 'こんにちは' }).waitFor();
    assert.equal(await page.locator('.message.user').count(), 1);
  });

  test('the Add website dialog submits on a plain Enter only', async () => {
    await page.click('.add-website-link');
    const dialog = page.locator('#add-website-dialog');
    await page.locator('#add-website-dialog[open]').waitFor();
    await page.fill('#new-website-url', 'https://kana.example');
    const name = page.locator('#new-website-name');
    await name.fill('かな');
    for (const [how, composingEnter] of Object.entries(COMPOSING_ENTERS)) {
      await name.focus();
      await composingEnter(page);
      assert.equal(await page.locator('#add-website-status').textContent(), '', how);
      assert.equal(await dialog.evaluate((d) => d.open), true, how);
    }
    await name.press('Enter');
    await page.locator('#announce-polite', { hasText: 'Website added: かな' }).waitFor();
    assert.equal(await dialog.evaluate((d) => d.open), false);
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});
