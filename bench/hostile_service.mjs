// Time to answer and peak memory of varno-bridge --stdio when the service answers one command
// with a hostile body: endless, dripping, nested too deep, or as large as the client allows
// and made of as many values as fit (64 MiB of `[{},{},…]` or `[0,0,…]`), for a list command
// (16 MiB bound) and for one with the default bound (64 MiB). The goal: no answer takes the
// bridge past 512 MiB. The bridge runs under `ulimit -v` (CAP_MIB, default 4096) and each case
// is given up after CASE_SECONDS (default 90), so a build without bounds cannot take the
// machine down. Usage: node bench/hostile_service.mjs BUILD_DIR (ONLY=TEXT runs the cases whose
// name contains TEXT)
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { recordFigure } from './figures.mjs';

const build = process.argv[2];
const capMiB = Number(process.env.CAP_MIB ?? 4096);
const caseSeconds = Number(process.env.CASE_SECONDS ?? 90);

const mockProgram = path.join(build, 'tools/mock-service/mock-service');
const mock = spawn(mockProgram, ['--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const { url } = JSON.parse(await new Promise((resolve) => createInterface({ input: mock.stdout }).once('line', resolve)));

const MiB = 1024 * 1024;
const peakGoalMiB = 512;

// An array of `item` as many times as fit in exactly `bytes` bytes (padded with spaces).
function filled(bytes, item) {
  const items = Math.floor((bytes - 1) / (item.length + 1));
  const text = '[' + `${item},`.repeat(items - 1) + item;
  return text + ' '.repeat(bytes - 1 - text.length) + ']';
}
// An array of `items` copies of `item`.
const listOf = (items, item) => '[' + `${item},`.repeat(items - 1) + item + ']';

const account = { cmd: 'get_account_info', args: {}, path: '/api/v1/account' };
const websites = { cmd: 'list_websites', args: {}, path: '/api/v1/websites' };
const article = { cmd: 'get_article', args: { websiteId: 'w1', articleId: 'a1' }, path: '/api/v1/websites/w1/articles/a1' };
const cases = [
  { name: 'endless chunked body', call: account, rule: { endless: true } },
  { name: 'dripping 1 byte/s, 140 bytes', call: account, rule: { dripMs: 1000, body: '[' + ' '.repeat(138) + ']' } },
  { name: '100,000 levels of nesting', call: account, rule: { body: '['.repeat(100000) + ']'.repeat(100000) } },
  { name: 'NUL after the value', call: account, rule: { body: '{"a":1}\u0000{' } },
  { name: 'list_websites, 64 MiB of [{},{},…] (past the 16 MiB bound)', call: websites, rule: { body: filled(64 * MiB, '{}') } },
  { name: 'list_websites, 16 MiB of [{},{},…] (past the value cap)', call: websites, rule: { body: filled(16 * MiB, '{}') } },
  { name: 'list_websites, 16 MiB of [0,0,…] (past the value cap)', call: websites, rule: { body: filled(16 * MiB, '0') } },
  { name: 'list_websites, 3,999,999 empty objects (at the value cap)', call: websites, rule: { body: listOf(3999999, '{}') } },
  { name: 'get_article, 64 MiB of [{},{},…] (past the value cap)', call: article, rule: { body: filled(64 * MiB, '{}') } },
  { name: 'get_article, 64 MiB of [0,0,…] (past the value cap)', call: article, rule: { body: filled(64 * MiB, '0') } },
  { name: 'get_article, a 64 MiB string (within every bound)', call: article, rule: { body: '"' + 'x'.repeat(64 * MiB - 2) + '"' } },
];

// Peak resident memory (VmHWM) of a live process in MiB, or null once it is gone.
function peakMiB(pid) {
  try {
    const kb = /VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1];
    return Number(kb) / 1024;
  } catch {
    return null;
  }
}

async function run({ name, call, rule }) {
  await fetch(`${url}/__mock/reset`, { method: 'POST' });
  const scripted = await fetch(`${url}/__mock/script`, {
    method: 'POST',
    body: JSON.stringify({ path: call.path, ...rule }),
  });
  if (!scripted.ok) throw new Error(`the mock service refused the case ${name}: ${scripted.status}`);
  const home = mkdtempSync(path.join(tmpdir(), 'varno-bench-'));
  mkdirSync(path.join(home, '.varno'));
  writeFileSync(path.join(home, '.varno/config'), 'api_key = "vrn_bench_key"\n');
  const bridgeProgram = path.join(build, 'tools/varno-bridge/varno-bridge');
  const bridge = spawn('sh', ['-c', `ulimit -v ${capMiB * 1024} && exec "$0" --stdio`, bridgeProgram], {
    env: { ...process.env, HOME: home, VARNO_SERVICE_ORIGIN: url },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  let peak = 0;
  const sampler = setInterval(() => (peak = Math.max(peak, peakMiB(bridge.pid) ?? 0)), 100);
  const t0 = performance.now();
  bridge.stdin.write(JSON.stringify({ id: 1, cmd: call.cmd, args: call.args }) + '\n');
  const outcome = await new Promise((resolve) => {
    const timer = setTimeout(() => resolve({ text: `no answer after ${caseSeconds} s` }), caseSeconds * 1000);
    createInterface({ input: bridge.stdout }).once('line', (line) => {
      clearTimeout(timer);
      const answer = JSON.parse(line);
      resolve({ text: answer.err ?? `ok: ${JSON.stringify(answer.ok).slice(0, 40)}` });
    });
    bridge.once('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ text: `bridge ended (${signal ?? `exit ${code}`}) without an answer` });
    });
  });
  const seconds = (performance.now() - t0) / 1000;
  peak = Math.max(peak, peakMiB(bridge.pid) ?? 0);
  clearInterval(sampler);
  bridge.kill('SIGKILL');
  await new Promise((resolve) => (bridge.exitCode !== null || bridge.signalCode !== null ? resolve() : bridge.once('exit', resolve)));
  rmSync(home, { recursive: true, force: true });
  console.log(`${name}: ${seconds.toFixed(2)} s, peak RSS ${peak.toFixed(0)} MiB, answer: ${outcome.text.replace(url, 'ORIGIN')}`);
  recordFigure({ name: `hostile service, ${name}: peak RSS`, value: peak, unit: 'MiB', goal: { value: peakGoalMiB } });
  recordFigure({ name: `hostile service, ${name}: time to answer`, value: seconds, unit: 's' });
}

for (const c of cases.filter(({ name }) => name.includes(process.env.ONLY ?? ''))) await run(c);
mock.kill();
