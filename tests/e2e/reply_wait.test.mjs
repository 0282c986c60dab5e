// A reply that takes long: the typing indicator says how long from 10 s on, and the reply's arrival
// is announced once through the polite live region while the conversation log stays silent.
import assert from 'node:assert/strict';
import { rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { advanceUntil } from './app_session.mjs';
import { announcements, recordAnnouncements, startChatRig } from './chat_rig.mjs';

describe('a reply awaited', { timeout: 240000 }, () => {
  let chat;
  let page;
  const replied = async () => (await announcements(page)).filter((t) => t === 'Varno replied').length;

  before(async () => {
    chat = await startChatRig({ clock: { time: new Date('2025-01-01T10:00:00Z') } });
    page = chat.page;
    await chat.rig.open();
    await advanceUntil(page, () => page.locator('#chat-ui:not(.hidden)').isVisible(), { step: 1000 });
    await page.clock.pauseAt(new Date('2025-01-01T11:00:00Z'));
    await recordAnnouncements(page);
  });
  after(async () => {
    await chat?.close();
  });

  test('the conversation log is not a live region of its own', async () => {
    const log = page.locator('#chat-messages');
    assert.deepEqual([await log.getAttribute('role'), await log.getAttribute('aria-live')], ['log', 'off']);
  });

  test('shows "Working… m:ss" from 10 s on; the reply is announced once', async () => {
    const hold = path.join(chat.rig.home, 'hold-reply');
    await writeFile(hold, '');
    await page.fill('#chat-input', 'Write the weekly report');
    await page.press('#chat-input', 'Enter');
    const elapsed = page.locator('.typing-indicator .typing-elapsed');
    await elapsed.waitFor({ state: 'attached' });
    const CASES = [
      [9000, ''],
      [1000, 'Working… 0:10'],
      [49000, 'Working… 0:59'],
      [16000, 'Working… 1:15'],
    ];
    for (const [ms, text] of CASES) {
      await page.clock.runFor(ms);
      assert.equal(await elapsed.textContent(), text, `after ${ms} ms more`);
    }
    await chat.rig.screenshot('chat-long-wait');
    assert.equal(await replied(), 0);

    await rm(hold);
    await page.locator('.message.claude').waitFor({ timeout: 60000 });
    assert.equal(await page.locator('.typing-indicator').count(), 0);
    assert.equal(await replied(), 1);
  });

  test('each later reply is announced once more', async () => {
    await page.fill('#chat-input', 'And the opportunities?');
    await page.press('#chat-input', 'Enter');
    await page.locator('.message.claude').nth(1).waitFor({ timeout: 60000 });
    assert.equal(await replied(), 2);
    assert.deepEqual((await announcements(page)), ['Varno replied', 'Varno replied']);
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});
