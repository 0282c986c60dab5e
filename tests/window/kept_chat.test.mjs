// A chat outlives the application: a message and its reply are in the store after the window is
// killed with SIGKILL, and a second start, with the companion still running, rejoins its session
// (no second terminal) and shows the messages.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { launch, pageHelpers, startMockService, startReporter, stop, waitFor } from './app.mjs';
import { build, chatHome, readLines } from './chat_home.mjs';

// Sends `text` once the chat is open, waits for the reply and for both to be in the store; or,
// without `text`, reports the messages the chat shows once a reply is among them.
const chatScript = (reportUrl, text) => `(async () => {${pageHelpers(reportUrl)}
  const shown = () => [...document.querySelectorAll('#chat-messages .message')].map((m) =>
    (m.classList.contains('user') ? 'user: ' : 'assistant: ') + m.textContent.trim());
  try {
    const text = ${JSON.stringify(text ?? null)};
    if (text === null) {
      await until(() => document.querySelector('#chat-messages .message.claude'));
      await report({ kind: 'shown', messages: shown() });
      return;
    }
    await until(() => !byId('chat-ui').classList.contains('hidden') && !byId('btn-send').disabled);
    byId('chat-input').value = text;
    byId('chat-input').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await until(() => document.querySelector('#chat-messages .message.claude'));
    const chatId = await until(async () => {
      const chats = await window.__VARNO__.invoke('list_chats', {});
      const chat = chats.find((c) => c.firstLine === text);
      return chat && chat.messages >= 2 && chat.chatId;
    });
    await report({ kind: 'stored', chatId, messages: shown() });
  } catch (e) {
    await report({ kind: 'failed', why: String(e) });
  }
})();`;

// One call of the real command table through varno-bridge, with the application's environment.
async function bridgeCall(env, cmd, args) {
  const bridge = path.join(build, 'tools/varno-bridge/varno-bridge');
  const child = execFile(bridge, ['--stdio'], { env: { ...process.env, ...env } });
  child.stdin.end(JSON.stringify({ id: 1, cmd, args }) + '\n');
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  await new Promise((resolve) => child.on('exit', resolve));
  const answer = out.split('\n').filter(Boolean).map((l) => JSON.parse(l)).find((m) => m.id === 1);
  if (!answer || 'err' in answer) throw new Error(`${cmd}: ${answer ? answer.err : out}`);
  return answer.ok;
}

test('a chat killed with SIGKILL is stored, and a second start rejoins its session', { timeout: 180000 }, async (t) => {
  const service = await startMockService(t);
  const { home, path: stubPath } = chatHome(t);
  const env = { VARNO_SERVICE_ORIGIN: service.url, PATH: stubPath };
  const dataEnv = { HOME: home, XDG_DATA_HOME: path.join(home, 'data'), ...env };

  const first = await startReporter();
  t.after(() => first.close());
  const app = launch({ home, env, pageScript: chatScript(first.url, 'Does the store keep this?') });
  t.after(() => stop(app));
  const stored = await waitFor('the page\'s report', async () => first.reports[0], 90000);
  assert.equal(stored.kind, 'stored', JSON.stringify(stored));
  app.child.kill('SIGKILL');
  assert.equal((await app.exited).signal, 'SIGKILL');

  const chat = await bridgeCall(dataEnv, 'get_chat', { chatId: stored.chatId });
  assert.deepEqual(chat.messages.map((m) => m.role), ['user', 'assistant']);
  assert.equal(chat.messages[0].text, 'Does the store keep this?');
  assert.ok(chat.messages[1].text.length > 0);
  assert.equal(chat.folder, path.join(home, 'varno'));

  const second = await startReporter();
  t.after(() => second.close());
  const again = launch({ home, env, pageScript: chatScript(second.url) });
  t.after(() => stop(again));
  const shown = await waitFor('the page\'s report', async () => second.reports[0], 90000);
  assert.equal(shown.kind, 'shown', JSON.stringify(shown));
  assert.deepEqual(shown.messages, stored.messages, 'the earlier messages are shown');
  assert.deepEqual(readLines(path.join(home, 'terminals')), ['opened'], 'no second terminal');
});
