// The page kept for use without a network, by its service worker
// (service-worker.js), where the browser has them: on https, or on
// 127.0.0.1 and localhost. Elsewhere the page runs from the network as it
// always has, without a word. A new build, once its worker has it whole,
// is offered with a tap; untapped, the browser starts it the next time the
// page is opened, once no tab holds the old one.
const workers = navigator.serviceWorker;

let takingOver = false;

export function keepOffline(button) {
  if (!workers || !window.isSecureContext)
    return;
  workers.addEventListener('controllerchange', () => { if (takingOver) location.reload(); });
  const offer = (registration) => {
    if (!registration.waiting || !workers.controller)  // the first build needs no word
      return;
    button.hidden = false;
    button.onclick = () => {
      button.disabled = true;
      takingOver = true;
      registration.waiting?.postMessage('take over');
    };
  };
  workers.register('service-worker.js', { updateViaCache: 'none' }).then((registration) => {
    offer(registration);
    registration.addEventListener('updatefound', () => {
      const installing = registration.installing;
      installing?.addEventListener('statechange', () => { if (installing.state === 'installed') offer(registration); });
    });
  }).catch(() => {});  // no storage for it (private mode, say): the network serves the page
}
