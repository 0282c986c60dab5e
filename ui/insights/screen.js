// The Insights screen: visibility, opportunities and articles of the website chosen in the
// sidebar. It loads when first shown and again whenever the choice changes while it is shown;
// every answer is checked against the load it belongs to, so a slow answer for an earlier choice
// never overwrites the current one.
import {
  answerError, articleListArgs, firstPageNote, readArticles, readOpportunities, readVisibility, visibilityIsEmpty,
} from './read.js';
import { fillArticles, fillOpportunities, showState, stateLine, visibilityView } from './view.js';
import { createArticleView } from './article.js';
import { shownArticles } from './article_order.js';

function websiteLabel(website) {
  return website.companyName || website.name || website.url || 'This website';
}

/**
 * deps: invoke(name, args), openLink(payload) (the page's deep-link handler), openUrl(url),
 * toast(text, isError), errorText(err), drafts (the store of drafts, drafts.js).
 */
export function createInsights(deps) {
  const byId = (id) => document.getElementById(id);
  let website = null; // { id, companyName, name, url } of the current choice
  let loadedFor; // the website id (or null) the screen was last loaded for; undefined before that
  // The latest request of each section; an answer to an earlier one is dropped, so a slow answer
  // for an earlier website (or status filter) never overwrites the current one.
  const latest = { visibility: 0, opportunities: 0, articles: 0 };
  let articles = []; // the list as the service last sent it
  let listStale = false; // an article changed while open: the list is shown again on the way back
  let listScroll = 0; // where the screen was scrolled when an article was opened

  const scroller = () => byId('screen-insights').closest('.main-content');

  const article = createArticleView({
    ...deps,
    websiteId: () => website && website.id,
    backToList,
    changed(fields) {
      articles = articles.map((a) => (a.id === fields.id ? { ...a, ...fields } : a));
      listStale = true;
    },
  });

  // Runs a section's command; resolves with [answer, error text], or null when the section was
  // asked again before this answer arrived.
  async function ask(section, name, args) {
    const request = ++latest[section];
    let answer;
    let failure = null;
    try {
      answer = await deps.invoke(name, args);
    } catch (err) {
      failure = deps.errorText(err);
    }
    if (request !== latest[section]) return null;
    return [answer, failure ?? answerError(answer)];
  }

  async function loadVisibility() {
    const box = byId('visibility-body');
    box.replaceChildren(stateLine('Loading...'));
    const args = { websiteId: website.id };
    if (website.companyName) args.companyName = website.companyName;
    const result = await ask('visibility', 'get_visibility_score', args);
    if (!result) return;
    const [answer, error] = result;
    if (error !== null) return box.replaceChildren(stateLine('Could not load visibility: ' + error, true));
    const visibility = readVisibility(answer);
    if (visibilityIsEmpty(visibility)) return box.replaceChildren(stateLine('No visibility data yet for this website'));
    box.replaceChildren(...visibilityView(visibility, websiteLabel(website)));
  }

  async function loadOpportunities() {
    const list = byId('opportunities-list');
    showState(list, 'Loading...');
    const result = await ask('opportunities', 'get_opportunities', { websiteId: website.id });
    if (!result) return;
    const [answer, error] = result;
    if (error !== null) return showState(list, 'Could not load opportunities: ' + error, true);
    fillOpportunities(list, readOpportunities(answer), writeArticle);
  }

  async function loadArticles() {
    const list = byId('articles-list');
    const note = byId('articles-note');
    showState(list, 'Loading...');
    note.textContent = '';
    const args = articleListArgs(website.id, byId('articles-status').value);
    const [result] = await Promise.all([ask('articles', 'list_articles', args), article.loadDraftKeys(website.id)]);
    if (!result) return;
    const [answer, error] = result;
    if (error !== null) return showState(list, 'Could not load articles: ' + error, true);
    articles = readArticles(answer);
    showArticles();
    note.textContent = firstPageNote(articles.length);
  }

  // The loaded articles as the search, sort and status fields choose them.
  function showArticles() {
    listStale = false;
    const query = byId('articles-search').value;
    const shown = shownArticles(articles, { query, sort: byId('articles-sort').value, status: byId('articles-status').value });
    const empty = articles.length > 0 && query.trim() !== '' ? `No article titles hold “${query.trim()}”` : 'No articles yet';
    fillArticles(byId('articles-list'), shown, openArticle, (id) => article.hasDraft(id), empty);
  }

  // Exactly what a generate-article link for this opportunity does.
  function writeArticle(opportunity) {
    const params = { websiteId: website.id };
    if (opportunity.text) params.query = opportunity.text;
    if (opportunity.id) params.opportunityId = opportunity.id;
    deps.openLink({ action: 'generate-article', params });
  }

  // The article takes the place of the screen's sections until "All articles" brings them back.
  function showSections(shown) {
    byId('insights-sections').classList.toggle('hidden', !shown);
    byId('article-view').classList.toggle('hidden', shown);
  }

  function openArticle(summary) {
    listScroll = scroller().scrollTop;
    showSections(false);
    scroller().scrollTop = 0;
    article.open(summary);
  }

  function backToList() {
    showSections(true);
    if (listStale) showArticles();
    scroller().scrollTop = listScroll;
  }

  function reload() {
    loadedFor = website && website.id;
    const none = !website;
    article.close();
    byId('insights-sections').classList.toggle('hidden', none);
    byId('insights-empty').classList.toggle('hidden', !none);
    if (none) return;
    loadVisibility();
    loadOpportunities();
    loadArticles();
  }

  // Loads every section again; an open article stays open and is loaded again too.
  function refresh() {
    if (!website || !article.isOpen()) return reload();
    loadVisibility();
    loadOpportunities();
    loadArticles();
    article.reload();
  }

  return {
    // The open article's operations, for the page's action table.
    article: article.actions,
    refresh,
    bind() {
      article.bind();
      byId('articles-status').addEventListener('change', () => {
        if (website) loadArticles();
      });
      byId('articles-sort').addEventListener('change', showArticles);
      byId('articles-search').addEventListener('input', showArticles);
    },
    // The screen was shown: load it unless it already shows the current website.
    show() {
      if (loadedFor !== (website && website.id)) reload();
    },
    // The sidebar's choice changed (null: no website); a hidden screen loads when next shown.
    setWebsite(next) {
      website = next && next.id ? next : null;
      if (byId('screen-insights').classList.contains('active')) reload();
    },
  };
}
