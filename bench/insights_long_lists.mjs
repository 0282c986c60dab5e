// Times long lists on the Insights screen in Chromium against the mock service: for 1,000, 10,000
// and 100,000 opportunities and as many articles, from a press of Refresh until each list shows
// its first screenful of rows, and until it holds every row, each to the next frame; and the JS
// heap a listed row takes.
// Usage: node bench/insights_long_lists.mjs   (needs a build and tests/e2e's npm packages
// installed; VARNO_BRIDGE names another varno-bridge, as for the browser tests)
import { startSession, waitForScreen } from '../tests/e2e/app_session.mjs';
import { median, recordFigure } from './figures.mjs';

const SIZES = [[1000, 5], [10000, 3], [100000, 1]]; // [items, runs]
const LISTS = { opportunities: 'opportunities-list', articles: 'articles-list' };

function answers(count) {
  return {
    opportunities: Array.from({ length: count }, (_, i) => ({
      id: `op${i}`, prompt: `how do warehouse robots compare, question ${i}`, score: i % 100, competitorsCited: ['Globex', 'Initech'],
    })),
    articles: Array.from({ length: count }, (_, i) => ({
      id: `a${i}`, title: `Article number ${i} about warehouse robots`, status: i % 2 ? 'draft' : 'published', updatedAt: '2025-05-30T10:00:00Z',
    })),
  };
}

// Presses Refresh and watches both lists (a MutationObserver each, so the times are the DOM's, not
// a polling interval's): { list: [first screenful ms, complete ms] }, each taken at the next frame
// after the list reached it. A screenful is as many rows as the list's part of the window holds.
function timeRefresh(page, count) {
  return page.evaluate(([lists, count]) => new Promise((resolve) => {
    const times = {};
    let pending = Object.keys(lists).length;
    const t0 = performance.now();
    for (const [name, id] of Object.entries(lists)) {
      const list = document.getElementById(id);
      let first = null;
      let rows = 0; // rows come in pieces, each added to the list whole
      const screenful = () => {
        const row = list.querySelector('.skill-item');
        if (!row) return Infinity;
        return Math.min(count, Math.ceil(window.innerHeight / row.getBoundingClientRect().height));
      };
      const observer = new MutationObserver((records) => {
        for (const record of records) {
          if (record.removedNodes.length > 0) rows = 0;
          for (const piece of record.addedNodes) rows += piece.childElementCount;
        }
        if (first === null && rows >= screenful()) {
          first = 0;
          requestAnimationFrame(() => { first = performance.now() - t0; });
        }
        if (rows < count || list.querySelector('.insights-state')) return;
        observer.disconnect();
        requestAnimationFrame(() => {
          times[name] = [first, performance.now() - t0];
          if (--pending === 0) resolve(times);
        });
      });
      observer.observe(list, { childList: true });
    }
    document.querySelector('[data-action="refreshInsights"]').click();
  }), [LISTS, count]);
}

// The renderer's JS heap in use after a full garbage collection, and its DOM nodes, read
// through the DevTools protocol.
async function heapAndNodes(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const metric = (name) => metrics.find((m) => m.name === name).value;
  return { heap: metric('JSHeapUsedSize'), nodes: metric('Nodes') };
}

const session = await startSession({ claude: true, apiKey: 'vrn_bench' });
try {
  const { page, mock } = session;
  await waitForScreen(page, 'app');
  await page.locator('.nav-item[data-screen="insights"]').click();
  await page.locator('#visibility-score').waitFor();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const before = await heapAndNodes(cdp);

  for (const [count, runs] of SIZES) {
    const data = answers(count);
    await mock.script([
      { method: 'GET', path: '/api/v1/websites/w1/opportunities', json: { data: data.opportunities } },
      { method: 'GET', path: '/api/v1/websites/w1/articles', json: { data: data.articles } },
    ]);
    const measured = [];
    for (let run = 0; run < runs; run++) measured.push(await timeRefresh(page, count));
    for (const name of Object.keys(LISTS)) {
      const first = median(measured.map((m) => m[name][0]));
      const complete = median(measured.map((m) => m[name][1]));
      console.log(`${count.toLocaleString('en')} ${name}: first screenful ${first.toFixed(0)} ms   complete ${complete.toFixed(0)} ms   (median of ${runs}, from Refresh through the service)`);
      recordFigure({ name: `Insights: ${count} ${name}, first screenful`, value: first, unit: 'ms' });
      recordFigure({ name: `Insights: ${count} ${name}, complete`, value: complete, unit: 'ms' });
    }
    // Both lists hold `count` rows now; against the screen as it first loaded (a few rows).
    const after = await heapAndNodes(cdp);
    const perRow = (after.heap - before.heap) / (2 * count);
    console.log(`${count.toLocaleString('en')} of each: JS heap ${(after.heap / 2 ** 20).toFixed(1)} MiB (${perRow.toFixed(0)} bytes a listed row more than at first), ${after.nodes} DOM nodes`);
    recordFigure({ name: `Insights: JS heap a listed row, ${count} of each`, value: perRow, unit: 'bytes' });
  }
} finally {
  await session.close();
}
