// The app keeps the keyboard: a chat start opens a real terminal window, which takes the focus
// under the window manager; once the channel is ready the app's window is active again, the
// message input has the focus and typed keys land there, with the terminal still open behind.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { findWindow, pageHelpers, waitFor, x11 } from './app.mjs';
import { launchChatApp } from './chat_home.mjs';

const TYPED = 'typed after the start';

const pageScript = (reportUrl) => `(async () => {${pageHelpers(reportUrl)}
  const input = document.getElementById('chat-input');
  await until(() => document.hasFocus() && document.activeElement === input &&
    !document.getElementById('chat-ui').classList.contains('hidden'));
  await report({ kind: 'focused' });
  await until(() => input.value === ${JSON.stringify(TYPED)});
  await report({ kind: 'typed' });
})();`;

test('after a start opens the terminal, the window is active again and keys reach the message input',
  { timeout: 180000 }, async (t) => {
    const { app, reporter } = await launchChatApp(t, pageScript, { xterm: true });
    const id = (await findWindow(app.child.pid)).trim();
    const terminals = async () => (await x11('xdotool', 'search', '--onlyvisible', '--name', '^varno-terminal$')).trim().split('\n');
    // The terminal takes the focus first, as it does on a desktop.
    const terminal = await waitFor('the terminal window in front', async () => {
      const active = (await x11('xdotool', 'getactivewindow')).trim();
      return (await terminals()).includes(active) && active;
    }, 90000);

    await reporter.next('focused', 90000);
    assert.equal((await x11('xdotool', 'getactivewindow')).trim(), id, 'the app is the active window');
    await x11('xdotool', 'type', '--delay', '20', TYPED);
    await reporter.next('typed');
    assert.ok((await terminals()).includes(terminal), 'the terminal stays open');
  });
