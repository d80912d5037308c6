// A phone's manners in Debian's Chromium as a Pixel 7 held sideways: the screen kept on while a
// drive runs, full screen and landscape asked on the first touch, a vibration on a crash, a drive
// paused when the page is hidden or the phone turned upright, and a finger on the pedal that
// drives on after a rotation. The browser's wake lock, full screen, orientation lock and vibrator
// are recording stubs set before the page's own scripts, as a phone's browser would offer them.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { ConsoleLog, centreOf, holdTouch, launchPhone, newProfileDir, phone, removeDir, serve } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.TORVALINE_WEB_SITE || path.join(here, "../../build/web/site"));
const SLOW = { timeout: 300_000 };

let server;
const profiles = [];
before(async () => { server = await serve({ "/": site, "/tests/": path.join(here, "scripts") }); });
after(async () => {
  if (server) await server.close();
  for (const dir of profiles) removeDir(dir);
});

// The stubs: every call lands in window.__asked as { what, arg }. `installed` makes the page look
// started from the home screen; `noFullScreen` takes the full-screen call away (an iPhone's Safari).
function stubs({ installed = false, noFullScreen = false }) {
  const asked = (window.__asked = []);
  const note = (what, arg) => asked.push({ what, arg });
  Object.defineProperty(navigator, "wakeLock", {
    configurable: true,
    value: {
      request: (type) => {
        note("wake", type);
        const lock = new EventTarget();
        lock.type = type;
        lock.released = false;
        lock.release = () => {
          if (!lock.released) {
            lock.released = true;
            note("release", type);
            lock.dispatchEvent(new Event("release"));
          }
          return Promise.resolve();
        };
        return Promise.resolve(lock);
      },
    },
  });
  if (noFullScreen) delete Element.prototype.requestFullscreen;
  else Element.prototype.requestFullscreen = function () { note("fullscreen", this.tagName); return Promise.resolve(); };
  if (screen.orientation)
    Object.defineProperty(screen.orientation, "lock", {
      configurable: true, value: (o) => { note("orientation", o); return Promise.resolve(); },
    });
  navigator.vibrate = (ms) => { note("vibrate", ms); return true; };
  if (installed) {
    const media = window.matchMedia.bind(window);
    window.matchMedia = (q) => /display-mode: *standalone/.test(q)
      ? { matches: true, media: q, addEventListener() {}, removeEventListener() {} } : media(q);
  }
  // Another tab in front, or this one again.
  window.__setHidden = (hidden) => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    document.dispatchEvent(new Event("visibilitychange"));
  };
}

async function open(script, options = {}) {
  const dir = newProfileDir();
  profiles.push(dir);
  const context = await launchPhone(dir);
  await context.addInitScript(stubs, options);
  const page = context.pages()[0] || await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(`${server.url}index.html?script=tests/${script}`);
  return { context, page, log };
}

const asked = (page, what) => page.evaluate((w) => window.__asked.filter((a) => a.what === w).map((a) => a.arg), what);

// Waits (up to 5 s) until the page has asked `what` `count` times.
async function askedTimes(page, what, count) {
  await page.waitForFunction(([w, n]) => window.__asked.filter((a) => a.what === w).length >= n, [what, count],
    { timeout: 5000 }).catch(() => {});
  return (await asked(page, what)).length;
}

const DEVICE = /^(awake|asleep) \d+$/;

describe("a phone's manners", () => {
  test("keeps the screen on while a drive runs, lets it go on pause and in the garage", SLOW, async () => {
    const { context, page, log } = await open("manners_wake.tvs");
    try {
      // [what the game says, wake locks asked so far, releases so far]
      const steps = [
        ["garage", "asleep 0", 0, 0],
        ["driving", "awake 0", 1, 0],
        ["paused", "asleep 0", 1, 1],
        ["resumed", "awake 0", 2, 1],
        ["back in the garage", "asleep 0", 2, 2],
      ];
      for (const [when, device, wakes, releases] of steps) {
        assert.equal((await log.next(DEVICE, 120)).text, device, when);
        assert.equal(await askedTimes(page, "wake", wakes), wakes, `wake locks asked, ${when}`);
        assert.equal(await askedTimes(page, "release", releases), releases, `wake locks let go, ${when}`);
      }
      assert.deepEqual([...new Set(await asked(page, "wake"))], ["screen"]);
    } finally {
      await context.close();
    }
  });

  // [the browser, asks for full screen and landscape]
  const browsers = [
    ["a tab of Android's Chrome", {}, true],
    ["the app started from the home screen", { installed: true }, false],
    ["a browser without full screen (an iPhone's Safari)", { noFullScreen: true }, false],
  ];
  for (const [name, options, asks] of browsers) {
    test(`the first touch in ${name} ${asks ? "asks" : "does not ask"} for full screen and landscape`, SLOW, async () => {
      const { context, page, log } = await open("boot.tvs", options);
      try {
        await log.next(/^Garage$/, 120);
        for (let i = 0; i < 2; i++) {
          const finger = await holdTouch(page, 40, 40);
          await page.waitForTimeout(100);
          await finger.release();
          await page.waitForTimeout(300);
        }
        assert.deepEqual(await asked(page, "fullscreen"), asks ? ["HTML"] : []);
        assert.deepEqual(await asked(page, "orientation"), asks ? ["landscape"] : []);
        assert.ok(!log.lines.some((l) => l.type === "pageerror"), log.tail());
      } finally {
        await context.close();
      }
    });
  }

  test("a crash into a wall vibrates, and does not with the sound off", SLOW, async () => {
    const { context, page, log } = await open("manners_crash.tvs");
    try {
      const withSound = (await log.next(DEVICE, 120)).text;
      assert.equal(await askedTimes(page, "vibrate", 1), 1, `vibrations after the crash (game: ${withSound})`);
      const soundOff = (await log.next(DEVICE, 120)).text;
      await page.waitForTimeout(500);
      assert.equal((await asked(page, "vibrate")).length, 1, `vibrations after the silent crash (game: ${soundOff})`);
      assert.ok((await asked(page, "vibrate")).every((ms) => ms > 0 && ms <= 200), "a short vibration");
    } finally {
      await context.close();
    }
  });

  test("a hidden page pauses a drift run, and its clock stands still", SLOW, async () => {
    const { context, page, log } = await open("manners_hidden.tvs");
    try {
      const before = (await log.next(/^Time: \d+$/, 120)).text;
      assert.equal(await askedTimes(page, "wake", 1), 1, "the drive keeps the screen on");
      await page.evaluate(() => window.__setHidden(true));
      await page.waitForTimeout(3000);
      await page.evaluate(() => window.__setHidden(false));
      const afterwards = (await log.next(/^Time: \d+$/, 60)).text;
      const seconds = (t) => Number(t.split(" ")[1]);
      assert.ok(seconds(before) - seconds(afterwards) <= 1, `the clock ran while hidden: ${before} -> ${afterwards}`);
      assert.equal((await log.next(DEVICE)).text, "asleep 0", "paused: the screen may dim");
      assert.equal(await askedTimes(page, "release", 1), 1, "the wake lock let go when hidden");
      assert.equal((await asked(page, "wake")).length, 1, "asked again while paused");
    } finally {
      await context.close();
    }
  });

  test("an upright phone pauses the drive; the finger held on the pedal drives on after resuming", SLOW, async (t) => {
    const { context, page, log } = await open("manners_rotate.tvs");
    try {
      const pedal = await centreOf(page, await log.next(/^\d+ \d+ \d+ \d+$/, 120));
      const finger = await holdTouch(page, pedal.x, pedal.y);
      const speed = async () => Number((await log.next(/^-?\d+$/, 60)).text);
      const driving = await speed();
      const { width, height } = phone.viewport;
      await page.setViewportSize({ width: height, height: width });
      await page.waitForTimeout(1500);
      await page.setViewportSize({ width, height });
      const paused = await speed();     // the script checked the pause menu before this line
      const stillPaused = await speed();
      const resumed = await speed();
      await finger.release();
      t.diagnostic(`speed ${driving} before the turn, ${paused} and ${stillPaused} paused, ${resumed} after resuming`);
      assert.ok(driving >= 10, `speed ${driving} on the held pedal`);
      assert.equal(stillPaused, paused, "the paused car stands still");
      assert.ok(resumed >= paused + 5, `the held pedal after resuming: ${paused} -> ${resumed}`);
    } finally {
      await context.close();
    }
  });
});
