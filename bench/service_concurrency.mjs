// 100 service commands in flight at once through varno-bridge --stdio against the mock
// service, each answered after a 50 ms delay: the time until all have answered, against the
// time one takes alone. Usage: node bench/service_concurrency.mjs BUILD_DIR
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { recordFigure } from './figures.mjs';

const build = process.argv[2];
const calls = 100;
const delayMs = 50;

function start(program, args, env = {}) {
  const child = spawn(program, args, { env: { ...process.env, ...env }, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  return { child, lines };
}

const mock = start(path.join(build, 'tools/mock-service/mock-service'), ['--port', '0']);
const { url } = JSON.parse(await new Promise((resolve) => mock.lines.once('line', resolve)));
await fetch(`${url}/__mock/script`, {
  method: 'POST',
  body: JSON.stringify({ method: 'GET', path: '/api/v1/websites', json: { data: [] }, delayMs }),
});

const home = mkdtempSync(path.join(tmpdir(), 'varno-bench-'));
mkdirSync(path.join(home, '.varno'));
writeFileSync(path.join(home, '.varno/config'), 'api_key = "vrn_bench_key"\n');
const bridge = start(path.join(build, 'tools/varno-bridge/varno-bridge'), ['--stdio'], {
  HOME: home,
  VARNO_SERVICE_ORIGIN: url,
});
const answers = new Map();
const waiting = new Map();
bridge.lines.on('line', (line) => {
  const answer = JSON.parse(line);
  answers.set(answer.id, answer);
  waiting.get(answer.id)?.();
});
const answered = (id) => new Promise((resolve) => (answers.has(id) ? resolve() : waiting.set(id, resolve)));

async function round(ids) {
  const t0 = performance.now();
  bridge.child.stdin.write(ids.map((id) => JSON.stringify({ id, cmd: 'list_websites', args: {} }) + '\n').join(''));
  await Promise.all(ids.map(answered));
  return performance.now() - t0;
}

await round(['warm-up']);
if (answers.get('warm-up').err !== undefined) {
  console.log(`left: list_websites answers ${JSON.stringify(answers.get('warm-up').err)}`);
} else {
  const alone = await round(['alone']);
  const all = await round(Array.from({ length: calls }, (_, i) => `call-${i}`));
  const failed = [...answers.values()].filter((a) => a.err !== undefined).length;
  console.log(`list_websites against a ${delayMs} ms mock: one alone ${alone.toFixed(0)} ms, ` +
    `${calls} at once ${all.toFixed(0)} ms until the last answer (${failed} failed)`);
  recordFigure({
    name: `${calls} concurrent list_websites (${delayMs} ms each)`,
    value: all,
    unit: 'ms',
    reference: { name: 'one alone', value: alone },
  });
}
bridge.child.stdin.end();
await new Promise((resolve) => bridge.child.once('exit', resolve));
mock.child.kill();
rmSync(home, { recursive: true, force: true });
