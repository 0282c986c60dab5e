// A signed-in home for window tests that chat: the companion stand-in as ~/.varno/bin/varno
// (answering in its demo mode: no `claude` on PATH) and a terminal that marks each window it is
// asked for and runs the session line in a process group of its own, which outlives the
// application: a stand-in without a window, or a real xterm titled "varno-terminal".
import { chmodSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { bin, launch, makeHome, startMockService, startReporter, stop } from './app.mjs';

export const build = path.resolve(path.dirname(bin), '..');

function writeProgram(file, text) {
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, text);
  chmodSync(file, 0o755);
}

export function readLines(file) {
  try {
    return readFileSync(file, 'utf8').split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// The home, and the PATH that puts its terminal first. The sessions' process groups are killed
// after the test `t`.
export function chatHome(t, { xterm = false } = {}) {
  const home = makeHome();
  mkdirSync(path.join(home, '.varno/bin'), { recursive: true });
  writeFileSync(path.join(home, '.varno/config'), 'api_key = "window-test-key"\n');
  symlinkSync(path.join(build, 'tools/companion/varno-companion'), path.join(home, '.varno/bin/varno'));
  // The setup check finds Claude Code here; the companion looks on PATH only.
  writeProgram(path.join(home, '.local/bin/claude'), '#!/bin/sh\nexit 1\n');
  writeProgram(path.join(home, 'stub-bin/x-terminal-emulator'), [
    '#!/bin/sh',
    'echo opened >> "$HOME/terminals"',
    ...(xterm
      ? ['setsid xterm -title varno-terminal "$@" </dev/null >>"$HOME/session.log" 2>&1 &']
      : ['shift', 'setsid "$@" </dev/null >>"$HOME/session.log" 2>&1 &']),
    'echo $! >> "$HOME/session-groups"',
  ].join('\n'));
  t.after(() => {
    for (const group of readLines(path.join(home, 'session-groups'))) {
      try {
        process.kill(-Number(group), 'SIGKILL');
      } catch {
        // Already gone.
      }
    }
  });
  return { home, path: `${path.join(home, 'stub-bin')}:${process.env.PATH}` };
}

// The application signed in to the mock service in a chat home, its page script made from the
// reporter's address. The service, the reporter, the sessions and the application end after `t`.
export async function launchChatApp(t, pageScriptFor, { xterm = false } = {}) {
  const service = await startMockService(t);
  const { home, path: stubPath } = chatHome(t, { xterm });
  const reporter = await startReporter();
  t.after(() => reporter.close());
  const app = launch({ home, env: { VARNO_SERVICE_ORIGIN: service.url, PATH: stubPath }, pageScript: pageScriptFor(reporter.url) });
  t.after(() => stop(app));
  return { app, reporter };
}
