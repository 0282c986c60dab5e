// Desktop notifications from the page's side, as varno-bridge prints them on standard error: a
// reply arriving while Chat is not shown is notified with the first line of its rendered text
// and marks the Chat item until Chat is shown; a reply in view is not; the Settings switch turns
// them off and is kept. A start that opened a terminal asks for the window back once.
import assert from 'node:assert/strict';
import { rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { eventually } from './app_session.mjs';
import { startChatRig } from './chat_rig.mjs';

// The reply is the message itself, read as Markdown, once $HOME/hold-reply is gone.
const ECHO_CLAUDE = 'while [ -e "$HOME/hold-reply" ]; do sleep 0.05; done\nfor a; do last=$a; done\nprintf \'%s\\n\' "$last"';

describe('notifications of replies', { timeout: 240000 }, () => {
  let chat;
  let page;
  let hold;
  const replies = () => page.locator('.message.claude').count();
  const chatItem = () => page.locator('.nav-item[data-screen="chat"]');
  const unread = async () => (await chatItem().getAttribute('class')).split(' ').includes('unread');

  // Sends `text` on Chat, shows `screen` while the reply is held, then lets the reply come.
  async function replyWhileOn(screen, text) {
    const before = await replies();
    await writeFile(hold, '');
    await page.fill('#chat-input', text);
    await page.press('#chat-input', 'Enter');
    await page.click(`.nav-item[data-screen="${screen}"]`);
    await rm(hold);
    await eventually(replies, (n) => n === before + 1, { timeout: 60000, what: 'the reply' });
  }

  // What the page asked for after a reply, closed by a notification of the test's own: the
  // bridge prints notifications in the order they were asked for.
  async function notifiedSince(seen) {
    await chat.rig.bridgeCall('notify', { title: 'Varno', body: 'marker', action: 'show-chat' });
    const all = await eventually(() => chat.rig.notifications(), (n) => n.at(-1)?.body === 'marker',
      { timeout: 10000, what: 'the marker notification' });
    return all.slice(seen, -1);
  }

  before(async () => {
    chat = await startChatRig({ stubs: { claude: ECHO_CLAUDE } });
    page = chat.page;
    hold = path.join(chat.rig.home, 'hold-reply');
    await chat.rig.open();
    await page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: 60000 });
  });
  after(async () => {
    await chat?.close();
  });

  test('the start that opened the terminal asked once for the window back', () => {
    assert.equal(chat.rig.presents(), 1);
  });

  test('a reply in view is not notified', async () => {
    const seen = chat.rig.notifications().length;
    await page.fill('#chat-input', 'Seen as it comes');
    await page.press('#chat-input', 'Enter');
    await eventually(replies, (n) => n === 1, { timeout: 60000, what: 'the reply' });
    assert.equal(await page.evaluate(() => document.hasFocus()), true);
    assert.deepEqual(await notifiedSince(seen), []);
    assert.equal(await unread(), false);
  });

  test('a reply while another screen is shown: its first rendered line, cut after 119 characters', async () => {
    const long = 'word '.repeat(30).trim();
    const cases = [
      ['a heading with emphasis', '## Visibility for **Acme**\n\nMore below.', 'Visibility for Acme'],
      ['a quote after blank lines', '\n\n> **Demo**: `claude` is missing\n\nNext', 'Demo: claude is missing'],
      ['a list', '- first item\n- second item', 'first item'],
      ['code', '```\ncode line\nsecond\n```', 'code line'],
      ['a table', '| Engine | Citations |\n|---|---:|\n| Alpha | 5 |', 'Engine Citations'],
      ['two lines of one paragraph', 'one  \ntwo', 'one'],
      ['a long paragraph', long, long.slice(0, 119) + '…'],
    ];
    for (const [label, text, body] of cases) {
      const seen = chat.rig.notifications().length;
      await replyWhileOn('insights', text);
      assert.deepEqual(await notifiedSince(seen), [{ title: 'Varno', body, action: 'show-chat' }], label);
      assert.equal(await unread(), true, `${label}: the Chat item is marked`);
      await page.click('.nav-item[data-screen="chat"]');
      assert.equal(await unread(), false, `${label}: Chat shown clears the mark`);
    }
  });

  test('the unread mark in the sidebar, light and dark', async () => {
    await replyWhileOn('help', 'For the picture');
    assert.equal(await unread(), true);
    await chat.rig.screenshot('chat-unread');
    await page.click('.nav-item[data-screen="chat"]');
  });

  test('the Settings switch turns reply notifications off, and stays off after a reload', async () => {
    await page.click('.nav-item[data-screen="settings"]');
    const toggle = page.getByRole('switch', { name: 'Notify me when a reply arrives' });
    assert.equal(await toggle.isChecked(), true, 'on by default');
    await chat.rig.screenshot('settings-notifications');
    await toggle.click();
    await page.click('.nav-item[data-screen="chat"]');

    const seen = chat.rig.notifications().length;
    await replyWhileOn('settings', 'Not to be notified');
    assert.deepEqual(await notifiedSince(seen), []);
    assert.equal(await unread(), true, 'the mark does not depend on the switch');

    await page.reload();
    await page.click('.nav-item[data-screen="settings"]');
    assert.equal(await toggle.isChecked(), false);
  });
});
