// The host as the page reaches it: the bridge object the host installs before the page's own
// scripts (window.__VARNO__), its commands, and the service's origin.

export function bridge() {
  return window.__VARNO__;
}

export function invoke(name, args) {
  return bridge().invoke(name, args);
}

export function serviceOrigin() {
  return bridge().serviceOrigin;
}

export function serviceHost() {
  try {
    return new URL(serviceOrigin()).host;
  } catch (_) {
    return serviceOrigin();
  }
}

export function openUrl(url) {
  invoke('open_url', { url }).catch(() => {});
}

export function openServicePath(path) {
  openUrl(serviceOrigin() + path);
}
