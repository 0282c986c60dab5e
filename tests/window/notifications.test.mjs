// Desktop notifications in the real window, through a stand-in notification service on the
// test's session bus: org.freedesktop.Notifications, then org.gtk.Notifications (which GLib
// prefers when it has an owner). A reply while another window has the focus sends one
// notification; activating it brings the app forward on Chat; with the Settings switch off a
// reply sends none.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { findWindow, focusWindow, pageHelpers, waitFor, x11 } from './app.mjs';
import { launchChatApp } from './chat_home.mjs';

// The demo companion's reply starts with a quoted line in bold and code: its rendered text.
const DEMO_FIRST_LINE = 'Demo mode: Claude Code (claude) is not on PATH, so this is a sample answer.';

// The stand-in service `kind` once it owns its name: the notifications it recorded, and the
// click on the last one.
async function startNotificationService(t, kind) {
  const script = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fake_notifications.py');
  const child = spawn('/usr/bin/python3', [script, kind], { stdio: ['pipe', 'pipe', 'inherit'] });
  t.after(() => child.kill());
  let lines = [];
  child.stdout.on('data', (d) => (lines = lines.concat(String(d).split('\n').filter(Boolean))));
  await waitFor(`the ${kind} notification service`, async () => lines.includes('ready'));
  const recorded = () => lines.filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
  return {
    recorded,
    async count(n) {
      return waitFor(`${n} notifications`, async () => recorded().length >= n && recorded());
    },
    async activate() {
      const seen = lines.length;
      child.stdin.write('activate\n');
      await waitFor('the activation', async () => lines.slice(seen).includes('activated'));
    },
  };
}

// Another program's window, which takes the focus from the app when the test says so.
async function startOtherWindow(t) {
  const child = spawn('xterm', ['-title', 'other-window'], { stdio: 'ignore' });
  t.after(() => child.kill());
  return waitFor('the other window', async () =>
    (await x11('xdotool', 'search', '--onlyvisible', '--name', '^other-window$')).trim().split('\n')[0]);
}

// Each step waits for the test's move: the window losing the focus, the notification's
// activation bringing it back on Chat with the keyboard in the message input.
const pageScript = (reportUrl) => `(async () => {${pageHelpers(reportUrl)}
  const replies = () => document.querySelectorAll('#chat-messages .message.claude').length;
  const sendAndWait = async (text) => {
    const before = replies();
    byId('chat-input').value = text;
    byId('chat-input').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await until(() => replies() > before);
  };
  try {
    await until(() => !byId('chat-ui').classList.contains('hidden') && !byId('btn-send').disabled);
    await report({ kind: 'open' });
    await until(() => !document.hasFocus());
    await sendAndWait('A question asked while another window is in front');
    document.querySelector('.nav-item[data-screen="settings"]').click();
    await report({ kind: 'replied' });
    await until(() => document.hasFocus() && byId('screen-chat').classList.contains('active') &&
      document.activeElement === byId('chat-input'));
    await report({ kind: 'back' });
    byId('setting-reply-notifications').click();
    await until(() => !document.hasFocus());
    await sendAndWait('A question asked with notifications off');
    // Sent after anything the reply could have sent, so the service sees it last.
    await window.__VARNO__.invoke('notify', { title: 'Varno', body: 'end of test', action: 'show-chat' });
    await report({ kind: 'done' });
  } catch (e) {
    await report({ kind: 'failed', why: String(e) });
  }
})();`;

for (const [kind, defaultAction] of [['freedesktop', 'default'], ['gtk', 'app.show-chat']]) {
  test(`through org.${kind}.Notifications: a reply behind another window is notified once, its click returns to Chat, the switch off sends none`,
    { timeout: 180000 }, async (t) => {
      const notifications = await startNotificationService(t, kind);
      const { app, reporter } = await launchChatApp(t, pageScript);
      const id = (await findWindow(app.child.pid)).trim();
      await reporter.next('open', 90000);

      const other = await startOtherWindow(t);
      await focusWindow(other);
      const [first] = await notifications.count(1);
      assert.deepEqual(first, { title: 'Varno', body: DEMO_FIRST_LINE, defaultAction });
      await reporter.next('replied');

      await notifications.activate();
      await reporter.next('back');
      assert.equal((await x11('xdotool', 'getactivewindow')).trim(), id, 'the app is the active window');

      await focusWindow(other);
      await reporter.next('done', 90000);
      const all = await notifications.count(2);
      assert.deepEqual(all.map((n) => n.body), [DEMO_FIRST_LINE, 'end of test'], 'no notification with the switch off');
      assert.equal(reporter.reports.find((r) => r.kind === 'failed'), undefined);
    });
}
