// The service's answers the Insights tests check the screen against, scripted into each
// test's own mock service, so that what a test asserts is what it scripted: never the demo
// data's current text, and never what an earlier test changed.

export const A1 = '# How to choose a warehouse robot\n\nStart with the aisle width.\n\n## What to measure\n\n'
  + '- Aisle width and turning space\n- Peak orders per hour\n- Shelf height\n\n'
  + 'A robot that cannot turn in your aisles is **no robot at all**.';
export const A3 = '# Café logistics\n\nNaïve routing wastes 30 % of a shift — smart fleets 🤖 fix that.';
const A4 = '# The true cost of warehouse automation\n\nCount every cost before you buy.\n\n'
  + '1. The robots\n2. The changes to the building\n   - charging points\n   - wider aisles\n3. Training\n\n'
  + '| Item | Cost | Paid |\n|---|---:|---|\n| Robots | $$$ | once |\n| Training | $ | every year |\n\n'
  + 'The yearly cost, in Python:\n\n    def yearly_cost(robots, staff):\n        if robots != 0:\n'
  + '            return robots * 1200 + staff * 300\n\n        return staff * 300';

const WEBSITES = [
  { id: 'w1', companyName: 'Acme', name: 'Acme Robotics', url: 'https://acme.example' },
  { id: 'w2', name: 'Globex Blog', url: 'https://globex.example' },
];

const LEADERBOARD = {
  data: [
    { company: 'Globex', mentions: 40, rank: 1 },
    { company: 'Acme', mentions: 25, rank: 2 },
    { company: 'Initech', mentions: 20, rank: 3 },
    { company: 'Umbrella', mentions: 10, rank: 4 },
    { company: 'Hooli', mentions: 5, rank: 5 },
  ],
  meta: { totalMentions: 100, lastDays: 30 },
};

// Each names its text by another member, as the service's kinds of opportunity do.
const OPPORTUNITIES = [
  { id: 'op1', prompt: 'best warehouse robots for small teams', score: 87, competitorsCited: ['Globex'] },
  { id: 'op2', prompt: 'how much does warehouse automation cost', score: 64, competitorsCited: ['Globex', 'Initech'] },
  { id: 'op3', title: 'Is a "lights-out" warehouse realistic in 2025?', score: 41 },
  { id: 'op4', topic: 'robot safety standards', score: 22, competitorsCited: [] },
];

const ARTICLES = [
  { id: 'a1', title: 'How to choose a warehouse robot', status: 'draft', content: A1,
    publishedUrl: null, updatedAt: '2025-05-30T10:00:00Z' },
  { id: 'a2', title: 'Robots versus conveyors', status: 'published', content: '# Robots versus conveyors\n\nBoth move boxes.',
    publishedUrl: 'https://acme.example/blog/robots-versus-conveyors', updatedAt: '2025-04-11T08:00:00Z' },
  { id: 'a3', title: 'Café logistics: naïve routing vs. smart fleets', status: 'draft', content: A3,
    publishedUrl: null, updatedAt: '2025-05-28T16:20:00Z' },
  { id: 'a4', title: 'The true cost of warehouse automation', status: 'published', content: A4,
    publishedUrl: 'https://acme.example/blog/true-cost', updatedAt: '2025-03-02T09:15:00Z' },
  { id: 'a5', title: 'Five signs you have outgrown manual picking', status: 'draft',
    content: '# Five signs you have outgrown manual picking\n\n1. Orders wait overnight.\n2. Errors climb in peak season.',
    publishedUrl: null, updatedAt: '2025-05-21T11:00:00Z' },
];

const COMMENTS_A1 = [
  { id: 'c1', selectedText: 'warehouse robot', startOffset: 18, endOffset: 33, comment: 'Name a model here.', resolved: false },
  { id: 'c2', selectedText: 'aisle width', startOffset: 50, endOffset: 61, comment: 'Give the usual range in metres.', resolved: true },
];

const W1 = '/api/v1/websites/w1';
const get = (path, json) => ({ method: 'GET', path, json });
const listed = (articles) => ({ data: articles.map(({ content, ...rest }) => rest) });

// The websites (as a list that stays the same: where a test adds one, the service's own list
// answers).
export function websiteRules() {
  return [get('/api/v1/websites', { data: WEBSITES })];
}

// w1's visibility and opportunities.
export function screenRules() {
  return [
    get(`${W1}/prompts/leaderboard`, LEADERBOARD),
    get(`${W1}/opportunities`, { data: OPPORTUNITIES }),
  ];
}

// w1's articles, unfiltered and by status (each list request answered as a whole target).
export function articleListRules() {
  const page = `${W1}/articles?pageSize=20`;
  return [
    get(page, listed(ARTICLES)),
    ...['draft', 'published'].map((status) =>
      get(`${page}&status=${status}`, listed(ARTICLES.filter((a) => a.status === status)))),
  ];
}

// The articles named by id, whole.
export function articleRules(ids) {
  return ids.map((id) => get(`${W1}/articles/${id}`, { data: ARTICLES.find((a) => a.id === id) }));
}

// The comments of the articles named by id: a1's an open and a resolved one, the others none.
export function commentRules(ids) {
  return ids.map((id) => get(`${W1}/articles/${id}/comments`, { data: id === 'a1' ? COMMENTS_A1 : [] }));
}

// A website the service knows nothing about yet.
export function emptyWebsiteRules(id) {
  const site = `/api/v1/websites/${id}`;
  return [
    get(`${site}/prompts/leaderboard`, { data: [], meta: { totalMentions: 0, lastDays: 30 } }),
    get(`${site}/opportunities`, { data: [] }),
    get(`${site}/articles`, { data: [] }),
  ];
}
