// With the package installed: `xdg-open varno://…` must start the installed application with the
// link queued for the page. Run on a display: tests/window/with-display node tests/package/open_link.mjs
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { launch, makeHome, startReporter, stop, waitFor, x11 } from '../window/app.mjs';

const link = 'varno://generate-article?query=x';
const reporter = await startReporter();
const pageScript = `(async () => {
  const report = (r) => fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify(r) });
  const bridge = window.__VARNO__;
  const current = await bridge.invoke('deep_link:get_current', {});
  report({ kind: 'launch', current });
})().catch((e) => fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify({ kind: 'launch', failed: String(e) }) }));`;

// xdg-open finds the handler through the installed launcher and passes the environment on.
const opener = launch({ home: makeHome(), program: 'xdg-open', args: [link], pageScript });
try {
  const launched = await reporter.next('launch', 60000);
  assert.deepEqual(launched.current, [link], JSON.stringify(launched));
  // The installed program, not a build tree's, answered: /usr/bin/varno execs the window program
  // in the same process.
  const id = await waitFor('the window', async () =>
    (await x11('xdotool', 'search', '--onlyvisible', '--name', '^Varno$')).trim().split('\n')[0],
  );
  const pid = (await x11('xdotool', 'getwindowpid', id)).trim();
  const exe = await promisify(execFile)('readlink', [`/proc/${pid}/exe`]);
  assert.equal(exe.stdout.trim(), '/usr/libexec/varno/varno-window');
  process.kill(Number(pid));
  console.log(`ok: xdg-open started /usr/bin/varno (now /usr/libexec/varno/varno-window) with ${link} queued`);
} finally {
  await stop(opener);
  reporter.close();
}
