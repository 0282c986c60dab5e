// The install step: both programs, the launcher declaring the varno:// handler, and icons.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { bin } from './app.mjs';

test('install puts both programs, the launcher and the icons in place', () => {
  const prefix = mkdtempSync(path.join(tmpdir(), 'varno-install-'));
  execFileSync('cmake', ['--install', path.dirname(path.dirname(bin)), '--prefix', prefix]);

  assert.ok(existsSync(path.join(prefix, 'bin/varno')));
  // What bin/varno execs in the first instance, at its path relative to bin/varno.
  assert.ok(existsSync(path.join(prefix, 'libexec/varno/varno-window')));
  const desktop = readFileSync(path.join(prefix, 'share/applications/com.varno.desktop.desktop'), 'utf8');
  assert.match(desktop, /^MimeType=x-scheme-handler\/varno;$/m);
  assert.match(desktop, /^Exec=varno %u$/m);
  execFileSync('desktop-file-validate', [path.join(prefix, 'share/applications/com.varno.desktop.desktop')]);
  for (const size of [32, 128, 256]) {
    const png = readFileSync(path.join(prefix, `share/icons/hicolor/${size}x${size}/apps/varno.png`));
    assert.equal(png.readUInt32BE(16), size, `width of the ${size} px icon`);
    assert.equal(png.readUInt32BE(20), size, `height of the ${size} px icon`);
  }
});
