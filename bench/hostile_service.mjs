// Time to answer and peak memory of varno-bridge --stdio when the service answers one
// get_account_info with a hostile body: endless, dripping, nested too deep, or as large as
// the client allows. The bridge runs under `ulimit -v` (CAP_MIB, default 4096) and each case
// is given up after CASE_SECONDS (default 90), so a build without bounds cannot take the
// machine down. Usage: node bench/hostile_service.mjs BUILD_DIR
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

const largestArray = (bytes) => '[' + '0,'.repeat(Math.floor((bytes - 2) / 2) - 1) + '0]';
const cases = [
  { name: 'endless chunked body', rule: { endless: true } },
  { name: 'dripping 1 byte/s, 140 bytes', rule: { dripMs: 1000, body: '[' + ' '.repeat(138) + ']' } },
  { name: '100,000 levels of nesting', rule: { body: '['.repeat(100000) + ']'.repeat(100000) } },
  { name: 'NUL after the value', rule: { body: '{"a":1}\u0000{' } },
  { name: '63 MiB array of zeros (within the bound)', rule: { body: largestArray(63 * 1024 * 1024) } },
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

async function run({ name, rule }) {
  await fetch(`${url}/__mock/reset`, { method: 'POST' });
  await fetch(`${url}/__mock/script`, {
    method: 'POST',
    body: JSON.stringify({ path: '/api/v1/account', ...rule }),
  });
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
  bridge.stdin.write(JSON.stringify({ id: 1, cmd: 'get_account_info', args: {} }) + '\n');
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
  recordFigure({ name: `hostile service, ${name}: peak RSS`, value: peak, unit: 'MiB' });
  recordFigure({ name: `hostile service, ${name}: time to answer`, value: seconds, unit: 's' });
}

for (const c of cases) await run(c);
mock.kill();
