// Times the Insights screen in Chromium against the mock service: a switch of the sidebar's
// website until every section of the screen is filled, and the screen's rendering of 1,000
// opportunities and 1,000 articles fed to its views directly (the service sends at most 20
// articles; 1,000 shows how the views scale).
// Usage: node bench/insights_browser.mjs   (needs a build and tests/e2e's npm packages installed;
// VARNO_BRIDGE names another varno-bridge, as for the browser tests)
import { startSession, waitForScreen } from '../tests/e2e/app_session.mjs';
import { median, percentile, recordFigure } from './figures.mjs';

const SWITCHES = 20;
const RENDER_RUNS = 10;
const ITEMS = 1000;

const p95 = (values) => percentile([...values].sort((a, b) => a - b), 95);

// From the change event of the website list until no section of the screen says "Loading..."
// any more (watched by a MutationObserver, so the time is the DOM's, not a polling interval's),
// then to the next frame.
function timeSwitch(page, websiteId) {
  return page.evaluate((id) => new Promise((resolve) => {
    const screen = document.getElementById('screen-insights');
    const loading = () => [...screen.querySelectorAll('.insights-state')].some((s) => s.textContent === 'Loading...');
    const select = document.getElementById('website-select');
    const t0 = performance.now();
    const observer = new MutationObserver(() => {
      if (loading()) return;
      observer.disconnect();
      const filled = performance.now() - t0;
      requestAnimationFrame(() => resolve([filled, performance.now() - t0]));
    });
    observer.observe(screen, { childList: true, subtree: true, characterData: true });
    select.value = id;
    select.dispatchEvent(new Event('change'));
  }), websiteId);
}

// Reads a generated answer of ITEMS entries and places the view's rows in the screen's list, then
// forces layout; [read and build ms, place and layout ms] of each run.
function timeRender(page, kind) {
  return page.evaluate(async ([kind, items, runs]) => {
    const read = await import('./insights/read.js');
    const view = await import('./insights/view.js');
    const answer = {
      data: Array.from({ length: items }, (_, i) => (kind === 'opportunities'
        ? { id: `op${i}`, prompt: `how do warehouse robots compare, question ${i}`, score: i % 100, competitorsCited: ['Globex', 'Initech'] }
        : { id: `a${i}`, title: `Article number ${i} about warehouse robots`, status: i % 2 ? 'draft' : 'published', updatedAt: '2025-05-30T10:00:00Z' })),
    };
    const list = document.getElementById(kind === 'opportunities' ? 'opportunities-list' : 'articles-list');
    const times = [];
    for (let r = 0; r < runs; r++) {
      list.replaceChildren();
      void document.body.offsetHeight;
      const t0 = performance.now();
      const rows = kind === 'opportunities'
        ? view.opportunityItems(read.readOpportunities(answer), () => {})
        : view.articleItems(read.readArticles(answer), () => {}, () => false);
      const t1 = performance.now();
      list.replaceChildren(...rows);
      void document.body.offsetHeight;
      times.push([t1 - t0, performance.now() - t1]);
    }
    return times;
  }, [kind, ITEMS, RENDER_RUNS]);
}

const session = await startSession({ claude: true, apiKey: 'vrn_bench' });
try {
  const { page } = session;
  await waitForScreen(page, 'app');
  await page.locator('.nav-item[data-screen="insights"]').click();
  await page.locator('#visibility-score').waitFor();

  const filled = [];
  const painted = [];
  for (let i = 0; i < SWITCHES; i++) {
    await timeSwitch(page, 'w2');
    const [dom, frame] = await timeSwitch(page, 'w1');
    filled.push(dom);
    painted.push(frame);
  }
  console.log(`website switch -> Insights filled (w2 -> w1: 3 service calls, 4 competitors, 4 opportunities, 5 articles), ${SWITCHES} switches`);
  console.log(`  filled      median ${median(filled).toFixed(1)} ms   p95 ${p95(filled).toFixed(1)} ms`);
  console.log(`  next frame  median ${median(painted).toFixed(1)} ms   p95 ${p95(painted).toFixed(1)} ms`);
  recordFigure({ name: 'Insights: website switch to filled screen (median)', value: median(filled), unit: 'ms' });

  for (const kind of ['opportunities', 'articles']) {
    const runs = await timeRender(page, kind);
    const build = median(runs.map((r) => r[0]));
    const place = median(runs.map((r) => r[1]));
    console.log(`${ITEMS} ${kind}: read and build ${build.toFixed(1)} ms   place and layout ${place.toFixed(1)} ms   (median of ${RENDER_RUNS})`);
    recordFigure({ name: `Insights: render ${ITEMS} ${kind}`, value: build + place, unit: 'ms' });
  }
} finally {
  await session.close();
}
