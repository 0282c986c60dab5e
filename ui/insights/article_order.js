// Which articles the list shows, and in which order: those of the chosen status whose title holds
// the search text (ignoring case and accents), newest first or by title. Articles without a date
// or a title come last, in the order the service sent them.

// Made on first use, so that loading this module reads no locale.
let titleOrder = null;

// Text folded for search: no case, no accents ("Café" is found by "cafe").
function folded(text) {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase();
}

function time(article) {
  const value = article.updatedAt === null ? NaN : Date.parse(article.updatedAt);
  return Number.isNaN(value) ? null : value;
}

// Absent values (null) after present ones; present ones by `compare`.
function absentLast(a, b, compare) {
  if (a === null || b === null) return (a === null) - (b === null);
  return compare(a, b);
}

// Each order's sort key of an article (null when absent) and how two present keys compare.
const ORDERS = {
  newest: { key: time, compare: (x, y) => y - x },
  title: {
    key: (article) => article.title,
    compare: (x, y) => {
      titleOrder ??= new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
      return titleOrder.compare(x, y);
    },
  },
};

/** articles: as readArticles gives them; query: search text; sort: 'newest' or 'title'; status: '' for all. */
export function shownArticles(articles, { query = '', sort = 'newest', status = '' } = {}) {
  const wanted = folded(query.trim());
  const { key, compare } = ORDERS[sort] ?? ORDERS.newest;
  // Keys are taken once per article, not once per comparison: lists can be long.
  return articles
    .filter((a) => (status === '' || a.status === status) && (wanted === '' || folded(a.title ?? '').includes(wanted)))
    .map((a) => [key(a), a])
    .sort(([x], [y]) => absentLast(x, y, compare))
    .map(([, a]) => a);
}
