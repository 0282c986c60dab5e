// The chosen website: the sidebar's list of the account's websites, the choice remembered across
// runs, and the chosen website's brand context shown in Settings. One per page, made by main.js.
import { byId, element, errorText, previewRows, textOf } from './dom.js';
import { invoke } from './host.js';
import { answerError } from './insights/read.js';
import { latestOnly } from './latest_only.js';
import { isUnreachable, lastSeen } from './service_status.js';

const LAST_WEBSITE_KEY = 'varno-last-website';

// The website's name as the page shows it: the first present of its company name, name and address;
// '' when it has none.
export function websiteLabel(website) {
  for (const field of ['companyName', 'name', 'url']) {
    if (website[field]) return String(website[field]);
  }
  return '';
}

// What a listing found, handed to every `run` given to onListed and answered by load:
//   { state: 'listed' | 'empty' } the service's list;
//   { state: 'unreachable', seenAt } the request never reached the service: the websites last
//     listed are shown instead, listed at seenAt (null: none were kept, none are shown);
//   { state: 'refused', error } the service's error answer, or another failure, as a sentence.
async function listWebsites() {
  try {
    const result = await invoke('list_websites');
    const error = answerError(result);
    if (error !== null) return { state: 'refused', error: 'Varno answered: ' + error, websites: [] };
    const websites = websitesOf(result);
    return { state: websites.length > 0 ? 'listed' : 'empty', websites };
  } catch (err) {
    const error = errorText(err);
    if (!isUnreachable(error)) return { state: 'refused', error: 'Could not load websites: ' + error, websites: [] };
    const kept = await lastSeen(invoke, 'list_websites');
    return { state: 'unreachable', seenAt: kept && kept.seenAt, websites: kept ? websitesOf(kept.answer) : [] };
  }
}

function websitesOf(answer) {
  return answer && Array.isArray(answer.data) ? answer.data.filter((w) => w && typeof w === 'object') : [];
}

// The website the next listing chooses (as the last choice of an earlier run would be).
function rememberWebsite(id) {
  try {
    localStorage.setItem(LAST_WEBSITE_KEY, id);
  } catch (_) {
    // Storage is a convenience; the choice still holds for this run.
  }
}

export function createWebsites() {
  let currentWebsiteId = null;
  let listedWebsites = []; // the websites of the last listing
  const changeListeners = [];
  const listingListeners = [];
  // A slower answer for a website that is no longer chosen must not overwrite the current one.
  const brandPreviews = latestOnly();

  function announceChoice(id) {
    const website = id === null ? null : listedWebsites.find((w) => textOf(w.id) === id) ?? { id };
    for (const run of changeListeners) run(website);
  }

  function switchTo(id) {
    if (!id) return;
    currentWebsiteId = id;
    rememberWebsite(id);
    announceChoice(id);
    loadBrandPreview();
  }

  async function loadBrandPreview() {
    const websiteId = currentWebsiteId;
    if (!websiteId) return;
    const stale = brandPreviews.begin();
    const preview = byId('brand-preview');
    let rows = null;
    let message;
    let failed = false;
    try {
      const result = await invoke('get_brand_context_from_api', { websiteId });
      const brand = result && result.data !== undefined && result.data !== null ? result.data : result;
      if (brand && brand.brandName) rows = brandRows(brand);
      else message = 'No brand context configured. Set it up in your Varno dashboard.';
    } catch (_) {
      message = 'Could not load brand context';
      failed = true;
    }
    if (stale()) return;
    if (rows) preview.replaceChildren(...previewRows(rows));
    else preview.replaceChildren(element('div', 'brand-preview-empty' + (failed ? ' error-text' : ''), message));
  }

  return {
    // `run(website)` is called with the chosen website's object (or null for none) on every change.
    onChanged(run) {
      changeListeners.push(run);
    },
    // `run(listing)` is called with what each listing found (listWebsites above).
    onListed(run) {
      listingListeners.push(run);
    },

    // Fills the sidebar's list and chooses a website in it; answers what the listing found.
    async load() {
      const select = byId('website-select');
      const { websites, ...listing } = await listWebsites();
      // A list that could not be loaded must not keep websites of an earlier sign-in.
      listedWebsites = websites;
      select.replaceChildren(new Option('Select website...', ''), ...websites.map((w) => new Option(websiteLabel(w), textOf(w.id))));
      for (const run of listingListeners) run(listing);
      if (websites.length === 0) return listing;
      const stored = localStorage.getItem(LAST_WEBSITE_KEY);
      const chosen = websites.find((w) => textOf(w.id) === stored) || websites[0];
      select.value = textOf(chosen.id);
      await switchTo(textOf(chosen.id));
      return listing;
    },

    chosenId() {
      return currentWebsiteId;
    },

    switchTo,

    // Chooses a listed website as if the user had picked it in the sidebar.
    select(websiteId) {
      const select = byId('website-select');
      const listed = Array.from(select.options).some((option) => option.value === websiteId);
      if (!listed || select.value === websiteId) return;
      select.value = websiteId;
      select.dispatchEvent(new Event('change'));
    },

    remember: rememberWebsite,

    forget() {
      currentWebsiteId = null;
      brandPreviews.drop();
      try {
        localStorage.removeItem(LAST_WEBSITE_KEY);
      } catch (_) {
        // Nothing stored to forget.
      }
      announceChoice(null);
    },

    loadBrandPreview,
  };
}

function joinedOrDash(values) {
  const texts = values.map(textOf).filter((t) => t !== '');
  return texts.length > 0 ? texts.join(', ') : '—';
}

function brandRows(brand) {
  const audiences = Array.isArray(brand.audiences)
    ? brand.audiences.map((a) => (a && typeof a === 'object' ? a.name : a))
    : [];
  const competitors = Array.isArray(brand.competitors) ? brand.competitors : [];
  return [
    ['Brand', textOf(brand.brandName)],
    ['Tone', textOf(brand.tone || brand.brandTone || '—')],
    ['Audiences', joinedOrDash(audiences)],
    ['Competitors', joinedOrDash(competitors)],
  ];
}
