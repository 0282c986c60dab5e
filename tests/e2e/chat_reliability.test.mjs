// Failures in the middle of work: the companion dies while a reply is being written, and the
// service stalls some requests while others must still be answered.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { companionPids, holdChatSession, startChatRig } from './chat_rig.mjs';

const START_TIMEOUT = 20000;

describe('the companion killed in the middle of a reply', { timeout: 120000 }, () => {
  let chat;
  let page;
  const input = () => page.locator('#chat-input');
  const conversationShown = () => page.locator('#chat-ui:not(.hidden)').waitFor({ timeout: START_TIMEOUT });

  before(async () => {
    // A message holding "STALL" keeps `claude` busy, so its reply never comes on its own.
    chat = await startChatRig({
      stubs: { claude: 'case "$*" in *STALL*) sleep 300 ;; esac\necho "Fresh **answer**"' },
    });
    page = chat.page;
    await chat.rig.open();
    await conversationShown();
  });
  after(async () => {
    await chat?.close();
  });

  test('the page shows the closed chat without the typing indicator and keeps what the user types', async () => {
    await input().fill('STALL please');
    await input().press('Enter');
    await page.locator('.typing-indicator').waitFor();
    await chat.rig.waitForCalls('claude', { count: 1, timeout: 10000 });
    const pids = companionPids(chat.rig.home);
    assert.equal(pids.length, 1, `companion processes: ${pids}`);
    process.kill(pids[0], 'SIGKILL');

    // The host's companion is gone, but `claude` still runs: the socket must close anyway.
    await holdChatSession(page);
    await page.waitForFunction(() => !window.__session.started, null, { timeout: 10000 });
    // The reply that will never come is no longer announced; the question stays.
    assert.equal(await page.locator('.typing-indicator').count(), 0);
    assert.deepEqual(await page.locator('.message').allTextContents(), ['STALL please']);
    assert.ok(await page.locator('#btn-send').isEnabled());
    await input().fill('still here');
    await input().press('Enter');
    assert.equal(await input().inputValue(), 'still here');
    assert.match(await page.locator('#toast').textContent(), /not connected/);
    assert.equal(await page.locator('.message.claude').count(), 0);
    // The end is said where the user types, with the way on.
    const ended = page.locator('#chat-ended');
    assert.ok(await ended.isVisible());
    assert.equal(await ended.locator('span').textContent(), 'The chat session ended.');
    assert.ok(await ended.getByRole('button', { name: 'New chat' }).isVisible());
    await chat.rig.screenshot('chat-companion-killed');
  });

  test('"New chat" under the status line starts a fresh session that answers', async () => {
    await page.locator('#chat-ended').getByRole('button', { name: 'New chat' }).click();
    await page.locator('#dir-recent-list .dir-item').click();
    await page.locator('#chat-ui:not(.hidden).centered').waitFor({ timeout: START_TIMEOUT });
    assert.equal(await chat.sessionsStarted(), 2);
    assert.ok(await page.locator('#chat-ended').isHidden());
    assert.equal(await input().inputValue(), 'still here', 'the typed text survives');
    await input().fill('Are you back?');
    await input().press('Enter');
    await page.locator('.message.claude .md-content strong', { hasText: 'answer' }).waitFor({ timeout: 10000 });
    assert.equal(await page.locator('.typing-indicator').count(), 0);
    assert.equal(companionPids(chat.rig.home).length, 1);
  });

  test('the page raised no errors', () => {
    assert.deepEqual(chat.rig.pageErrors(), []);
  });
});

describe('a stalled service', { timeout: 120000 }, () => {
  let chat;
  const mock = (what, body) =>
    fetch(`${chat.mockUrl}/__mock/${what}`, { method: body ? 'POST' : 'GET', body: body && JSON.stringify(body) })
      .then((answer) => answer.json());

  before(async () => {
    chat = await startChatRig();
    await chat.rig.open();
  });
  after(async () => {
    await mock('release', {}).catch(() => {});
    await chat?.close();
  });

  test('leaves other commands unaffected while 20 website lists hang', async () => {
    await mock('reset', {});
    await mock('script', { method: 'GET', path: '/api/v1/websites', stall: true });
    let settledCount = 0;
    const stalled = Array.from({ length: 20 }, () => chat.rig.bridgeCall('list_websites', {}).then(
      () => 'answered',
      () => 'failed',
    ).finally(() => settledCount++));
    const waiting = async () =>
      (await mock('requests')).filter((r) => r.target.startsWith('/api/v1/websites')).length;
    for (let deadline = Date.now() + 20000; (await waiting()) < 20; ) {
      assert.ok(Date.now() < deadline, `only ${await waiting()} list requests reached the service`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }

    await chat.rig.bridgeCall('save_custom_skill', { name: 'while-stalled', content: '# Stalled' });
    assert.match(JSON.stringify(await chat.rig.bridgeCall('list_custom_skills', {})), /while-stalled/);
    const setup = await chat.rig.bridgeCall('check_setup', {});
    assert.equal(setup.ready, true);

    // The later calls have all been answered: none of the stalled lists has been.
    assert.equal(settledCount, 0, 'the stalled lists were still waiting for the service');
    await mock('release', {});
    assert.deepEqual(new Set(await Promise.all(stalled)), new Set(['failed']));
  });
});
