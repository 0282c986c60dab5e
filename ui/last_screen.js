// The screen the page shows, kept in local storage on each move, so that a page reloaded after
// its renderer died (the host loads it with ?restored=1) returns to where the user was.
const LAST_SCREEN_KEY = 'varno-last-screen';

export function rememberScreen(screen, websiteId) {
  try {
    localStorage.setItem(LAST_SCREEN_KEY, JSON.stringify({ screen, websiteId: websiteId ?? null }));
  } catch (_) {
    // Storage is a convenience: a reload then starts on the first screen.
  }
}

// {screen, websiteId} to return to when the page's address `search` marks it as restored,
// else null. Only names the page knows are returned.
export function screenToRestore(search, knownScreens) {
  if (new URLSearchParams(search).get('restored') !== '1') return null;
  let saved = null;
  try {
    saved = JSON.parse(localStorage.getItem(LAST_SCREEN_KEY));
  } catch (_) {
    return null;
  }
  if (!saved || typeof saved !== 'object' || !knownScreens.includes(saved.screen)) return null;
  return { screen: saved.screen, websiteId: typeof saved.websiteId === 'string' ? saved.websiteId : null };
}
