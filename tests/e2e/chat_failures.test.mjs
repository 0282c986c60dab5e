// A chat start that fails never looks like progress: the spinner goes, the failure stays as a
// status line, and a "New chat" under it leads back to the folder choice. What the user typed
// in the message input survives.
import assert from 'node:assert/strict';
import { rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { advanceUntil, textOf } from './app_session.mjs';
import { startChatRig } from './chat_rig.mjs';
import { assertFits } from './layout_checks.mjs';

const CLOCK = { time: new Date('2025-01-01T10:00:00Z') };

// Replaces the companion tool (~/.varno/bin/varno) with a shell script, or removes it.
async function companion(home, script) {
  const tool = path.join(home, '.varno/bin/varno');
  await rm(tool);
  if (script !== null) await writeFile(tool, `#!/bin/sh\n${script}\n`, { mode: 0o755 });
}

const CASES = [
  {
    name: 'missing tool',
    companion: null,
    status: 'Failed: Varno CLI not found. Install it first.',
  },
  {
    // Accepts connections (so the readiness check passes) and drops each one unanswered.
    name: 'refused socket',
    companion: 'exec node -e "require(\'net\').createServer((s) => s.destroy()).listen(Number(process.argv[1]), \'127.0.0.1\')" "$3"',
    status: 'Connection failed. Click "New chat" to retry.',
  },
  {
    name: 'time-out',
    companion: 'exec sleep 3600',
    status: 'Could not connect. Try clicking "New chat" to retry.',
  },
];

describe('chat start failures', { timeout: 600000 }, () => {
  for (const c of CASES) {
    test(c.name, async () => {
      const chat = await startChatRig({ clock: CLOCK });
      try {
        const { page, rig } = chat;
        // Every answer the host sends the page is one frame on the bridge's socket: the
        // clock moves on once the page has its answer.
        let frames = 0;
        page.on('websocket', (ws) => ws.on('framereceived', () => frames++));
        await companion(rig.home, c.companion);
        await rig.open();

        const failed = async () => (await textOf(page, '#chat-loading-status')) === c.status;
        const progress = async () => frames + (await textOf(page, '#chat-loading-status'));
        await advanceUntil(page, failed, { progress });
        await assertShowsWayOn(page, c.status);
        await assertFits(rig, `chat-failed-${c.name.replace(' ', '-')}`);

        // A draft in the input, then the way on, then the same failure again.
        await page.locator('#chat-input').evaluate((el) => { el.value = 'my draft'; });
        await page.locator('#chat-loading').getByRole('button', { name: 'New chat' }).click();
        await page.locator('#chat-dir-picker:not(.hidden)').waitFor();
        assert.ok(await page.locator('#chat-loading').isHidden());
        await page.locator('#dir-recent-list .dir-item').first().click();
        await advanceUntil(page, failed, { progress });
        await assertShowsWayOn(page, c.status);
        assert.equal(await page.locator('#chat-input').inputValue(), 'my draft');
        assert.deepEqual(rig.pageErrors(), []);
      } finally {
        await chat.close();
      }
    });
  }
});

async function assertShowsWayOn(page, status) {
  const panel = page.locator('#chat-loading');
  assert.ok(await panel.isVisible());
  assert.ok(await panel.locator('.spinner').isHidden(), 'no spinner');
  assert.ok(await panel.getByText('Starting Claude session...').isHidden(), 'no progress text');
  assert.ok(await page.locator('#chat-loading-status', { hasText: status }).isVisible());
  assert.ok(await panel.getByRole('button', { name: 'New chat' }).isVisible());
}
