// The demo without a screen: starts the application on the current (virtual) display, lets a
// page script press "Get Started" and wait for the websites and the chat, then saves a
// screenshot of the window. Exits 0 once the main screen was reached.
//   node tools/demo/headless.mjs PATH/TO/varno SCREENSHOT.png
// The environment (HOME, VARNO_SERVICE_ORIGIN, PATH) is the demo's, passed through as it is.
import { readFileSync } from 'node:fs';
import { launch, findWindow, startReporter, stop, waitFor, x11 } from '../../tests/window/app.mjs';

const [program, screenshot] = process.argv.slice(2);
if (!program || !screenshot) {
  console.error('usage: node tools/demo/headless.mjs PATH/TO/varno SCREENSHOT.png');
  process.exit(2);
}

const pageScript = (reportUrl) => `(async () => {
  const report = (r) => fetch(${JSON.stringify(reportUrl)}, { method: 'POST', body: JSON.stringify(r) });
  const byId = (id) => document.getElementById(id);
  const shown = (id) => !byId(id).classList.contains('hidden');
  const until = async (probe, ms) => {
    for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 200)))
      if (probe()) return true;
    return false;
  };
  try {
    if (!(await until(() => !byId('btn-continue').disabled, 20000))) {
      await report({ kind: 'entered', entered: false,
        why: 'Get Started stayed disabled: ' + byId('claude-status-text').textContent + ' / ' + byId('auth-status-text').textContent });
      return;
    }
    byId('btn-continue').click();
    const entered = await until(() => shown('app') && byId('website-select').options.length > 1, 20000);
    const chatReady = entered && (await until(() => shown('chat-ui'), 30000));
    await document.fonts.ready;
    const fonts = [...document.fonts].filter((f) => f.status === 'loaded')
      .map((f) => ({ family: f.family, weight: f.weight, unicodeRange: f.unicodeRange }));
    await report({ kind: 'entered', entered, chatReady,
      website: byId('website-select').selectedOptions[0]?.textContent ?? null, fonts });
  } catch (e) {
    await report({ kind: 'entered', entered: false, why: String(e) });
  }
})();`;

const reporter = await startReporter();
const home = process.env.HOME;
const app = launch({
  home,
  program,
  pageScript: pageScript(reporter.url),
  // launch() points the XDG folders into the home; keep the demo's own.
  env: { XDG_DATA_HOME: process.env.XDG_DATA_HOME, XDG_CACHE_HOME: process.env.XDG_CACHE_HOME },
});
let status = 1;
try {
  const result = await reporter.next('entered', 90000);
  console.log(JSON.stringify(result));
  if (result.entered) {
    const id = await findWindow(app.child.pid);
    // On top of the chat's terminal window; the picture is kept once two grabs in a row
    // agree, so the window has finished drawing what it uncovered.
    await x11('xdotool', 'windowactivate', '--sync', id);
    let last = null;
    await waitFor('the window to stop changing', async () => {
      await x11('import', '-window', id, screenshot);
      const grab = readFileSync(screenshot);
      const settled = last !== null && grab.equals(last);
      last = grab;
      return settled;
    });
    console.log(`main screen reached; screenshot: ${screenshot}`);
    status = 0;
  } else {
    console.error('the main screen was not reached');
  }
} catch (e) {
  console.error(String(e));
  console.error(app.stderr());
} finally {
  await stop(app);
  reporter.close();
}
process.exit(status);
