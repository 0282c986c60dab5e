// Starts the real application with a page script of the test's own and collects what
// that script reports over loopback HTTP.
import { execFile, spawn } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
export const bin = process.env.VARNO_BIN;
export const screenshots = process.env.VARNO_SCREENSHOTS;

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export async function x11(tool, ...args) {
  const { stdout } = await run(tool, args);
  return stdout;
}

// Polls `probe` until it answers something truthy.
export async function waitFor(what, probe, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe().catch(() => null);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(200);
  }
}

// The mock service on a free port, ended after the test: its origin and its control requests;
// stop() takes it away (its port refuses connections) and start() brings it back on that port.
export async function startMockService(t) {
  const program = path.resolve(path.dirname(bin), '../tools/mock-service/mock-service');
  let child;
  const run = async (port) => {
    child = spawn(program, ['--port', String(port)], { stdio: ['ignore', 'pipe', 'inherit'] });
    const first = await new Promise((resolve, reject) => {
      child.stdout.once('data', (d) => resolve(String(d)));
      child.once('exit', (code) => reject(new Error(`mock-service exited with ${code}`)));
    });
    return JSON.parse(first.split('\n')[0]).url;
  };
  const url = await run(0);
  t.after(() => child.kill());
  const control = async (method, target, body) =>
    (await fetch(url + target, { method, body: body && JSON.stringify(body) })).json();
  return {
    url,
    control,
    async stop() {
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill();
      await exited;
    },
    start: () => run(new URL(url).port),
  };
}

// A home of its own per test run: local storage and caches land there.
export function makeHome() {
  return mkdtempSync(path.join(tmpdir(), 'varno-window-'));
}

// The start of every page script: report(r) posts r to the test's reporter, byId, and
// until(probe), which polls a (sync or async) probe until it gives a truthy value.
export const pageHelpers = (reportUrl) => `
  const report = (r) => fetch(${JSON.stringify(reportUrl)}, { method: 'POST', body: JSON.stringify(r) });
  const byId = (id) => document.getElementById(id);
  const until = async (probe, every = 100) => {
    for (;;) {
      const value = await probe();
      if (value) return value;
      await new Promise((r) => setTimeout(r, every));
    }
  };`;

// Collects the page's reports: POST /report with a JSON body.
export async function startReporter() {
  const reports = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => (body += chunk));
    req.on('end', () => {
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end();
      reports.push(JSON.parse(body));
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/report`;
  return {
    url,
    reports,
    // The first report whose `kind` is `kind`.
    async next(kind, timeoutMs = 30000) {
      return waitFor(`a "${kind}" report`, async () => reports.find((r) => r.kind === kind), timeoutMs);
    },
    close: () => server.close(),
  };
}

// Launches `program` (the application by default) with `args`; `pageScript` (source text) runs in the page after it loaded.
export function launch({ home, args = [], pageScript, env = {}, program = bin }) {
  const scriptPath = path.join(home, 'page-test.js');
  if (pageScript) writeFileSync(scriptPath, pageScript);
  const child = spawn(program, args, {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'),
      ...(pageScript ? { VARNO_WINDOW_TEST_SCRIPT: scriptPath } : {}),
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  child.stdout.resume();
  const exited = new Promise((resolve) =>
    child.on('exit', (code, signal) => resolve({ code, signal, stderr })),
  );
  return { child, exited, stderr: () => stderr };
}

// The application window's X id, once it is mapped.
export async function findWindow(pid) {
  return waitFor('the window', async () => {
    const ids = (await x11('xdotool', 'search', '--onlyvisible', '--pid', String(pid), '--name', '^Varno$'))
      .trim()
      .split('\n')
      .filter(Boolean);
    return ids[0];
  });
}

export async function windowSize(id) {
  const info = await x11('xwininfo', '-id', id);
  return {
    width: Number(/Width: (\d+)/.exec(info)[1]),
    height: Number(/Height: (\d+)/.exec(info)[1]),
  };
}

export async function windowProperty(id, name) {
  return x11('xprop', '-id', id, name);
}

// Activates the window and waits until it has the keyboard focus, so keys reach it.
export async function focusWindow(id) {
  await x11('xdotool', 'windowactivate', '--sync', id);
  await waitFor('the window focused', async () => (await x11('xdotool', 'getwindowfocus')).trim() === String(id).trim());
}

// Closes the window as a user would (the window manager's close key) and waits for exit.
export async function closeWindow(app, id) {
  await focusWindow(id);
  await x11('xdotool', 'key', '--clearmodifiers', 'alt+F4');
  return app.exited;
}

// Ends an instance a failed test left running, so the next launch is a first instance.
export async function stop(app) {
  if (app.child.exitCode !== null || app.child.signalCode !== null) return;
  app.child.kill();
  await app.exited;
}

// The stand-in portal answering `scheme` (or never answering, with '--stall'), once it owns the
// portal's name. set(n) changes the value and waits until the change signal is out.
export async function startPortal(scheme, ...flags) {
  const script = path.join(here, 'fake_portal.py');
  const child = spawn('/usr/bin/python3', [script, String(scheme), ...flags], { stdio: ['pipe', 'pipe', 'inherit'] });
  let lines = [];
  child.stdout.on('data', (d) => (lines = lines.concat(String(d).split('\n').filter(Boolean))));
  await waitFor('the portal', async () => lines.includes('ready'));
  return {
    async set(value) {
      const seen = lines.length;
      child.stdin.write(`${value}\n`);
      await waitFor(`the portal's change to ${value}`, async () => lines.slice(seen).includes(`changed ${value}`));
    },
    stop: () => child.kill(),
  };
}
