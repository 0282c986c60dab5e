// The project folders chat sessions ran in, most recent first, kept in local storage.

const RECENT_DIRS_KEY = 'varno-recent-dirs';
const RECENT_DIRS_LIMIT = 5;

// The stored folders, or null when the entry is there but is not a JSON array.
function readRecentDirs() {
  let raw = null;
  try {
    raw = localStorage.getItem(RECENT_DIRS_KEY);
  } catch (_) {
    return [];
  }
  if (raw === null) return [];
  try {
    const dirs = JSON.parse(raw);
    return Array.isArray(dirs) ? dirs.filter((dir) => typeof dir === 'string' && dir !== '') : null;
  } catch (_) {
    return null;
  }
}

export function recentDirs() {
  return readRecentDirs() || [];
}

function withRecentDir(dirs, dir) {
  return [dir, ...dirs.filter((d) => d !== dir)].slice(0, RECENT_DIRS_LIMIT);
}

// An entry that cannot be read is left as it is rather than replaced.
export function saveChatDir(dir) {
  const dirs = readRecentDirs();
  if (dirs === null) return;
  try {
    localStorage.setItem(RECENT_DIRS_KEY, JSON.stringify(withRecentDir(dirs, dir)));
  } catch (_) {
    // The folder is still used; only the memory of it is lost.
  }
}
