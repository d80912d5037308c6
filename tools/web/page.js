// The page around the game: it checks that the browser can run it (WebGL 2), that no other
// tab plays on the same profile (Web Locks, else a broadcast question), mounts the profile
// folder on IndexedDB and reads it in before the game starts, syncs it after each batch of
// writes and when the page is hidden or closed, and hands `?script=NAME` to the console
// (and `?set=PATH=VALUE` to the configuration) on a page served from loopback only.
"use strict";
(function () {
  // The page's own sentences, in the page's language among English, German and Turkish.
  const SENTENCES = {
    en: {
      noWebGL2: "This browser cannot show Torvaline: it needs WebGL 2.",
      otherTab: "Torvaline is already open in another tab.",
      noStorage: "This browser does not keep data for this page: your progress will not be kept.",
      noLoad: "Torvaline could not be loaded. Check the connection and reload the page.",
    },
    de: {
      noWebGL2: "Dieser Browser kann Torvaline nicht zeigen: Er braucht WebGL 2.",
      otherTab: "Torvaline ist schon in einem anderen Tab geöffnet.",
      noStorage: "Dieser Browser speichert für diese Seite nichts: Dein Fortschritt wird nicht behalten.",
      noLoad: "Torvaline konnte nicht geladen werden. Prüfe die Verbindung und lade die Seite neu.",
    },
    tr: {
      noWebGL2: "Bu tarayıcı Torvaline'i gösteremiyor: WebGL 2 gerekiyor.",
      otherTab: "Torvaline başka bir sekmede zaten açık.",
      noStorage: "Bu tarayıcı bu sayfa için veri saklamıyor: ilerlemen kaydedilmeyecek.",
      noLoad: "Torvaline yüklenemedi. Bağlantıyı kontrol edip sayfayı yenile.",
    },
  };
  const languages = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || "en"];
  let lang = "en";
  for (const l of languages) {
    const code = String(l).slice(0, 2).toLowerCase();
    if (SENTENCES[code]) { lang = code; break; }
  }
  document.documentElement.lang = lang;
  const say = (key) => SENTENCES[lang][key];
  const canvas = document.getElementById("canvas");

  function notice(key) {   // the game does not run: one sentence instead
    const n = document.getElementById("notice");
    n.textContent = say(key);
    n.dataset.reason = key;
    n.hidden = false;
    canvas.hidden = true;
  }
  function banner(key) {   // the game runs: a sentence over it for a while
    const b = document.getElementById("banner");
    b.textContent = say(key);
    b.dataset.reason = key;
    b.hidden = false;
    setTimeout(() => { b.hidden = true; }, 8000);
  }

  function hasWebGL2() {
    try {
      return !!document.createElement("canvas").getContext("webgl2");
    } catch (e) {
      return false;
    }
  }

  // Resolves true when this tab may play on the profile; the tab keeps it while it lives.
  function claimProfile() {
    const name = "torvaline-profile";
    if (navigator.locks && navigator.locks.request) {
      // A reload's page may ask before the page it replaces has let go: asked three times.
      const ask = (tries) => new Promise((resolve) => {
        navigator.locks.request(name, { ifAvailable: true }, (lock) => {
          resolve(!!lock);
          return lock ? new Promise(() => {}) : undefined;   // held until the tab goes
        }).catch(() => resolve(true));
      }).then((got) => got || tries <= 1 ? got
        : new Promise((r) => setTimeout(r, 500)).then(() => ask(tries - 1)));
      return ask(3);
    }
    // Without Web Locks (a page that is not a secure context): ask the other tabs.
    if (!window.BroadcastChannel) return Promise.resolve(true);
    const channel = new BroadcastChannel(name);
    return new Promise((resolve) => {
      let answered = false;
      channel.onmessage = (e) => { if (e.data === "playing") answered = true; };
      channel.postMessage("anyone");
      setTimeout(() => {
        if (answered) return resolve(false);
        channel.onmessage = (e) => { if (e.data === "anyone") channel.postMessage("playing"); };
        resolve(true);
      }, 400);
    });
  }

  // ?script= and ?set= steer the game from its address: the tests and benchmarks use them on a
  // page served from this machine. Anywhere else a link is outside input (it could point the
  // promotion panel or the network probe at another site, or script a purchase): both ignored.
  const LOOPBACK = ["127.0.0.1", "localhost", "[::1]"];
  const pageParameters = (() => {
    const all = new URLSearchParams(location.search);
    if (LOOPBACK.includes(location.hostname)) return all;
    if (all.has("script") || all.has("set"))
      console.warn("page: ?script= and ?set= are ignored on a page not served from this machine (" + location.host + ")");
    return new URLSearchParams();
  })();

  // ?script=NAME: a console script from this page's own origin.
  async function consoleScript() {
    const name = pageParameters.get("script");
    if (!name) return null;
    const url = new URL(name, location.href);
    if (url.origin !== location.origin) {
      console.error("console: --script " + name + ": only a script of this site is run");
      return null;
    }
    try {
      const response = await fetch(url, { cache: "no-store" });
      if (!response.ok) throw new Error("HTTP " + response.status);
      return await response.text();
    } catch (e) {
      console.error("console: --script " + name + ": cannot be fetched (" + e.message + ")");
      return null;
    }
  }

  // The device's tilt (for tilt steering) and the screen's safe area, told to the game.
  function deviceReports() {
    const tilt = Module._torvaline_device_tilt, insets = Module._torvaline_safe_area;
    if (insets) {
      // The insets CSS knows (a notch, rounded corners), in the canvas's pixels.
      const probe = document.createElement("div");
      probe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;" +
        "padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) env(safe-area-inset-bottom,0px) env(safe-area-inset-left,0px)";
      document.body.appendChild(probe);
      const report = () => {
        const cs = getComputedStyle(probe);
        const scale = canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : (window.devicePixelRatio || 1);
        const px = (v) => (parseFloat(v) || 0) * scale;
        insets(px(cs.paddingLeft), px(cs.paddingTop), px(cs.paddingRight), px(cs.paddingBottom));
      };
      report();
      window.addEventListener("resize", () => setTimeout(report, 50));
      window.addEventListener("orientationchange", () => setTimeout(report, 200));
    }
    if (!tilt || !window.DeviceOrientationEvent) return;
    // Left/right turn of the phone held like a wheel: the direction of "up" in the screen's own
    // axes (from the device's beta and gamma and the screen's rotation); clockwise is positive.
    const deg = Math.PI / 180;
    const onOrientation = (e) => {
      if (e.beta === null || e.gamma === null) return tilt(0, 0);
      const b = e.beta * deg, g = e.gamma * deg;
      const ux = -Math.cos(b) * Math.sin(g), uy = Math.sin(b);
      const angle = ((screen.orientation && screen.orientation.angle) ?? window.orientation ?? 0) * deg;
      const right = ux * Math.cos(angle) - uy * Math.sin(angle);
      const up = ux * Math.sin(angle) + uy * Math.cos(angle);
      tilt(Math.atan2(-right, up) / deg, 1);
    };
    const listen = () => window.addEventListener("deviceorientation", onOrientation);
    if (typeof DeviceOrientationEvent.requestPermission === "function") {
      // iOS asks the player, and only from a tap.
      const ask = () => {
        DeviceOrientationEvent.requestPermission()
          .then((answer) => { if (answer === "granted") listen(); })
          .catch(() => {});
      };
      window.addEventListener("touchend", ask, { once: true });
      window.addEventListener("click", ask, { once: true });
    } else {
      listen();
    }
  }

  // A phone's manners. The screen is kept on while the game asks (a drive runs): the browser
  // lets go of a wake lock when the page is hidden, the game asks again when it wants it. The
  // first touch asks for full screen and a landscape lock where the browser offers them (not
  // Safari on an iPhone; not when the app already runs full screen from the home screen). The
  // game's vibrations reach a device that has a vibrator. A page hidden and shown again is told
  // to the game, which pauses a drive the player left.
  function manners(module) {
    let wanted = false, lock = null, asking = false;
    const letGo = () => {
      const held = lock;
      lock = null;
      if (held) held.release().catch(() => {});
    };
    const keepOn = async () => {
      if (!wanted || lock || asking || document.visibilityState !== "visible" || !navigator.wakeLock) return;
      asking = true;
      try {
        const got = await navigator.wakeLock.request("screen");
        got.addEventListener("release", () => { if (lock === got) lock = null; });
        lock = got;
      } catch (e) {
        console.warn("page: the screen cannot be kept on (" + e.message + ")");
      }
      asking = false;
      if (!wanted) letGo();
    };
    module.torvalineScreenAwake = (on) => {
      wanted = on;
      if (on) keepOn(); else letGo();
    };
    module.torvalineVibrate = (ms) => {
      if (typeof navigator.vibrate === "function") try { navigator.vibrate(ms); } catch (e) { /* refused */ }
    };
    document.addEventListener("visibilitychange", () => {
      if (document.visibilityState === "hidden") {
        wanted = false;   // the game's next frame says again what it wants
        letGo();
      } else if (module._torvaline_page_shown && module.calledRun) {
        module._torvaline_page_shown();
      }
    });
    window.addEventListener("pageshow", (e) => {
      if (e.persisted && module._torvaline_page_shown && module.calledRun) module._torvaline_page_shown();
    });

    const installed = ["fullscreen", "standalone"].some((m) => window.matchMedia && matchMedia(`(display-mode: ${m})`).matches) ||
      navigator.standalone === true;
    const firstTouch = () => {
      const root = document.documentElement;
      if (installed || document.fullscreenElement || typeof root.requestFullscreen !== "function") return;
      root.requestFullscreen({ navigationUI: "hide" })
        .then(() => screen.orientation && typeof screen.orientation.lock === "function" && screen.orientation.lock("landscape"))
        .catch(() => {});   // refused or not offered: the game plays in the tab as it is
    };
    window.addEventListener("touchend", firstTouch, { once: true, capture: true });
  }

  async function start() {
    if (!hasWebGL2()) return notice("noWebGL2");
    if (!(await claimProfile())) return notice("otherTab");
    const script = await consoleScript();
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});

    const args = ["--profile", "/profile"];
    if (script !== null) args.push("--script", "/console.tvs");
    // ?set=PATH=VALUE (again for more): one configuration value, as the command line's --set.
    for (const value of pageParameters.getAll("set")) args.push("--set", value);
    let keeping = true;        // the profile goes to IndexedDB
    let syncing = false, again = false;
    function sync() {
      if (!keeping) return;
      if (syncing) { again = true; return; }
      syncing = true;
      Module.FS.syncfs(false, (err) => {
        syncing = false;
        if (err) {
          keeping = false;
          console.error("store: the profile could not be kept in the browser's storage: " + err);
          banner("noStorage");
          return;
        }
        if (again) { again = false; sync(); }
      });
    }

    window.Module = {
      canvas: canvas,
      arguments: args,
      print: (line) => console.log(line),
      printErr: (line) => console.warn(line),
      preRun: [function () {
        const FS = Module.FS;
        FS.mkdir("/profile");
        if (script !== null) FS.writeFile("/console.tvs", script);
        Module.ENV.ICU_DATA = "/icu";
        try {
          FS.mount(Module.IDBFS, {}, "/profile");
        } catch (e) {
          keeping = false;
        }
        if (!keeping) return banner("noStorage");
        Module.addRunDependency("profile");
        FS.syncfs(true, (err) => {
          if (err) {
            // Storage refused (private mode, no quota): the game plays on a folder in memory.
            keeping = false;
            console.warn("store: the browser's storage refused the profile: " + err);
            try { FS.unmount("/profile"); } catch (e) { /* never mounted */ }
            banner("noStorage");
          }
          Module.removeRunDependency("profile");
        });
      }],
      torvalineSync: sync,
      torvalineScriptDone: (result) => {
        window.torvalineScript = { done: true, result: result };
        window.dispatchEvent(new CustomEvent("torvaline-script-done", { detail: result }));
      },
      torvalineQuit: () => { window.torvalineQuit = true; },
      onAbort: () => notice("noLoad"),
    };
    // Hidden or closed: the profile is written as at a clean quit and synced.
    const hidden = () => { if (Module._torvaline_page_hidden && Module.calledRun) Module._torvaline_page_hidden(); };
    document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") hidden(); });
    window.addEventListener("pagehide", hidden);

    Module.postRun = [deviceReports];
    manners(Module);

    const s = document.createElement("script");
    s.src = "torvaline.js";
    s.onerror = () => notice("noLoad");
    document.body.appendChild(s);
  }
  start();
})();
