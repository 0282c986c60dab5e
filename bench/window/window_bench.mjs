// Start-up time and memory of the application against a minimal WebKitGTK window that loads
// the same page the same way, run alternately; memory again after 200 chat messages through
// the companion stand-in; then the bridge's round trip against a raw WebKit script-message
// round trip in the reference program.
//   bench/window/run build/release
import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { launch, makeHome, sleep, startReporter, stop } from '../../tests/window/app.mjs';
import { median, percentile, recordFigure } from '../figures.mjs';

const build = process.argv[2];
const programs = {
  varno: path.join(build, 'host/varno'),
  reference: path.join(build, 'bench/window/reference_window'),
};
const runs = Number(process.env.RUNS || 5);
const roundTrips = 10000;
const chatMessages = 200;

function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  const tree = [];
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    tree.push(pid);
    stack.push(...(children.get(pid) || []));
  }
  return tree;
}

// RSS and PSS (MiB) of a process and all its descendants (the WebKit web and network
// processes), with the PSS of each program in the tree, to show which one grows.
function treeMemory(root) {
  let rss = 0;
  let pss = 0;
  const pssByProgram = {};
  for (const pid of processTree(root)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const program = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const kib = Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]);
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
      pss += kib;
      pssByProgram[program] = (pssByProgram[program] || 0) + kib / 1024;
    } catch {}
  }
  return { rss: rss / 1024, pss: pss / 1024, pssByProgram };
}

const programShares = (memory) =>
  Object.entries(memory.pssByProgram)
    .map(([program, mib]) => `${program} ${mib.toFixed(1)}`)
    .join(', ');

async function startMockService() {
  const child = spawn(path.join(build, 'tools/mock-service/mock-service'), ['--port', '0'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const line = await new Promise((resolve) => createInterface({ input: child.stdout }).once('line', resolve));
  return { url: JSON.parse(line).url, close: () => child.kill() };
}

// A signed-in home whose `claude` answers at once and whose terminal runs the session line
// in the background, so that the page enters the main application and can chat.
function chatReadyHome() {
  const home = makeHome();
  const bin = path.join(home, 'stubs');
  mkdirSync(bin);
  mkdirSync(path.join(home, '.varno/bin'), { recursive: true });
  writeFileSync(path.join(home, '.varno/config'), 'api_key = "vrn_bench_key"\n');
  symlinkSync(path.join(build, 'tools/companion/varno-companion'), path.join(home, '.varno/bin/varno'));
  const stubs = {
    claude: '#!/bin/sh\necho "Cited **12 times** this week; see [the report](https://example.com/r)."\n',
    'x-terminal-emulator': '#!/bin/sh\necho $$ >> "$HOME/terminal-groups"\nshift\nexec "$@" </dev/null >>"$HOME/terminal.log" 2>&1\n',
  };
  for (const [name, body] of Object.entries(stubs)) {
    writeFileSync(path.join(bin, name), body);
    chmodSync(path.join(bin, name), 0o755);
  }
  return { home, env: { PATH: `${bin}:${process.env.PATH}` } };
}

// Ends the companion sessions a run's terminal stub started.
function endSessions(home) {
  let text = '';
  try {
    text = readFileSync(path.join(home, 'terminal-groups'), 'utf8');
  } catch {}
  for (const group of text.split('\n').filter(Boolean)) {
    try {
      process.kill(-Number(group), 'SIGTERM');
    } catch {}
  }
}

const reporter = await startReporter();
const mock = await startMockService();
const report = (kind, extra = '{}') =>
  `fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify({ kind: '${kind}', ` +
  `at: performance.timeOrigin + performance.now(), ...${extra} }) })`;

// When the page's document had been parsed: what both programs take to get the page going.
const parsed = '{ parsed: performance.timing.domContentLoadedEventStart }';

// The reference has no bridge: its figure is the page having run its scripts.
const referenceScript = `${report('loaded', parsed)};`;

// The application has entered the main app once the app screen shows without its loading
// overlay (or onboarding shows, when the account has no websites). With CHAT set, it then
// starts the chat and sends that many messages, one after the other's reply.
const varnoScript = (chat) => `(() => {
  const shown = (id) => !document.getElementById(id).classList.contains('hidden');
  const entered = () => (shown('app') && !shown('loading-overlay')) || shown('onboarding-screen');
  const until = (done) => new Promise((resolve) => {
    const check = () => (done() ? resolve() : setTimeout(check, 1));
    check();
  });
  const afterEntry = async () => {
    ${report('loaded', parsed)};
    if (!${chat}) return;
    await startChannelIfNeeded();
    await until(() => chatIsOpen());
    for (let i = 0; i < ${chat}; i++) {
      const replies = document.querySelectorAll('#chat-messages .message.claude').length;
      sendChat('Message ' + i + ': how visible is Acme this week?');
      await until(() => !chatBusy && document.querySelectorAll('#chat-messages .message.claude').length > replies);
    }
    ${report('chatted')};
  };
  if (entered()) return afterEntry();
  const observer = new MutationObserver(() => {
    if (!entered()) return;
    observer.disconnect();
    afterEntry();
  });
  observer.observe(document.body, { attributes: true, subtree: true, attributeFilter: ['class', 'style'] });
})();`;

async function startOnce(name, chat = 0) {
  reporter.reports.length = 0;
  const { home, env } = chatReadyHome();
  const started = performance.timeOrigin + performance.now();
  const app = launch({
    home,
    env: { ...env, VARNO_SERVICE_ORIGIN: mock.url },
    pageScript: name === 'varno' ? varnoScript(chat) : referenceScript,
    program: programs[name],
  });
  try {
    const loaded = await reporter.next('loaded', 60000);
    await sleep(2000);
    const result = { ms: loaded.at - started, parsedMs: loaded.parsed - started, loaded: treeMemory(app.child.pid) };
    if (chat) {
      await reporter.next('chatted', 600000);
      await sleep(2000);
      result.chatted = treeMemory(app.child.pid);
    }
    return result;
  } finally {
    await stop(app);
    endSessions(home);
  }
}

const results = { varno: [], reference: [] };
for (let i = 0; i < runs; i++) {
  for (const name of ['varno', 'reference']) results[name].push(await startOnce(name));
}
const chatted = (await startOnce('varno', chatMessages)).chatted;

const figure = (name, value) => ({ name, value });
const medians = {};
console.log(`start-up and memory, ${runs} alternating runs each (medians):`);
for (const name of ['varno', 'reference']) {
  const ms = results[name].map((r) => r.ms);
  const rss = results[name].map((r) => r.loaded.rss);
  const pss = results[name].map((r) => r.loaded.pss);
  const parsedMs = median(results[name].map((r) => r.parsedMs));
  medians[name] = { ms: median(ms), parsedMs, rss: median(rss), pss: median(pss) };
  console.log(
    `  ${name.padEnd(10)} exec -> ${name === 'varno' ? 'main app' : 'page script'} ${medians[name].ms.toFixed(0)} ms ` +
      `(runs: ${ms.map((v) => v.toFixed(0)).join(', ')}; exec -> page parsed ${parsedMs.toFixed(0)} ms)   ` +
      `after load: RSS ${medians[name].rss.toFixed(1)} MiB, ` +
      `PSS ${medians[name].pss.toFixed(1)} MiB (PSS runs: ${pss.map((v) => v.toFixed(1)).join(', ')})`,
  );
}
console.log(`  varno after ${chatMessages} chat messages: RSS ${chatted.rss.toFixed(1)} MiB, PSS ${chatted.pss.toFixed(1)} MiB`);
console.log(`  PSS by program (MiB), varno after load: ${programShares(results.varno[0].loaded)}`);
console.log(`                        varno after ${chatMessages} messages: ${programShares(chatted)}`);
console.log(`                        reference after load: ${programShares(results.reference[0].loaded)}`);

const ref = medians.reference;
recordFigure({
  name: 'start-up, exec -> main app',
  value: medians.varno.ms,
  unit: 'ms',
  reference: figure('exec -> page', ref.ms),
  goal: { ratio: 1.15 },
});
// Where the application's extra time goes: before its page is parsed (host and WebKit
// start-up, the same work as the reference's), or after (its start-up calls to the host and
// the service).
recordFigure({
  name: 'start-up, exec -> page parsed',
  value: medians.varno.parsedMs,
  unit: 'ms',
  reference: figure('exec -> page parsed', ref.parsedMs),
});
recordFigure({ name: 'start-up, page parsed -> main app', value: medians.varno.ms - medians.varno.parsedMs, unit: 'ms' });
for (const [label, value, kind] of [
  ['PSS after load', medians.varno.pss, 'pss'],
  ['RSS after load', medians.varno.rss, 'rss'],
  [`PSS after ${chatMessages} messages`, chatted.pss, 'pss'],
  [`RSS after ${chatMessages} messages`, chatted.rss, 'rss'],
]) {
  recordFigure({
    name: `memory, ${label}`,
    value,
    unit: 'MiB',
    reference: figure(`${kind.toUpperCase()} after load`, ref[kind]),
    goal: { ratio: 1.1 },
  });
}

// Round trips: sequential calls from the page, in batches timed as whole loops, the page's
// clock being coarse (WebKit rounds it to the millisecond); each batch's mean stands for one
// round trip.
const batch = 50;
const tripScript = (call) => `(async () => {
  const times = [];
  for (let i = 0; i < ${roundTrips / batch}; i++) {
    const t0 = performance.now();
    for (let j = 0; j < ${batch}; j++) await ${call};
    times.push(((performance.now() - t0) * 1000) / ${batch});
  }
  ${report('trips', '{ times }')};
})()`;

async function roundTrip(program, call) {
  reporter.reports.length = 0;
  const app = launch({ home: makeHome(), program, pageScript: tripScript(call) });
  try {
    const trips = (await reporter.next('trips', 300000)).times.sort((a, b) => a - b);
    return { median: percentile(trips, 50), p99: percentile(trips, 99) };
  } finally {
    await stop(app);
  }
}

const bridge = await roundTrip(programs.varno, `window.__VARNO__.invoke('get_app_version', {})`);
const raw = await roundTrip(programs.reference, `window.webkit.messageHandlers.echo.postMessage('1')`);
console.log(`round trips, ${roundTrips} sequential calls in batches of ${batch}:`);
console.log(`  bridge get_app_version   median ${bridge.median.toFixed(0)} µs, p99 ${bridge.p99.toFixed(0)} µs`);
console.log(`  raw script message echo  median ${raw.median.toFixed(0)} µs, p99 ${raw.p99.toFixed(0)} µs`);
recordFigure({
  name: 'bridge round trip, median',
  value: bridge.median,
  unit: 'µs',
  reference: figure('raw WebKit', raw.median),
  goal: { value: 200 },
});
recordFigure({ name: 'bridge round trip, p99', value: bridge.p99, unit: 'µs', reference: figure('raw WebKit', raw.p99) });

reporter.close();
mock.close();
