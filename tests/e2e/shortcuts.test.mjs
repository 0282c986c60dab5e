// Every keyboard shortcut, the sheet that lists them, and the keys they leave alone: those of an
// input method's composition and those an editable field needs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { eventually, shownScreens } from './app_session.mjs';
import { startChatRig } from './chat_rig.mjs';

describe('keyboard shortcuts', { timeout: 180000 }, () => {
  let chat;
  let page;
  const activeScreen = () => page.evaluate(() => document.querySelector('.content-screen.active').id);
  const isOpen = (id) => page.locator('#' + id).evaluate((d) => d.open);

  before(async () => {
    chat = await startChatRig();
    page = chat.page;
    await chat.rig.open();
    await page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: 20000 });
  });
  after(async () => {
    await chat?.close();
  });

  test('Ctrl+1 to Ctrl+4 show the screens in the sidebar\'s order, Ctrl+, Settings', async () => {
    const CASES = [
      ['Control+2', 'screen-insights'],
      ['Control+3', 'screen-help'],
      ['Control+4', 'screen-settings'],
      ['Control+1', 'screen-chat'],
      ['Control+Comma', 'screen-settings'],
    ];
    for (const [keys, screen] of CASES) {
      await page.keyboard.press(keys);
      assert.equal(await activeScreen(), screen, keys);
    }
  });

  test('F1 and Ctrl+/ open the sheet, which lists every shortcut; Escape and Close close it', async () => {
    await page.keyboard.press('F1');
    assert.equal(await isOpen('shortcuts-dialog'), true);
    const rows = await page.locator('#shortcuts-list dt').evaluateAll((dts) =>
      dts.map((dt) => [dt.textContent, dt.nextElementSibling.textContent]));
    assert.deepEqual(rows, [
      ['Ctrl+N', 'New chat'],
      ['Ctrl+1', 'Chat'],
      ['Ctrl+2', 'Insights'],
      ['Ctrl+3', 'Help'],
      ['Ctrl+4', 'Settings'],
      ['Ctrl+,', 'Settings'],
      ['Ctrl+F', 'Search the chat history'],
      ['F1 or Ctrl+/', 'Keyboard shortcuts'],
      ['Ctrl+W or Ctrl+Q', 'Quit Varno'],
      ['Escape', 'Close the open panel or dialog'],
    ]);
    await chat.rig.screenshot('shortcuts-dialog');
    // While a dialog is open the screens stay as they are.
    await page.keyboard.press('Control+2');
    assert.equal(await activeScreen(), 'screen-settings');
    await page.keyboard.press('Escape');
    assert.equal(await isOpen('shortcuts-dialog'), false);

    await page.keyboard.press('Control+Slash');
    assert.equal(await isOpen('shortcuts-dialog'), true);
    await page.locator('#shortcuts-dialog').getByRole('button', { name: 'Close' }).click();
    assert.equal(await isOpen('shortcuts-dialog'), false);
  });

  test('Escape closes the Add website and sign-out dialogs', async () => {
    for (const [opener, dialog] of [['.add-website-link', 'add-website-dialog'], ['.sidebar-logout', 'sign-out-dialog']]) {
      await page.click(opener);
      assert.equal(await isOpen(dialog), true, dialog);
      await page.keyboard.press('Escape');
      assert.equal(await isOpen(dialog), false, dialog);
    }
    assert.deepEqual(await shownScreens(page), ['app'], 'still signed in');
  });

  test('Ctrl+F opens the History search, from any screen', async () => {
    await page.keyboard.press('Control+3');
    await page.keyboard.press('Control+f');
    assert.equal(await activeScreen(), 'screen-chat');
    await page.waitForFunction(() => document.activeElement?.id === 'history-search');
    await page.keyboard.press('Escape');
    await page.locator('#chat-history').waitFor({ state: 'hidden' });
  });

  test('the keys a field needs stay the field\'s: select all, undo, copy, paste, cut', async () => {
    await page.evaluate(() => {
      window.__prevented = [];
      window.addEventListener('keydown', (event) => {
        if (event.defaultPrevented) window.__prevented.push(event.key);
      });
    });
    const input = page.locator('#chat-input');
    await input.focus();
    await page.keyboard.type('hello world');
    await page.keyboard.press('Control+a');
    assert.deepEqual(await input.evaluate((el) => [el.selectionStart, el.selectionEnd]), [0, 11]);
    for (const keys of ['Control+c', 'Control+x', 'Control+v', 'Control+z', 'Control+y']) await page.keyboard.press(keys);
    assert.deepEqual(await page.evaluate(() => window.__prevented), []);
    await input.fill('');
  });

  test('no shortcut runs while an input method composes', async () => {
    await page.locator('#chat-input').focus();
    for (const [key, code] of [['2', 'Digit2'], ['n', 'KeyN'], ['q', 'KeyQ'], ['F1', 'F1']]) {
      await page.evaluate(([key, code]) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {
        key, code, ctrlKey: key !== 'F1', isComposing: true, bubbles: true, cancelable: true,
      })), [key, code]);
    }
    assert.equal(await activeScreen(), 'screen-chat');
    assert.equal(await isOpen('shortcuts-dialog'), false);
    assert.equal(chat.rig.quits(), 0);
    assert.equal(await page.locator('#chat-ui').isVisible(), true, 'the chat is still open');
  });

  test('Ctrl+N goes to a new chat without starting a session', async () => {
    const started = await chat.sessionsStarted();
    await page.keyboard.press('Control+2');
    await page.keyboard.press('Control+n');
    assert.equal(await activeScreen(), 'screen-chat');
    await page.locator('#chat-dir-picker:not(.hidden)').waitFor();
    assert.equal(await page.locator('#chat-ui').isVisible(), false);
    assert.equal(await chat.sessionsStarted(), started);
  });

  test('Ctrl+W and Ctrl+Q each ask the application to quit', async () => {
    const quits = (count) => eventually(() => chat.rig.quits(), (n) => n === count, { what: `quit_app #${count}` });
    await page.keyboard.press('Control+w');
    await quits(1);
    await page.keyboard.press('Control+q');
    await quits(2);
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});
