// The service taken away while the application runs and brought back: Insights keeps its data
// under the status line, and once the service answers again the screens reload by themselves.
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { launch, makeHome, pageHelpers, startMockService, startReporter, stop } from './app.mjs';

// Reports 'loaded' with what Insights shows; then presses Refresh until the status line says the
// service is out of reach ('offline'), and reports again once the line is gone ('back').
const offlineScript = (reportUrl) => `(async () => {${pageHelpers(reportUrl)}
  const statusLine = () => {
    const line = document.getElementById('service-status');
    return line.classList.contains('hidden') ? null : document.getElementById('service-status-text').textContent;
  };
  const shown = () => ({
    score: document.getElementById('visibility-score')?.textContent ?? null,
    opportunities: document.querySelectorAll('#opportunities-list .opportunity-item').length,
    articles: document.querySelectorAll('#articles-list .article-item').length,
    errors: document.querySelectorAll('#screen-insights .error-text').length,
  });
  try {
    const nav = await until(() => !document.getElementById('app').classList.contains('hidden')
      && document.querySelector('.nav-item[data-screen="insights"]'));
    nav.click();
    await until(() => document.querySelector('#articles-list .article-item') && document.getElementById('visibility-score'));
    await report({ kind: 'loaded', shown: shown() });
    const refresh = document.querySelector('[data-action="refreshInsights"]');
    const status = await until(() => statusLine() || (refresh.click(), null), 1000);
    await until(() => !document.getElementById('insights-articles-error').classList.contains('hidden'));
    await report({ kind: 'offline', status, shown: shown() });
    await until(() => statusLine() === null);
    await until(() => document.getElementById('insights-articles-error').classList.contains('hidden'));
    await report({ kind: 'back', shown: shown() });
  } catch (e) {
    await report({ kind: 'failed', why: String(e) });
  }
})();`;

test('the service stopped and started again while the window shows Insights', { timeout: 120000 }, async (t) => {
  const service = await startMockService(t);
  const home = makeHome();
  mkdirSync(path.join(home, '.varno'));
  writeFileSync(path.join(home, '.varno', 'config'), 'api_key = "window-test-key"\n');
  // The setup check finds Claude Code here.
  mkdirSync(path.join(home, '.local/bin'), { recursive: true });
  writeFileSync(path.join(home, '.local/bin/claude'), '#!/bin/sh\nexit 1\n');
  chmodSync(path.join(home, '.local/bin/claude'), 0o755);
  const reporter = await startReporter();
  t.after(() => reporter.close());
  const app = launch({ home, pageScript: offlineScript(reporter.url), env: { VARNO_SERVICE_ORIGIN: service.url } });
  t.after(() => stop(app));

  const loaded = await reporter.next('loaded');
  assert.deepEqual(loaded.shown, { score: '25%', opportunities: 4, articles: 5, errors: 0 });
  await service.stop();
  const offline = await reporter.next('offline');
  assert.match(offline.status, /^Can't reach Varno\. Showing what was loaded at \d\d:\d\d\.$/);
  assert.deepEqual(offline.shown, loaded.shown, 'the data stays on screen');

  await service.start();
  const back = await reporter.next('back', 60000);
  assert.deepEqual(back.shown, loaded.shown);
  const requests = await service.control('GET', '/__mock/requests');
  assert.ok(requests.some((r) => r.target.startsWith('/api/v1/websites/w1/articles')), 'Insights loaded again by itself');
  assert.equal(reporter.reports.find((r) => r.kind === 'failed'), undefined);
});
