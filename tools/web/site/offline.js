// Registers the service worker that keeps the site for offline play. A browser without service
// workers (or a page opened from a file) plays online only.
if ("serviceWorker" in navigator && window.isSecureContext) {
  window.addEventListener("load", () => {
    navigator.serviceWorker.register("sw.js").catch((error) => {
      console.warn("offline: the service worker could not be registered: " + error);
    });
  });
}
