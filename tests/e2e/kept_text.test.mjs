// Text the user wrote outlives the page: the composer's draft after a reload, the text a deep link
// replaced given back by "Restore draft", and an article edit after a reload.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually } from './app_session.mjs';
import { startChatRig } from './chat_rig.mjs';

const START_TIMEOUT = 25000;

describe('kept text', { timeout: 180000 }, () => {
  let chat;
  let page;
  let folderKey;
  const input = () => page.locator('#chat-input');
  const chatShown = () => page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: START_TIMEOUT });
  // Waits until the store holds `text` under `key` (null: holds nothing), as the page wrote it.
  const stored = (key, text) =>
    eventually(() => chat.rig.hostCall('get_draft', { key }), (value) => value === text, { what: `draft ${key}` });

  before(async () => {
    chat = await startChatRig();
    page = chat.page;
    await chat.rig.open();
    await chatShown();
    folderKey = 'composer:' + path.join(chat.rig.home, 'varno');
  });
  after(async () => {
    await chat?.close();
  });

  test('a half-written message is back after a reload', async () => {
    await input().fill('half a thought, with “quotes” and 🤖');
    await stored(folderKey, 'half a thought, with “quotes” and 🤖');
    await chat.rig.open();
    await chatShown();
    await page.waitForFunction(
      (v) => document.getElementById('chat-input').value === v, 'half a thought, with “quotes” and 🤖', { timeout: START_TIMEOUT });
  });

  test('"Restore draft" gives back the message a deep link replaced', async () => {
    await input().fill('my question about pricing');
    await chat.rig.feedDeepLink('varno://generate-article?query=best%20crm');
    await page.waitForFunction(
      () => document.getElementById('chat-input').value === '/generate-article query="best crm"', null, { timeout: START_TIMEOUT });
    const bar = page.locator('#draft-restore');
    assert.ok(await bar.isVisible(), 'the bar is shown');
    assert.equal(await bar.locator('span').textContent(), 'Your unsent message was replaced.');
    await chat.rig.screenshot('chat-restore-draft');
    await bar.getByRole('button', { name: 'Restore draft' }).click();
    assert.equal(await input().inputValue(), 'my question about pricing');
    assert.ok(await bar.isHidden());
    await stored(folderKey, 'my question about pricing');
  });

  test('"Dismiss" keeps the link\'s text, and sending removes the draft', async () => {
    await chat.rig.feedDeepLink('varno://rewrite-page?pageUrl=https%3A%2F%2Facme.example%2Fpricing');
    await page.waitForFunction(
      () => document.getElementById('chat-input').value === '/rewrite-page https://acme.example/pricing', null, { timeout: START_TIMEOUT });
    const bar = page.locator('#draft-restore');
    await bar.getByRole('button', { name: 'Dismiss' }).click();
    assert.ok(await bar.isHidden());
    assert.equal(await input().inputValue(), '/rewrite-page https://acme.example/pricing');
    await input().press('Enter');
    await page.locator('.message.claude').first().waitFor({ timeout: START_TIMEOUT });
    await stored(folderKey, null);
  });

  test('an article edit is back after a reload, and the list says so', async () => {
    const edited = '# Five signs\n\nEdited, not saved — ✓';
    await page.locator('.nav-item[data-screen="insights"]').click();
    await page.locator('#articles-list .article-open', { hasText: 'Five signs' }).click();
    await page.locator('#article-actions:not(.hidden)').waitFor();
    await page.getByRole('button', { name: 'Edit', exact: true }).click();
    await page.locator('#article-editor').fill(edited);
    await stored('article:w1/a5', edited);

    await chat.rig.open();
    await page.locator('.nav-item[data-screen="insights"]').click();
    await page.locator('#articles-list .draft-note').waitFor({ timeout: START_TIMEOUT });
    assert.deepEqual(await page.locator('#articles-list .article-item', { has: page.locator('.draft-note') })
      .locator('.article-open').allTextContents(), ['Five signs you have outgrown manual picking']);
    await page.locator('#articles-list .article-open', { hasText: 'Five signs' }).click();
    await page.locator('#article-edit:not(.hidden)').waitFor();
    assert.equal(await page.locator('#article-editor').inputValue(), edited);
    assert.equal(await page.locator('#article-status').textContent(), 'Your unsaved edits were kept.');

    await page.getByRole('button', { name: 'Discard changes' }).click();
    await stored('article:w1/a5', null);
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});
