// The browser build in Debian's Chromium as a Pixel 7 held in landscape (touch, device pixel ratio
// 2.625): it starts, plays by touch, keeps its profile, refuses a second tab and starts offline.
// The game is driven by console scripts from scripts/ (index.html?script=...), served beside the
// site; their answers are read off the browser console.
import assert from "node:assert/strict";
import { cpSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { execFileSync } from "node:child_process";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { ConsoleLog, centreOf, holdTouch, launchPhone, newProfileDir, removeDir, serve, tap } from "./harness.mjs";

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

async function phoneBrowser(dir = newProfileDir()) {
  if (!profiles.includes(dir)) profiles.push(dir);
  const context = await launchPhone(dir);
  return { context, dir };
}

async function open(context, script) {
  const page = context.pages()[0] && context.pages()[0].url() === "about:blank" ? context.pages()[0] : await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(`${server.url}index.html?script=tests/${script}`);
  return { page, log };
}

// Once the worker has cached the site and took the page over, a console script fetched through it
// is kept too (the first visit fetched it before the worker was there).
async function keepForOffline(page, file) {
  await page.evaluate(async (f) => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 100 && !navigator.serviceWorker.controller; i++) await new Promise((r) => setTimeout(r, 100));
    await fetch(new URL("/" + f, location.href));
  }, file);
}

describe("the game in a phone's browser", () => {
  test("starts in the garage, filling the screen at the phone's pixel ratio", SLOW, async () => {
    const { context } = await phoneBrowser();
    try {
      const { page, log } = await open(context, "boot.tvs");
      await log.next(/^Garage$/, 120);
      const size = await page.evaluate(() => {
        const c = document.querySelector("canvas");
        return { w: c.width, h: c.height, cssW: innerWidth, cssH: innerHeight, dpr: devicePixelRatio };
      });
      assert.equal(size.dpr, 2.625);
      assert.ok(Math.abs(size.w - size.cssW * size.dpr) <= 2 && Math.abs(size.h - size.cssH * size.dpr) <= 2,
        `canvas ${size.w}x${size.h} for ${size.cssW}x${size.cssH} CSS pixels`);
    } finally {
      await context.close();
    }
  });

  test("taps through to a city drive and drives on the held throttle pedal", SLOW, async (t) => {
    const { context } = await phoneBrowser();
    try {
      const { page, log } = await open(context, "touch_drive.tvs");
      for (let i = 0; i < 3; i++) await tap(page, await centreOf(page, await log.next(/^\d+ \d+ \d+ \d+$/, 120)));
      const speedBefore = Number((await log.next(/^-?\d+$/, 120)).text);
      const before = (await log.next(/^\S+ \S+ \S+$/)).text.split(" ").map(Number);
      const pedal = await centreOf(page, await log.next(/^\d+ \d+ \d+ \d+$/));
      const finger = await holdTouch(page, pedal.x, pedal.y);
      const speedAfter = Number((await log.next(/^-?\d+$/, 60)).text);
      const afterPos = (await log.next(/^\S+ \S+ \S+$/)).text.split(" ").map(Number);
      await finger.release();
      assert.equal(speedBefore, 0);
      assert.ok(speedAfter >= 10, `speed ${speedAfter} after holding the pedal`);
      const moved = Math.hypot(afterPos[0] - before[0], afterPos[2] - before[2]);
      t.diagnostic(`speed ${speedBefore} -> ${speedAfter}, moved ${moved.toFixed(1)} units`);
      assert.ok(moved > 5, `the car moved ${moved.toFixed(2)} units`);
    } finally {
      await context.close();
    }
  });

  test("keeps a purchase when the browser is closed and started again", SLOW, async () => {
    const first = await phoneBrowser();
    try {
      const { log } = await open(first.context, "buy.tvs");
      assert.equal((await log.next(/^\S+$/, 120)).text, "1");
    } finally {
      await first.context.close();
    }
    const again = await phoneBrowser(first.dir);
    try {
      const { log } = await open(again.context, "owned.tvs");
      assert.equal((await log.next(/^\S+$/, 120)).text, "1", "Car1 after the restart");
      assert.equal((await log.next(/^\S+$/)).text, "0", "Money after the restart");
    } finally {
      await again.context.close();
    }
  });

  test("refuses to start in a second tab on the same profile", SLOW, async () => {
    const { context } = await phoneBrowser();
    try {
      const one = await open(context, "boot.tvs");
      await one.log.next(/^Garage$/, 120);
      const two = await open(context, "boot.tvs");
      await two.page.waitForFunction(() => /another tab/i.test(document.body.innerText), null, { timeout: 60_000 });
      await two.page.waitForTimeout(3000);
      assert.ok(!two.log.lines.some((l) => l.text === "Garage"), "the second tab started the game");
    } finally {
      await context.close();
    }
  });

  test("starts with no network after one visit", SLOW, async () => {
    const { context } = await phoneBrowser();
    const local = await serve({ "/": site, "/tests/": path.join(here, "scripts") });
    try {
      const page = await context.newPage();
      const log = new ConsoleLog(page);
      await page.goto(`${local.url}index.html?script=tests/boot.tvs`);
      await log.next(/^Garage$/, 120);
      await keepForOffline(page, "tests/boot.tvs");
      await local.close();
      await context.setOffline(true);
      await page.reload();
      await log.next(/^Garage$/, 120);
    } finally {
      await context.close();
      await local.close();
    }
  });

  test("a new build replaces the offline copy of the last one", SLOW, async () => {
    const copy = mkdtempSync(path.join(tmpdir(), "torvaline-site-"));
    profiles.push(copy);
    cpSync(site, copy, { recursive: true });
    const local = await serve({ "/": copy, "/tests/": path.join(here, "scripts") });
    const { context } = await phoneBrowser();
    const cached = (page) => page.evaluate(async () => {
      const names = (await caches.keys()).filter((n) => n !== "torvaline-runtime").sort();
      const mark = await caches.match(new URL("/build-mark.txt", location.href).href);
      return { names, mark: mark ? await mark.text() : null };
    });
    try {
      const page = await context.newPage();
      const log = new ConsoleLog(page);
      await page.goto(`${local.url}index.html?script=tests/boot.tvs`);
      await log.next(/^Garage$/, 120);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const before = await cached(page);
      assert.equal(before.names.length, 1);
      assert.equal(before.mark, null);

      writeFileSync(path.join(copy, "build-mark.txt"), "the next build\n");
      execFileSync("sh", [path.join(here, "../../tools/web/precache.sh"), copy], { stdio: "ignore" });
      // The browser looks for a new worker on its own a while after a visit (a minute, with the
      // game running); asked at once here, from a light page of the site.
      await page.goto(`${local.url}icons/torvaline.svg`);
      await page.evaluate(async () => (await navigator.serviceWorker.ready).update());
      let after = await cached(page);
      for (let i = 0; i < 120 && (after.names.length !== 1 || after.mark === null); i++) {
        await page.waitForTimeout(500);
        after = await cached(page);
      }
      assert.equal(after.names.length, 1, `caches ${after.names}`);
      assert.notDeepEqual(after.names, before.names);
      assert.equal(after.mark, "the next build\n");
      // and the new copy is whole: the game starts from it alone
      await keepForOffline(page, "tests/boot.tvs");
      await local.close();
      await context.setOffline(true);
      await page.goto(`${local.url}index.html?script=tests/boot.tvs`);
      await log.next(/^Garage$/, 120);
    } finally {
      await context.close();
      await local.close();
    }
  });
});
