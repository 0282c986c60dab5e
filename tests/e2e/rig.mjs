// The browser test rig: the embedded page served by `varno-bridge --serve`, opened in
// Debian's Chromium through playwright-core, with a throwaway HOME and stub programs.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { after } from 'node:test';
import { setTimeout as delay } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

const chromiumArgs = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// One browser for every rig of a test file, each rig a context of its own: a fresh profile at
// a third of a browser's start. It closes once the file's tests and their hooks are done.
let browser;
function sharedBrowser() {
  browser ??= chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: chromiumArgs });
  return browser;
}
after(async () => {
  if (browser) await (await browser).close();
});

// VARNO_BRIDGE names the binary; otherwise the release build, then a plain build/.
export function bridgeBinary() {
  if (process.env.VARNO_BRIDGE) return process.env.VARNO_BRIDGE;
  const candidates = ['build/release', 'build'].map((b) =>
    path.join(repoRoot, b, 'tools/varno-bridge/varno-bridge'));
  const found = candidates.find((c) => existsSync(c));
  if (!found) throw new Error(`varno-bridge not built (looked for ${candidates.join(', ')})`);
  return found;
}

// Each call of a stub leaves one file holding its arguments, NUL-terminated, then runs
// the stub's own shell body.
function stubScript(recordDir, body) {
  const quoted = `'${recordDir.replaceAll("'", "'\\''")}'`;
  return `#!/bin/sh
f=${quoted}/$(date +%s%N).$$
printf '%s\\0' "$@" > "$f.tmp" && mv "$f.tmp" "$f"
${body}
`;
}

async function readCalls(recordDir) {
  const names = (await readdir(recordDir)).filter((n) => !n.endsWith('.tmp'));
  names.sort((a, b) => {
    const [ta, pa] = a.split('.').map(BigInt);
    const [tb, pb] = b.split('.').map(BigInt);
    return ta === tb ? Number(pa - pb) : ta < tb ? -1 : 1;
  });
  const calls = [];
  for (const n of names) {
    const text = await readFile(path.join(recordDir, n), 'utf8');
    calls.push(text.split('\0').slice(0, -1));
  }
  return calls;
}

async function waitUntil(check, what, timeout) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await delay(25);
  }
}

/**
 * Starts varno-bridge --serve and opens its page in Chromium.
 *
 * options:
 *   serviceOrigin  VARNO_SERVICE_ORIGIN for the host (e.g. the mock service's origin)
 *   stubs          { name: shellBody } extra stub programs first on PATH; every stub records
 *                  its arguments (see calls()); xdg-open is always stubbed (body: exit 0)
 *   env            more environment for varno-bridge
 *   port           fixed port (default: a free one)
 *   home           HOME folder to use (default: a fresh one, removed by close())
 *   clock          false (default), or options for page.clock.install(), applied before the
 *                  page loads so every page timer is under the test's control
 *   viewport       default { width: 1100, height: 750 }, the window's size
 *   open           false to start without loading the page (then call rig.open())
 */
export async function startRig(options = {}) {
  const scratch = await mkdtemp(path.join(tmpdir(), 'varno-e2e-'));
  const home = options.home ?? path.join(scratch, 'home');
  const stubDir = path.join(scratch, 'bin');
  const recordRoot = path.join(scratch, 'calls');
  await mkdir(home, { recursive: true });
  await mkdir(stubDir);
  const stubs = { 'xdg-open': 'exit 0', ...options.stubs };
  for (const [name, body] of Object.entries(stubs)) {
    await mkdir(path.join(recordRoot, name), { recursive: true });
    await writeFile(path.join(stubDir, name), stubScript(path.join(recordRoot, name), body));
    await chmod(path.join(stubDir, name), 0o755);
  }

  const env = {
    ...process.env,
    HOME: home,
    // The store too lives in the throwaway HOME, never in the user's data folder.
    XDG_DATA_HOME: path.join(home, 'data'),
    PATH: `${stubDir}:${process.env.PATH}`,
    ...(options.serviceOrigin ? { VARNO_SERVICE_ORIGIN: options.serviceOrigin } : {}),
    ...options.env,
  };
  const args = ['--serve', ...(options.port ? ['--port', String(options.port)] : [])];
  const child = spawn(bridgeBinary(), args, { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });

  const events = [];
  const dialogs = [];
  let quits = 0;
  let presents = 0;
  const answers = new Map();
  let nextId = 1;
  let servingUrl;
  const exited = new Promise((resolve) => {
    child.on('exit', (code, signal) => resolve({ code, signal }));
    child.on('error', (err) => resolve({ code: err.message }));
  });
  const serving = new Promise((resolve, reject) => {
    exited.then(({ code, signal }) =>
      reject(new Error(`varno-bridge exited (${code ?? signal}) before serving:\n${stderr}`)));
    createInterface({ input: child.stdout }).on('line', (line) => {
      const message = JSON.parse(line);
      if (message.event === 'serving' && !servingUrl) {
        servingUrl = message.payload.url;
        resolve(servingUrl);
      } else if ('event' in message) events.push(message);
      else if ('dialog' in message) dialogs.push(message);
      else if (message.quit === true) quits++;
      else if (message.present === true) presents++;
      else if (answers.has(message.id)) {
        const { resolve: ok, reject: fail } = answers.get(message.id);
        answers.delete(message.id);
        if ('err' in message) fail(message.err);
        else ok(message.ok);
      }
    });
  });
  let timer;
  const url = await Promise.race([
    serving,
    new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(`varno-bridge did not serve:\n${stderr}`)), 15000);
    }),
  ]).finally(() => clearTimeout(timer));

  // One request line; resolves with "ok", rejects with the "err" string.
  function send(request) {
    const id = `rig-${nextId++}`;
    return new Promise((resolve, reject) => {
      answers.set(id, { resolve, reject });
      child.stdin.write(`${JSON.stringify({ id, ...request })}\n`);
    });
  }

  const context = await (await sharedBrowser()).newContext({
    viewport: options.viewport ?? { width: 1100, height: 750 },
    // As a user who asked for less motion: no fades or slides to wait out.
    reducedMotion: options.reducedMotion ?? 'reduce',
  });
  const page = await context.newPage();
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push({ type: m.type(), text: m.text() }));
  const pageErrors = [];
  page.on('pageerror', (e) => pageErrors.push(e));
  if (options.clock) await page.clock.install(options.clock === true ? {} : options.clock);

  const rig = {
    url,
    page,
    context,
    home,
    stubDir,

    // Loads the page (again); resolves once it has loaded.
    async open() {
      await page.goto(url);
    },

    // window.__VARNO__.invoke in the page: resolves with the result, rejects with the
    // error string, like the page sees it.
    async bridgeCall(cmd, args) {
      const answer = await page.evaluate(
        ([c, a]) => window.__VARNO__.invoke(c, a).then((ok) => ({ ok }), (err) => ({ err })),
        [cmd, args]);
      if ('err' in answer) throw answer.err;
      return answer.ok;
    },

    // The same call from the host's side, through standard input.
    hostCall: (cmd, args = {}) => send({ cmd, args }),
    // Hands a link to deep-link intake as the desktop would.
    feedDeepLink: (link) => send({ deepLink: link }),
    // The answer of the next open or save dialog: a path, an array of paths, or null.
    answerNextDialog: (answer) => send({ dialogAnswer: answer }),

    // Host events printed so far ({event, payload}), optionally only those named `name`.
    events: (name) => events.filter((e) => name === undefined || e.event === name),
    async waitForEvent(name, { count = 1, timeout = 5000 } = {}) {
      return waitUntil(() => {
        const seen = rig.events(name);
        return seen.length >= count && seen[count - 1];
      }, `event ${name} #${count}`, timeout);
    },
    // Dialogs the page opened: {dialog: "open"|"save"|"message", options, message?}.
    dialogs: () => [...dialogs],
    // How many times the page asked the application to quit (quit_app).
    quits: () => quits,
    // How many times the page asked for the window to be brought forward (present_window).
    presents: () => presents,
    // The notifications the page asked for, {title, body, action}, as printed on standard error.
    notifications: () => stderr.split('\n')
      .filter((line) => line.startsWith('{"notification"'))
      .map((line) => JSON.parse(line).notification),

    // Argument lists of every call of a stub so far, oldest first.
    calls: (stub = 'xdg-open') => readCalls(path.join(recordRoot, stub)),
    // The bound only ends a broken run: a stub process may start late on a loaded machine.
    async waitForCalls(stub = 'xdg-open', { count = 1, timeout = 30000 } = {}) {
      return waitUntil(async () => {
        const calls = await rig.calls(stub);
        return calls.length >= count && calls;
      }, `${count} call(s) of ${stub}`, timeout);
    },

    consoleMessages: () => [...consoleLines],
    pageErrors: () => [...pageErrors],

    // build/screenshots/NAME.png in the light colour scheme and NAME-dark.png in the dark one,
    // transitions and animations run to their end; the page keeps the scheme it had.
    async screenshot(name) {
      const dir = path.join(repoRoot, 'build/screenshots');
      await mkdir(dir, { recursive: true });
      const before = await page.evaluate(() => (matchMedia('(prefers-color-scheme: dark)').matches ? 'dark' : 'light'));
      const files = [];
      for (const [colorScheme, suffix] of [['light', ''], ['dark', '-dark']]) {
        await page.emulateMedia({ colorScheme });
        const file = path.join(dir, `${name}${suffix}.png`);
        await page.screenshot({ path: file, fullPage: true, animations: 'disabled' });
        files.push(file);
      }
      await page.emulateMedia({ colorScheme: before });
      return files;
    },

    // Fails when varno-bridge does not end cleanly at the end of its input.
    async close() {
      await context.close().catch(() => {});
      child.stdin.end();
      const done = await Promise.race([exited, delay(10000).then(() => null)]);
      if (!done) {
        child.kill('SIGKILL');
        await exited;
      }
      await rm(scratch, { recursive: true, force: true });
      if (!done) throw new Error('varno-bridge did not exit at the end of its input');
      if (done.code !== 0) throw new Error(`varno-bridge exited with ${done.code ?? done.signal}:\n${stderr}`);
    },
  };

  if (options.open !== false) await rig.open();
  return rig;
}
