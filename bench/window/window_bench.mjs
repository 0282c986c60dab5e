// Start-up time and memory of the application against a minimal WebKitGTK window that loads
// the same page the same way, run alternately on three desktops (no session bus, a bus without
// the desktop portal, a bus with the stand-in portal); a later launch handing a link to the
// running application against a bare GApplication doing the same; the chat at 200, 2,000 and 10,000 turns (memory,
// a key press in the composer, a message's round trip through the companion stand-in, showing
// the Chat screen again) and long replies of several shapes; then the bridge's round trip
// against a raw WebKit script-message round trip in the reference program.
//   bench/window/run build/release      (SMALL=1: small sizes; TURNS=200,2000: other turn counts)
import { spawn } from 'node:child_process';
import { chmodSync, mkdirSync, readdirSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { launch, makeHome, sleep, startPortal, startReporter, stop, waitFor } from '../../tests/window/app.mjs';
import { median, percentile, recordFigure } from '../figures.mjs';

// Absolute: the chat homes link the companion stand-in from here.
const build = path.resolve(process.argv[2]);
const programs = {
  varno: path.join(build, 'host/varno'),
  reference: path.join(build, 'bench/window/reference_window'),
  handover: path.join(build, 'bench/window/reference_handover'),
};
// SMALL=1 is the short run the test command makes, so that a benchmark that breaks fails it;
// its figures mean little.
const small = process.env.SMALL === '1';
const runs = Number(process.env.RUNS || (small ? 1 : 5));
const roundTrips = small ? 500 : 10000;
const chatTurns = process.env.TURNS ? process.env.TURNS.split(',').map(Number) : small ? [20] : [200, 2000, 10000];
const replyBytes = small ? 300 * 1024 : 1024 * 1024;
const samples = small ? 3 : 15;
// What the claude stub answers every message with.
const CLAUDE_REPLY = 'Cited **12 times** this week; see [the report](https://example.com/r).';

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
  // Also when the benchmark fails half-way.
  process.on('exit', () => child.kill());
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
    claude: `#!/bin/sh\ncat <<'REPLY'\n${CLAUDE_REPLY}\nREPLY\n`,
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
// overlay (or onboarding shows, when the account has no websites).
const enteredScript = (afterEntry) => `(() => {
  const shown = (id) => !document.getElementById(id).classList.contains('hidden');
  const entered = () => (shown('app') && !shown('loading-overlay')) || shown('onboarding-screen');
  const step = (name) => ${report('step', '{ name }')};
  const afterEntry = async () => {
    try {
      ${report('loaded', parsed)};
      ${afterEntry}
    } catch (error) {
      ${report('failed', '{ error: String((error && error.stack) || error) }')};
    }
  };
  if (entered()) return afterEntry();
  const observer = new MutationObserver(() => {
    if (!entered()) return;
    observer.disconnect();
    afterEntry();
  });
  observer.observe(document.body, { attributes: true, subtree: true, attributeFilter: ['class', 'style'] });
})();`;

// Replies of REPLY_BYTES shaped to be slow to lay out: a code block holding table and heading
// lines, one long line, and many short lines.
const replyShapes = `{
  'code with tables and headings': () => {
    const block = '## Section\\n| Engine | Citations |\\n|---|---|\\n| Alpha | 5 |\\nconst score = 0.82;\\n';
    return '\`\`\`\\n' + block.repeat(Math.ceil(${replyBytes} / block.length)) + '\`\`\`';
  },
  'one long line': () => 'visibility of acme '.repeat(Math.ceil(${replyBytes} / 19)),
  'short lines': () => 'line 1234\\n'.repeat(Math.ceil(${replyBytes} / 10)),
}`;

// Through the page's own modules: opens the chat, puts TURNS turns in the conversation (a
// message and the claude stub's reply each, as the page shows them; the list is neither measured
// nor scrolled during the fill, so that the fill itself costs no layout per bubble), reports "filled", and
// after a pause for the memory reading times a key press in the composer to the next frame,
// messages through the companion until their reply is shown, and showing the Chat screen
// again; with SHAPES, then each long reply until shown, and until shown whole (a fold's
// button pressed), one "shape" report each.
const chatScript = (turns, shapes) =>
  enteredScript(`
    const module = (name) => import(new URL(name, location.href).href);
    const { session, navigation } = await module('main.js');
    const view = await module('chat/view.js');
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const median = (values) => values.sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
    const list = document.getElementById('chat-messages');
    const input = document.getElementById('chat-input');

    navigation.navigate('chat');
    step('chat opening');
    while (!session.isOpen()) await pause(10);
    step('filling');
    const reply = ${JSON.stringify(CLAUDE_REPLY)};
    Object.defineProperty(list, 'scrollTop', { configurable: true, get: () => 0, set: () => {} });
    Object.defineProperty(list, 'scrollHeight', { configurable: true, get: () => 0 });
    for (let i = 0; i < ${turns}; i++) {
      view.appendChatBubble('Message ' + i + ': how visible is Acme this week?', 'user');
      view.appendChatBubble(reply, 'assistant');
      if (i % 200 === 199) await pause(0);
    }
    delete list.scrollTop;
    delete list.scrollHeight;
    list.scrollTop = list.scrollHeight;
    await nextFrame();
    ${report('filled')};
    await pause(3000);

    step('typing');
    input.focus();
    const keys = [];
    for (let i = 0; i < ${samples}; i++) {
      const t0 = performance.now();
      input.value += i % 6 === 5 ? ' ' : 'a';
      input.dispatchEvent(new Event('input'));
      await nextFrame();
      keys.push(performance.now() - t0);
    }
    input.value = '';
    input.dispatchEvent(new Event('input'));

    const replied = () => new Promise((resolve) => {
      const observer = new MutationObserver((records) => {
        if (!records.some((r) => [...r.addedNodes].some((node) => node.classList?.contains('claude')))) return;
        observer.disconnect();
        resolve();
      });
      observer.observe(list, { childList: true });
    });
    step('messages');
    const trips = [];
    for (let i = 0; i < ${Math.min(samples, 5)}; i++) {
      const shown = replied();
      const t0 = performance.now();
      session.send('Round trip ' + i + ': how visible is Acme this week?');
      await shown;
      await nextFrame();
      trips.push(performance.now() - t0);
      while (session.busy) await pause(1);
    }

    step('showing Chat again');
    const shows = [];
    for (let i = 0; i < 3; i++) {
      navigation.navigate('settings');
      await nextFrame();
      const t0 = performance.now();
      navigation.navigate('chat');
      await nextFrame();
      shows.push(performance.now() - t0);
    }
    ${report('timed', '{ key: median(keys), trip: median(trips), show: median(shows) }')};

    if (!${shapes}) return;
    for (const [shape, make] of Object.entries(${replyShapes})) {
      step(shape);
      const text = make();
      let t0 = performance.now();
      view.appendChatBubble(text, 'assistant');
      await nextFrame();
      const shown = performance.now() - t0;
      const unfold = list.lastElementChild.querySelector('.show-whole-reply');
      let whole = shown;
      if (unfold) {
        t0 = performance.now();
        unfold.click();
        await nextFrame();
        whole = performance.now() - t0;
      }
      ${report('shape', '{ shape, folded: Boolean(unfold), shown, whole }')};
    }
    ${report('shapes done')};
  `);

const startScript = enteredScript('');

// The first report of `kind`. A failure the page script reports ends the wait with its error,
// and a wait that times out names the last step the script reached.
async function pageReport(kind, timeoutMs) {
  const found = await waitFor(
    `a "${kind}" report`,
    async () => reporter.reports.find((r) => r.kind === kind || r.kind === 'failed'),
    timeoutMs,
  ).catch((error) => {
    const steps = reporter.reports.filter((r) => r.kind === 'step');
    throw new Error(`${error.message}; the page script's last step: ${steps.at(-1)?.name ?? 'none'}`);
  });
  if (found.kind === 'failed') throw new Error(`the page script failed: ${found.error}`);
  return found;
}

// What start-up may find on the desktop: nothing of it may hold the page up. Without a session
// bus address, GLib and libdbus look for one through X11 autolaunch.
const desktops = {
  'no session bus': { env: { DBUS_SESSION_BUS_ADDRESS: undefined } },
  'bus, no portal': { env: {} },
  'bus and portal': { env: {}, portal: true },
};

async function startOnce(name, desktop) {
  reporter.reports.length = 0;
  const { home, env } = chatReadyHome();
  const started = performance.timeOrigin + performance.now();
  const app = launch({
    home,
    env: { ...env, VARNO_SERVICE_ORIGIN: mock.url, ...desktops[desktop].env },
    pageScript: name === 'varno' ? startScript : referenceScript,
    program: programs[name],
  });
  try {
    const loaded = await pageReport('loaded', 60000);
    await sleep(2000);
    return { ms: loaded.at - started, parsedMs: loaded.parsed - started, loaded: treeMemory(app.child.pid) };
  } finally {
    await stop(app);
    endSessions(home);
  }
}

// Long replies not all shown within this end their run; the rest read "not shown within".
const shapeLimitMs = small ? 60000 : 180000;

async function chatOnce(turns, shapes) {
  reporter.reports.length = 0;
  const { home, env } = chatReadyHome();
  const app = launch({
    home,
    env: { ...env, VARNO_SERVICE_ORIGIN: mock.url },
    pageScript: chatScript(turns, shapes),
    program: programs.varno,
  });
  try {
    await pageReport('filled', small ? 120000 : 900000);
    await sleep(2000);
    const memory = treeMemory(app.child.pid);
    const timed = await pageReport('timed', small ? 120000 : 900000);
    // Long replies that are not all shown in time end the run; those shown keep their figures.
    if (shapes) {
      await pageReport('shapes done', shapeLimitMs).catch((error) => {
        if (error.message.startsWith('the page script failed')) throw error;
      });
    }
    const shapeTimes = reporter.reports.filter((r) => r.kind === 'shape');
    return { turns, memory, ...timed, shapeTimes };
  } finally {
    await stop(app);
    endSessions(home);
  }
}

const results = {};
for (const [desktop, { portal }] of Object.entries(desktops)) {
  const running = portal ? await startPortal(0) : null;
  results[desktop] = { varno: [], reference: [] };
  try {
    for (let i = 0; i < runs; i++) {
      for (const name of ['varno', 'reference']) results[desktop][name].push(await startOnce(name, desktop));
    }
  } finally {
    running?.stop();
  }
}

// Exec -> exit of a later launch that hands `link` to the running instance.
async function handOver(program, home, link) {
  const started = performance.now();
  const { code, stderr } = await launch({ home, args: [link], program }).exited;
  if (code !== 0) throw new Error(`${program} handed over with status ${code}: ${stderr}`);
  return performance.now() - started;
}

// The application's own later launch and a bare GApplication's, alternately, both handing a link
// to the same running application.
async function handOvers() {
  reporter.reports.length = 0;
  const { home, env } = chatReadyHome();
  const app = launch({ home, env: { ...env, VARNO_SERVICE_ORIGIN: mock.url }, pageScript: startScript, program: programs.varno });
  try {
    await pageReport('loaded', 60000);
    const times = { varno: [], handover: [] };
    for (let i = 0; i < samples; i++) {
      for (const name of ['varno', 'handover'])
        times[name].push(await handOver(programs[name], home, `varno://generate-article?query=hand-over%20${i}`));
    }
    return times;
  } finally {
    await stop(app);
    endSessions(home);
  }
}
const handOverTimes = await handOvers();
const chats = [];
for (const [i, turns] of chatTurns.entries()) chats.push(await chatOnce(turns, i === 0));

const figure = (name, value) => ({ name, value });
const medians = {};
console.log(`start-up and memory, ${runs} alternating runs each (medians):`);
for (const desktop of Object.keys(desktops)) {
  console.log(`  ${desktop}:`);
  medians[desktop] = {};
  for (const name of ['varno', 'reference']) {
    const runsOf = results[desktop][name];
    const ms = runsOf.map((r) => r.ms);
    const pss = runsOf.map((r) => r.loaded.pss);
    const parsedMs = median(runsOf.map((r) => r.parsedMs));
    const m = { ms: median(ms), parsedMs, rss: median(runsOf.map((r) => r.loaded.rss)), pss: median(pss) };
    medians[desktop][name] = m;
    console.log(
      `    ${name.padEnd(10)} exec -> ${name === 'varno' ? 'main app' : 'page script'} ${m.ms.toFixed(0)} ms ` +
        `(runs: ${ms.map((v) => v.toFixed(0)).join(', ')}; exec -> page parsed ${parsedMs.toFixed(0)} ms)   ` +
        `after load: RSS ${m.rss.toFixed(1)} MiB, ` +
        `PSS ${m.pss.toFixed(1)} MiB (PSS runs: ${pss.map((v) => v.toFixed(1)).join(', ')})`,
    );
  }
  const { varno, reference } = medians[desktop];
  console.log(
    `    varno / reference: page parsed ${(varno.parsedMs / reference.parsedMs).toFixed(2)}x, ` +
      `main app / page script ${(varno.ms / reference.ms).toFixed(2)}x`,
  );
  recordFigure({
    name: `start-up (${desktop}), exec -> page parsed`,
    value: varno.parsedMs,
    unit: 'ms',
    reference: figure('exec -> page parsed', reference.parsedMs),
    goal: { ratio: 1.05 },
  });
}
const quiet = results['bus, no portal'];
console.log(`  PSS by program (MiB), varno after load: ${programShares(quiet.varno[0].loaded)}`);
console.log(`                        reference after load: ${programShares(quiet.reference[0].loaded)}`);

const handOverMedians = Object.fromEntries(Object.entries(handOverTimes).map(([name, times]) => [name, median(times)]));
console.log(`a later launch handing a link over, exec -> exit, ${samples} alternating runs each (medians):`);
for (const [name, label] of [['varno', 'varno'], ['handover', 'bare GApplication']]) {
  console.log(`  ${label.padEnd(18)} ${handOverMedians[name].toFixed(1)} ms (runs: ${handOverTimes[name].map((v) => v.toFixed(0)).join(', ')})`);
}
console.log(`  varno / bare: ${(handOverMedians.varno / handOverMedians.handover).toFixed(2)}x`);
recordFigure({
  name: 'hand-over of a link, exec -> exit',
  value: handOverMedians.varno,
  unit: 'ms',
  reference: figure('bare GApplication', handOverMedians.handover),
  goal: { ratio: 1.5 },
});

console.log(`chat, by turns in the conversation (medians of ${samples} key presses, ${Math.min(samples, 5)} messages, 3 shows):`);
for (const chat of chats) {
  console.log(
    `  ${String(chat.turns).padStart(6)} turns: PSS ${chat.memory.pss.toFixed(1)} MiB, RSS ${chat.memory.rss.toFixed(1)} MiB; ` +
      `key press -> next frame ${chat.key.toFixed(1)} ms; message round trip ${chat.trip.toFixed(0)} ms; ` +
      `showing Chat again ${chat.show.toFixed(1)} ms`,
  );
  console.log(`         PSS by program (MiB): ${programShares(chat.memory)}`);
}
const shapeRun = chats[0];
console.log(`long replies of ${(replyBytes / 1024).toFixed(0)} KiB, shown -> next frame:`);
for (const shape of ['code with tables and headings', 'one long line', 'short lines']) {
  const timed = shapeRun.shapeTimes.find((t) => t.shape === shape);
  if (!timed) {
    console.log(`  ${shape.padEnd(30)} not shown within ${shapeLimitMs / 1000} s (the run was ended)`);
    continue;
  }
  const whole = timed.folded ? `, whole after its button ${timed.whole.toFixed(0)} ms` : ' (not folded)';
  console.log(`  ${shape.padEnd(30)} ${timed.shown.toFixed(0)} ms${whole}`);
  recordFigure({ name: `long reply (${shape}), shown`, value: timed.shown, unit: 'ms', goal: { value: 250 } });
  recordFigure({ name: `long reply (${shape}), shown whole`, value: timed.whole, unit: 'ms', goal: { value: 2000 } });
}
if (shapeRun.shapeTimes.length < 3) throw new Error('a long reply was not shown in time');

const fewest = chats[0];
for (const chat of chats) {
  recordFigure({
    name: `memory, PSS with ${chat.turns} turns`,
    value: chat.memory.pss,
    unit: 'MiB',
    reference: figure(`PSS with ${fewest.turns} turns`, fewest.memory.pss),
    goal: { ratio: 1.3 },
  });
  for (const [label, key] of [['key press -> next frame', 'key'], ['message round trip', 'trip']]) {
    recordFigure({
      name: `chat ${label}, ${chat.turns} turns`,
      value: chat[key],
      unit: 'ms',
      reference: figure(`${fewest.turns} turns`, fewest[key]),
      goal: { ratio: 1.2 },
    });
  }
  recordFigure({ name: `showing Chat again, ${chat.turns} turns`, value: chat.show, unit: 'ms', goal: { value: 100 } });
}

const { varno: app, reference: ref } = medians['bus, no portal'];
recordFigure({
  name: 'start-up, exec -> main app',
  value: app.ms,
  unit: 'ms',
  reference: figure('exec -> page', ref.ms),
  goal: { ratio: 1.15 },
});
// Where the application's extra time goes: before its page is parsed (host and WebKit
// start-up, the same work as the reference's), or after (its start-up calls to the host and
// the service).
recordFigure({
  name: 'start-up, exec -> page parsed',
  value: app.parsedMs,
  unit: 'ms',
  reference: figure('exec -> page parsed', ref.parsedMs),
});
recordFigure({ name: 'start-up, page parsed -> main app', value: app.ms - app.parsedMs, unit: 'ms' });
for (const [label, value, kind] of [
  ['PSS after load', app.pss, 'pss'],
  ['RSS after load', app.rss, 'rss'],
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
