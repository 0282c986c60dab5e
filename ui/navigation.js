// Moving between the content screens behind the sidebar: what runs on every move, and what runs
// each time the sidebar shows a screen (both filled in by main.js). One per page, made by main.js.
import { byId } from './dom.js';

export function createNavigation() {
  const shownHooks = new Map(); // content screen name -> what runs each time it is shown
  const moveListeners = []; // what runs on every move, with the screen's name

  // `quietly`: without what the screen runs each time it is shown.
  function navigate(screen, { quietly = false } = {}) {
    const target = byId('screen-' + screen);
    // The content area scrolls as one; another screen starts at its top.
    if (!target.classList.contains('active')) document.querySelector('.main-content').scrollTop = 0;
    for (const el of document.querySelectorAll('.content-screen, .nav-item')) el.classList.remove('active');
    target.classList.add('active');
    for (const el of document.querySelectorAll('.nav-item')) el.removeAttribute('aria-current');
    const item = document.querySelector('.nav-item[data-screen="' + screen + '"]');
    if (item) {
      item.classList.add('active');
      item.setAttribute('aria-current', 'page');
    }
    for (const run of moveListeners) run(screen);
    const shown = shownHooks.get(screen);
    if (shown && !quietly) shown();
  }

  return {
    navigate,
    onScreenShown(screen, run) {
      shownHooks.set(screen, run);
    },
    onNavigate(run) {
      moveListeners.push(run);
    },
  };
}
