// Every screen at the window's minimum size (900 × 600) and its default size (1100 × 750):
// each drawn box lies inside its clipping container or can be scrolled into view, no two
// sibling boxes overlap, and the chat's input stays inside the window with the command list
// open. Screenshots of each state go to build/screenshots/layout-*.png; the failed chat starts
// are measured in chat_failures.test.mjs.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { advanceUntil, startSession, textOf, waitForScreen, waitForText } from './app_session.mjs';
import { holdChatSession, startChatRig } from './chat_rig.mjs';
import { SIZES, assertFits, boxOf } from './layout_checks.mjs';

const CLOCK = { time: new Date('2025-01-01T10:00:00Z') };

async function withSession(options, body) {
  const session = await startSession(options);
  try {
    await body(session);
  } finally {
    await session.close();
  }
}

describe('setup and onboarding fit', { timeout: 300000 }, () => {
  test('the setup screen without Claude Code and without a key', async () => {
    await withSession({}, async ({ rig, page }) => {
      await waitForScreen(page, 'setup-screen');
      await page.locator('#btn-recheck-claude:not(.hidden)').waitFor();
      await assertFits(rig, 'setup-fresh', { scroller: '#setup-screen' });
    });
  });

  test('the setup screen with the device code and the manual key open', async () => {
    await withSession({ claude: true, clock: CLOCK }, async ({ rig, page }) => {
      await waitForScreen(page, 'setup-screen');
      await page.click('#btn-signin');
      await waitForText(page, '#auth-status-text', 'Approve in your browser...');
      await page.click('.manual-key summary');
      await assertFits(rig, 'setup-signing-in', { scroller: '#setup-screen' });

      // Scrolled to its top, the whole card is in view: its logo and its rounded corners.
      await page.setViewportSize(SIZES[0]);
      await page.locator('#setup-screen').evaluate((el) => { el.scrollTop = 0; });
      const card = await boxOf(page, '#setup-screen .setup-card');
      assert.ok(card.top >= 0, `card top ${card.top}`);
      assert.ok((await boxOf(page, '#setup-screen .setup-logo')).top > card.top);
      await page.locator('#setup-screen').evaluate((el) => { el.scrollTop = el.scrollHeight; });
      assert.ok((await boxOf(page, '#setup-screen .setup-card')).bottom <= SIZES[0].height);
    });
  });

  test('the setup screen with a key but without Claude Code', async () => {
    await withSession({ apiKey: 'vrn_k' }, async ({ rig, page }) => {
      await waitForScreen(page, 'setup-screen');
      await page.locator('#check-apikey:not(.hidden)').waitFor();
      await assertFits(rig, 'setup-key-stored', { scroller: '#setup-screen' });
    });
  });

  test('the onboarding screen with its status line', async () => {
    const rules = [{ path: '/api/v1/websites', method: 'GET', json: { data: [] } }];
    await withSession({ claude: true, apiKey: 'vrn_k', rules }, async ({ rig, page }) => {
      await waitForScreen(page, 'onboarding-screen');
      await page.click('text=I\'m done, continue');
      await page.locator('#onboard-status:not(:empty)').waitFor();
      await assertFits(rig, 'onboarding', { scroller: '#onboarding-screen' });
    });
  });
});

describe('settings and help fit', { timeout: 300000 }, () => {
  let session;
  before(async () => {
    // No companion tool in this HOME: the chat start fails (chat_failures.test.mjs measures that).
    session = await startSession({ claude: true, apiKey: 'vrn_k' });
    await waitForScreen(session.page, 'app');
  });
  after(() => session?.close());

  test('settings, scrolled to its end', async () => {
    await session.page.click('.nav-item[data-screen="settings"]');
    await session.page.locator('#devices-list .skill-item').first().waitFor();
    await session.page.locator('#brand-preview .brand-label').first().waitFor();
    await assertFits(session.rig, 'settings', { scroller: '.main-content' });
  });

  test('help, scrolled to its end', async () => {
    await session.page.click('.nav-item[data-screen="help"]');
    await assertFits(session.rig, 'help', { scroller: '.main-content' });
  });
});

describe('the chat fits', { timeout: 300000 }, () => {
  let chat;
  let page;
  const input = () => page.locator('#chat-input');
  const status = () => textOf(page, '#chat-loading-status');

  before(async () => {
    chat = await startChatRig({ clock: CLOCK });
    page = chat.page;
    await chat.rig.open();
  });
  after(() => chat?.close());

  // The input lies inside the window, the command list above it scrolls in what is left.
  async function assertCommandListFits(name) {
    for (const size of SIZES) {
      await page.setViewportSize(size);
      const box = await boxOf(page, '.composer-box');
      assert.ok(box.top >= 0 && box.bottom <= size.height, `${name}: input box ${JSON.stringify(box)} at ${size.width}`);
      const list = await boxOf(page, '#cmd-dropdown');
      assert.ok(list.bottom <= box.top, `${name}: the command list ends above the input`);
      const scrolls = await page.locator('#cmd-dropdown').evaluate((el) => el.scrollHeight > el.clientHeight);
      if (size.height === 600) assert.ok(scrolls, `${name}: the command list scrolls at ${size.width}`);
    }
  }

  test('start progress', async () => {
    await page.locator('#chat-loading:not(.hidden)').waitFor();
    await waitForText(page, '#chat-loading-status', 'Starting your AI assistant...', 10000);
    await assertFits(chat.rig, 'chat-start-progress');
  });

  test('centred, then with the command list open', async () => {
    await advanceUntil(page, () => page.locator('#chat-ui:not(.hidden)').isVisible(), { progress: status, step: 1000 });
    await assertFits(chat.rig, 'chat-centred');

    await input().fill('/');
    await page.locator('#cmd-dropdown.visible').waitFor();
    await assertFits(chat.rig, 'chat-centred-commands');
    await assertCommandListFits('centred');
    // The welcome keeps its distance from the header.
    const header = await boxOf(page, '#chat-ui .chat-header');
    const logo = await boxOf(page, '.chat-welcome-logo');
    assert.ok(logo.top - header.bottom >= 16, `logo ${logo.top - header.bottom}px below the header`);
    await input().press('Escape');
  });

  test('a conversation, then with the command list open', async () => {
    for (const [i, text] of ['Show the visibility table', 'And again', 'Once more'].entries()) {
      await input().fill(text);
      await input().press('Enter');
      await page.clock.runFor(1000); // leaving centred mode
      await page.locator('.message.claude').nth(i).waitFor({ timeout: 10000 });
    }
    await assertFits(chat.rig, 'chat-conversation', { scroller: '#chat-messages' });

    await input().fill('/');
    await page.locator('#cmd-dropdown.visible').waitFor();
    await assertFits(chat.rig, 'chat-conversation-commands');
    await assertCommandListFits('conversation');
    for (const size of SIZES) {
      await page.setViewportSize(size);
      assert.ok((await boxOf(page, '#chat-messages')).height >= 120, `the message list at ${size.width}`);
    }
    await input().press('Escape');
  });

  test('the conversation after its session ended', async () => {
    await holdChatSession(page);
    await page.evaluate(() => window.__session.ws.close());
    await page.locator('#chat-ended:not(.hidden)').waitFor();
    await assertFits(chat.rig, 'chat-ended', { scroller: '#chat-messages' });
  });

  test('the folder choice with five long recent folders', async () => {
    const folders = [1, 2, 3, 4, 5].map((n) => `${chat.rig.home}/projects/${'a-rather-long-folder-name-'.repeat(4)}${n}`);
    await page.evaluate((dirs) => localStorage.setItem('varno-recent-dirs', JSON.stringify(dirs)), folders);
    await page.locator('#chat-ended').getByRole('button', { name: 'New chat' }).click();
    await page.locator('#chat-dir-picker:not(.hidden) .dir-item').nth(4).waitFor();
    await assertFits(chat.rig, 'chat-folder-choice');
  });
});
