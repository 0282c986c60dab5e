// A reload rejoins the session the page started instead of starting another: the companion stand-in
// keeps running, no terminal is opened, and the chat's messages are back. When the companion does
// not know the chat, or does not answer within 3 s, a new chat starts under the folder's stored one.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { companionPids, startChatRig } from './chat_rig.mjs';

const START_TIMEOUT = 25000;
const POINTER_KEY = 'varno-chat-session';

describe('rejoining the running session', { timeout: 180000 }, () => {
  let chat;
  let page;
  let folder;
  const input = () => page.locator('#chat-input');
  const chatShown = () => page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: START_TIMEOUT });
  const pointer = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key)), POINTER_KEY);
  const bubbles = (scope) => page.locator(`${scope} .message`).evaluateAll((items) =>
    items.map((m) => [m.classList.contains('user') ? 'user' : 'assistant', m.querySelector('.md-content')?.textContent.trim() ?? m.textContent]));

  before(async () => {
    chat = await startChatRig({ stubs: { claude: 'echo "Answer to: $*"' } });
    page = chat.page;
    await chat.rig.open();
    await chatShown();
    folder = path.join(chat.rig.home, 'varno');
  });
  after(async () => {
    for (const pid of companionPids(chat.rig.home)) {
      try {
        process.kill(pid, 'SIGKILL');
      } catch (err) {
        if (err.code !== 'ESRCH') throw err; // else it ended between the listing and the kill
      }
    }
    await chat?.close();
  });

  test('a reload joins the chat: no new terminal, the messages shown', async () => {
    await input().fill('First question');
    await input().press('Enter');
    await page.locator('.message.claude').waitFor({ timeout: START_TIMEOUT });
    const before = await pointer();
    assert.equal(before.folder, folder);
    const companions = companionPids(chat.rig.home);

    await chat.rig.open();
    await page.locator('#chat-messages .message.claude').waitFor({ timeout: START_TIMEOUT });
    const shown = await bubbles('#chat-messages');
    assert.equal(shown.length, 2, JSON.stringify(shown));
    assert.deepEqual(shown[0], ['user', 'First question']);
    assert.match(shown[1][1], /First question/);
    assert.equal(await chat.sessionsStarted(), 1, 'no second terminal');
    assert.deepEqual(companionPids(chat.rig.home), companions, 'the same companion');
    assert.deepEqual(await pointer(), before);
    // The joined chat goes on.
    await input().fill('Second question');
    await input().press('Enter');
    await page.locator('.message.claude', { hasText: 'Second question' }).waitFor({ timeout: START_TIMEOUT });
  });

  // The stored chat the fallbacks show: written as the page's history would write it.
  async function storeEarlierChat(chatId) {
    for (const [role, text] of [['user', 'Stored question'], ['assistant', 'Stored **answer**']]) {
      await chat.rig.hostCall('store_chat_message', { chatId, folder, role, text });
    }
  }

  async function assertEarlierChatShown() {
    const earlier = page.locator('#chat-messages .earlier-chat');
    await earlier.waitFor({ timeout: START_TIMEOUT });
    assert.equal(await earlier.locator('h2').textContent(), 'Earlier in this folder');
    assert.deepEqual(await bubbles('.earlier-chat'), [['user', 'Stored question'], ['assistant', 'Stored answer']]);
    assert.ok(await input().isEditable(), 'the new chat takes messages');
  }

  test('a chat the companion does not know: a new chat, the stored one above it', async () => {
    await storeEarlierChat('stored-1');
    await page.evaluate((key) => {
      const pointer = JSON.parse(localStorage.getItem(key));
      localStorage.setItem(key, JSON.stringify({ ...pointer, chatId: 'not-a-chat' }));
    }, POINTER_KEY);
    await chat.rig.open();
    await assertEarlierChatShown();
    assert.equal(await chat.sessionsStarted(), 1, 'the running companion serves the new chat');
    assert.notEqual((await pointer()).chatId, 'not-a-chat');
    await chat.rig.screenshot('chat-earlier-in-folder');
  });

  test('a companion that says nothing for 3 s: a new session, the stored chat above it', async () => {
    await storeEarlierChat('stored-2');
    const [stopped] = companionPids(chat.rig.home);
    process.kill(stopped, 'SIGSTOP');
    try {
      await chat.rig.open();
      await assertEarlierChatShown();
      assert.equal(await chat.sessionsStarted(), 2, 'one new terminal');
      await input().fill('Are you there?');
      await input().press('Enter');
      await page.locator('.message.claude', { hasText: 'Are you there?' }).waitFor({ timeout: START_TIMEOUT });
    } finally {
      process.kill(stopped, 'SIGKILL');
    }
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});
