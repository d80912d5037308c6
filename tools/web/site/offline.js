// Registers the service worker that keeps the site for offline play. A browser without service
// workers (or a page opened from a file) plays online only.
if ("serviceWorker" in navigator && window.isSecureContext) {
  window.addEventListener("load", () => {
    // "none": the check for a new build asks the server for the worker and its file list, even
    // where a host lets browsers keep scripts for a while.
    navigator.serviceWorker.register("sw.js", { updateViaCache: "none" }).catch((error) => {
      console.warn("offline: the service worker could not be registered: " + error);
    });
  });
}
