// Start-up time and memory of the application against a minimal WebKitGTK window that
// loads the same page the same way, run alternately; then the bridge's round trip.
//   bench/window/run build/release
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { findWindow, launch, makeHome, sleep, startReporter, stop } from '../../tests/window/app.mjs';

const build = process.argv[2];
const programs = {
  varno: path.join(build, 'host/varno'),
  reference: path.join(build, 'bench/window/reference_window'),
};
const runs = Number(process.env.RUNS || 5);
const roundTrips = 10000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

// RSS of a process and all its descendants (the WebKit web and network processes).
function treeRssKiB(root) {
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
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    try {
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
    } catch {}
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

const reporter = await startReporter();
const loadedScript = `fetch(${JSON.stringify(reporter.url)}, { method: 'POST',
  body: JSON.stringify({ kind: 'loaded', at: performance.timeOrigin + performance.now() }) });`;

async function startOnce(name) {
  reporter.reports.length = 0;
  const home = makeHome();
  const started = performance.timeOrigin + performance.now();
  const app = launch({ home, pageScript: loadedScript, program: programs[name] });
  const loaded = await reporter.next('loaded', 60000);
  await findWindow(app.child.pid).catch(() => {});
  await sleep(2000);
  const rss = treeRssKiB(app.child.pid);
  await stop(app);
  return { name, ms: loaded.at - started, rssMiB: rss / 1024 };
}

const results = { varno: [], reference: [] };
for (let i = 0; i < runs; i++) {
  for (const name of ['varno', 'reference']) {
    results[name].push(await startOnce(name));
  }
}

console.log(`start-up and memory, ${runs} alternating runs each (medians):`);
for (const name of ['varno', 'reference']) {
  const ms = results[name].map((r) => r.ms);
  const rss = results[name].map((r) => r.rssMiB);
  console.log(
    `  ${name.padEnd(10)} exec -> page script ${median(ms).toFixed(0)} ms  (runs: ${ms.map((v) => v.toFixed(0)).join(', ')})` +
      `   RSS after load ${median(rss).toFixed(1)} MiB  (runs: ${rss.map((v) => v.toFixed(1)).join(', ')})`,
  );
}

// Bridge round trip: sequential get_app_version calls from the page. The page's clock
// is coarse (WebKit rounds it to the millisecond), so calls are timed in batches and
// each batch's mean stands for one round trip.
const batch = 50;
reporter.reports.length = 0;
const app = launch({
  home: makeHome(),
  program: programs.varno,
  pageScript: `(async () => {
    const times = [];
    for (let i = 0; i < ${roundTrips / batch}; i++) {
      const t0 = performance.now();
      for (let j = 0; j < ${batch}; j++) await window.__VARNO__.invoke('get_app_version', {});
      times.push(((performance.now() - t0) * 1000) / ${batch});
    }
    await fetch(${JSON.stringify(reporter.url)}, { method: 'POST', body: JSON.stringify({ kind: 'trips', times }) });
  })()`,
});
const trips = (await reporter.next('trips', 300000)).times.sort((a, b) => a - b);
await stop(app);
const mean = trips.reduce((a, b) => a + b, 0) / trips.length;
console.log(
  `bridge round trip, ${roundTrips} sequential get_app_version in batches of ${batch}: ` +
    `median ${percentile(trips, 50).toFixed(0)} µs, p99 ${percentile(trips, 99).toFixed(0)} µs, ` +
    `mean ${mean.toFixed(0)} µs`,
);
reporter.close();
