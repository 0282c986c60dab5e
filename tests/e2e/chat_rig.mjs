// A rig whose host is ready to chat: a signed-in HOME, the mock service for the website list,
// the companion stand-in installed as ~/.varno/bin/varno, a `claude` stub that answers every
// message with a table and a code block, and a terminal stub that runs the session line the way
// a terminal window would (in its own process group, ended by close()).
import { spawn } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, readlinkSync, realpathSync } from 'node:fs';
import { mkdir, readFile, symlink, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { bridgeBinary, startRig } from './rig.mjs';

export const CLAUDE_REPLY = [
  '## Visibility for **Acme**',
  '',
  '| Engine | Citations | Change |',
  '|---|---:|---|',
  '| Alpha | 5 | +2 |',
  '| Beta | 4 | -1 |',
  '',
  '```json',
  '{ "query": "best crm", "score": 0.82 }',
  '```',
  '- Update the `pricing` page',
  '- See [the report](https://example.com/report)',
].join('\n');

function toolPath(name) {
  const build = path.resolve(path.dirname(bridgeBinary()), '../..');
  const tool = path.join(build, 'tools', name, name === 'companion' ? 'varno-companion' : name);
  if (!existsSync(tool)) throw new Error(`${tool} not built`);
  return tool;
}

async function startMockService() {
  const child = spawn(toolPath('mock-service'), ['--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const line = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error(`mock-service exited (${code})`)));
  });
  return { url: JSON.parse(line).url, close: () => child.kill() };
}

async function freePort() {
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// The companion stand-in as ~/.varno/bin/varno in `home`.
export async function installCompanion(home) {
  await mkdir(path.join(home, '.varno/bin'), { recursive: true });
  await symlink(toolPath('companion'), path.join(home, '.varno/bin/varno'));
}

// `options` go to startRig; its `stubs` are added to (or replace) the two above. The page is
// served on a port known beforehand, so that the companion, which serves the application's
// own page only, can be told to serve this page's origin too. `companion: false` leaves the
// companion stand-in out (installCompanion puts it in later).
export async function startChatRig({ stubs = {}, env = {}, port, companion = true, ...options } = {}) {
  const mock = await startMockService();
  const pagePort = port ?? (await freePort());
  const rig = await startRig({
    serviceOrigin: mock.url,
    open: false,
    port: pagePort,
    env: { VARNO_COMPANION_ALLOW_ORIGIN: `http://127.0.0.1:${pagePort}`, ...env },
    stubs: {
      // While $HOME/hold-reply exists the reply waits, so a test can see the typing indicator.
      claude: `while [ -e "$HOME/hold-reply" ]; do sleep 0.05; done\ncat <<'REPLY'\n${CLAUDE_REPLY}\nREPLY`,
      'x-terminal-emulator': 'echo $$ >> "$HOME/terminal-groups"\nshift\nexec "$@" </dev/null >>"$HOME/terminal.log" 2>&1',
      ...stubs,
    },
    ...options,
  });
  await mkdir(path.join(rig.home, '.varno'), { recursive: true });
  await writeFile(path.join(rig.home, '.varno/config'), 'api_key = "vrn_test_key"\n');
  if (companion) await installCompanion(rig.home);

  const groups = async () => {
    const text = await readFile(path.join(rig.home, 'terminal-groups'), 'utf8').catch(() => '');
    return text.split('\n').filter(Boolean).map(Number);
  };
  return {
    rig,
    page: rig.page,
    mockUrl: mock.url,
    // Sessions the host started, one terminal window each.
    sessionsStarted: async () => (await rig.calls('x-terminal-emulator')).length,
    async close() {
      const started = await groups();
      await rig.close();
      for (const group of started) {
        try {
          process.kill(-group, 'SIGTERM');
        } catch {
          // Already gone.
        }
      }
      mock.close();
    },
  };
}

// Keeps the page's chat session (main.js exports it) as window.__session, for checks of its state.
// What the page says through its polite live region from now on, in order: read with
// announcements(page).
export async function recordAnnouncements(page) {
  await page.evaluate(() => {
    window.__announced = [];
    const region = document.getElementById('announce-polite');
    new MutationObserver(() => window.__announced.push(region.textContent)).observe(region, { childList: true });
  });
}

export function announcements(page) {
  return page.evaluate(() => window.__announced);
}

export function holdChatSession(page) {
  return page.evaluate(async () => {
    window.__session = (await import('./main.js')).session;
  });
}

// Companion processes running with this HOME (the stand-in is installed as ~/.varno/bin/varno).
export function companionPids(home) {
  const companion = realpathSync(path.join(home, '.varno/bin/varno'));
  return readdirSync('/proc')
    .filter((entry) => /^\d+$/.test(entry))
    .filter((pid) => {
      try {
        return (
          readlinkSync(`/proc/${pid}/exe`) === companion &&
          readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)
        );
      } catch {
        return false; // Gone, or not ours to read.
      }
    })
    .map(Number);
}
