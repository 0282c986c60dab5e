// Starts tools/mock-service for a test and drives its control API.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { bridgeBinary } from './rig.mjs';

// VARNO_MOCK_SERVICE names the binary; otherwise the one built beside varno-bridge.
export function mockServiceBinary() {
  if (process.env.VARNO_MOCK_SERVICE) return process.env.VARNO_MOCK_SERVICE;
  const found = path.resolve(path.dirname(bridgeBinary()), '../mock-service/mock-service');
  if (!existsSync(found)) throw new Error(`mock-service not built (looked for ${found})`);
  return found;
}

// One run of the service on `port` (0: a free one); resolves once it serves.
async function runService(port, args) {
  const child = spawn(mockServiceBinary(), ['--port', String(port), ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const origin = await new Promise((resolve, reject) => {
    exited.then((code) => reject(new Error(`mock-service exited (${code}):\n${stderr}`)));
    createInterface({ input: child.stdout }).once('line', (line) => resolve(JSON.parse(line).url));
  });
  return {
    origin,
    async stop() {
      child.kill('SIGTERM');
      await exited;
    },
  };
}

// Adds rules (one object or an array) to the mock service at `origin`; the newest matching
// rule answers.
export async function scriptMock(origin, rules) {
  const response = await fetch(`${origin}/__mock/script`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(rules),
  });
  return response.json();
}

/**
 * Starts the mock service on a free loopback port. `args` are its command-line options,
 * e.g. ['--approve-after', '3'].
 */
export async function startMockService(args = []) {
  let run = await runService(0, args);
  const { origin } = run;
  let running = true;

  async function control(method, target, body) {
    const response = await fetch(origin + target, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return response.json();
  }

  async function stop() {
    if (!running) return;
    running = false;
    await run.stop();
  }

  return {
    origin,
    // One rule object or an array of them; the newest matching rule answers.
    script: (rules) => scriptMock(origin, rules),
    // Recorded requests, oldest first: {method, target, headers, body}.
    requests: () => control('GET', '/__mock/requests'),
    reset: () => control('POST', '/__mock/reset'),
    // Ends every stalled request by closing its connection.
    release: () => control('POST', '/__mock/release'),
    // The service goes away: its port refuses connections until start().
    stop,
    // The service comes back on the same port (and origin) with its demo data: rules and
    // recorded requests of the run before are gone.
    async start() {
      if (running) return;
      run = await runService(new URL(origin).port, args);
      running = true;
    },
    close: stop,
  };
}
