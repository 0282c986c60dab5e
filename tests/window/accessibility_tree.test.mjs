// What a screen reader finds in the real window: the accessibility tree WebKitGTK gives over
// AT-SPI (read by atspi_tree.py), with a chat open and then with a stored chat shown in History.
// The message input, the send button, every nav item and the History actions carry names.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { pageHelpers, waitFor } from './app.mjs';
import { launchChatApp } from './chat_home.mjs';

const run = promisify(execFile);
const treeProgram = path.join(path.dirname(fileURLToPath(import.meta.url)), 'atspi_tree.py');

// Every node of the application `pid`'s tree, as {role, name}, in tree order.
async function accessibleNodes(pid) {
  // Run by its own first line: Debian's python3, which holds python3-pyatspi.
  const { stdout } = await run(treeProgram, [String(pid)], { maxBuffer: 64 * 1024 * 1024 });
  const nodes = [];
  const walk = (node) => {
    nodes.push({ role: node.role, name: node.name });
    node.children.forEach(walk);
  };
  walk(JSON.parse(stdout));
  return nodes;
}

const missingFrom = (nodes, expected) =>
  expected.filter(([role, name]) => !nodes.some((n) => n.role === role && n.name === name));

// The tree once every [role, name] of `expected` is in it (the page's part fills in after it
// draws); fails with what is missing and the whole tree after 60 s.
async function treeNaming(pid, expected) {
  let last = [];
  let readError = '';
  try {
    return await waitFor('the named controls', async () => {
      try {
        last = await accessibleNodes(pid);
      } catch (err) {
        readError = err.stderr || err.message;
        throw err;
      }
      return missingFrom(last, expected).length === 0 && last;
    }, 60000);
  } catch {
    assert.fail(`not in the accessibility tree as [role, name]: ${JSON.stringify(missingFrom(last, expected))}\n` +
      `last read error: ${readError}\n` + last.map((n) => `${n.role}: ${n.name}`).join('\n'));
  }
}

// The page goes on to its next step only when the test has read the tree.
async function startGate(t) {
  let steps = 0;
  const server = http.createServer((req, res) => {
    res.setHeader('Access-Control-Allow-Origin', '*');
    res.end(String(steps));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  t.after(() => server.close());
  return { url: `http://127.0.0.1:${server.address().port}/`, open: () => steps++ };
}

// Sends a message once the chat is open and reports when its reply is shown; after the gate's
// first step, opens History on that chat and reports when its actions are shown.
const pageScript = (reportUrl, gateUrl) => `(async () => {${pageHelpers(reportUrl)}
  try {
    await until(() => !byId('chat-ui').classList.contains('hidden') && !byId('btn-send').disabled);
    byId('chat-input').value = 'Is every control named?';
    byId('chat-input').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' }));
    await until(() => document.querySelector('#chat-messages .message.claude') && !byId('btn-send').disabled);
    await report({ kind: 'chat' });
    await until(async () => Number(await (await fetch(${JSON.stringify(gateUrl)})).text()) >= 1);
    document.querySelector('#chat-ui [data-action="openHistory"]').click();
    (await until(() => document.querySelector('#history-list .history-item'))).click();
    await until(() => !byId('history-chat-actions').classList.contains('hidden'));
    await report({ kind: 'history' });
  } catch (e) {
    await report({ kind: 'failed', why: String(e) });
  }
})();`;

const NAV_ITEMS = ['Chat', 'Insights', 'Help', 'Settings'].map((name) => ['push button', name]);

test('the window\'s accessibility tree names the chat, the nav items and History', { timeout: 240000 }, async (t) => {
  const gate = await startGate(t);
  const { app, reporter } = await launchChatApp(t, (reportUrl) => pageScript(reportUrl, gate.url));
  const pid = app.child.pid;

  const report = (index) => waitFor('the page\'s report', async () => reporter.reports[index], 120000);
  assert.equal((await report(0)).kind, 'chat', JSON.stringify(reporter.reports[0]));
  await treeNaming(pid, [['combo box', 'Message'], ['push button', 'Send'], ...NAV_ITEMS, ['push button', 'History']]);

  gate.open();
  assert.equal((await report(1)).kind, 'history', JSON.stringify(reporter.reports[1]));
  const historyTree = await treeNaming(pid, [
    ['entry', 'Search History'],
    ['push button', 'Close'],
    ['push button', 'Continue in this folder'],
    ['push button', 'Export as Markdown…'],
    ['push button', 'Delete'],
    ...NAV_ITEMS,
  ]);
  // Each past chat is a button named by what it shows, never an empty one.
  const rows = historyTree.filter((n) => n.role === 'push button' && n.name.includes('Is every control named?'));
  assert.equal(rows.length, 1, 'the stored chat\'s row');
});
