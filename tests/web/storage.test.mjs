// What the game writes into the browser's storage, counted as a player's browser would do it:
// hooks on IndexedDB's put and add, set before the page's scripts, count the writes and the bytes
// of the files they carry (IDBFS stores a file as a structured value with Uint8Array `contents`).
// A drive by touch in City With Traffic writes little and seldom, the idle garage nothing, the
// odometer's metres are written when the page is hidden, and a purchase is kept by a browser
// killed a second after it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { ConsoleLog, centreOf, holdTouch, launchPhone, newProfileDir, removeDir, serve, tap } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.TORVALINE_WEB_SITE || path.join(here, "../../build/web/site"));
const SLOW = { timeout: 300_000 };
const DRIVE_BYTES_PER_SECOND = 64 * 1024;
const DRIVE_WRITES_PER_SECOND = 2;

let server;
const profiles = [];
before(async () => { server = await serve({ "/": site, "/tests/": path.join(here, "scripts") }); });
after(async () => {
  if (server) await server.close();
  for (const dir of profiles) removeDir(dir);
});

// Runs in the page before its own scripts: every put and add of IndexedDB, with the time (ms since
// the epoch), the bytes of file contents it carries and when its transaction completed.
function countStorageWrites() {
  const writes = [];
  window.torvalineStorageWrites = writes;
  const bytesOf = (value) => {
    const contents = value && typeof value === "object" ? value.contents : undefined;
    return contents && typeof contents.byteLength === "number" ? contents.byteLength : 0;
  };
  for (const name of ["put", "add"]) {
    const original = IDBObjectStore.prototype[name];
    IDBObjectStore.prototype[name] = function (value, key) {
      const write = { at: Date.now(), bytes: bytesOf(value), key: String(key === undefined ? "" : key), done: 0 };
      writes.push(write);
      this.transaction.addEventListener("complete", () => { write.done = Date.now(); });
      return original.apply(this, arguments);
    };
  }
}

async function phoneBrowser(dir = newProfileDir()) {
  if (!profiles.includes(dir)) profiles.push(dir);
  const context = await launchPhone(dir);
  await context.addInitScript(countStorageWrites);
  return { context, dir };
}

async function open(context, script) {
  const page = context.pages()[0] || await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(`${server.url}index.html?script=tests/${script}`);
  return { page, log };
}

// A console line's arrival as ms since the epoch, the clock of the page's counts.
const epochOf = (line) => performance.timeOrigin + line.at;

// The writes between two moments (ms since the epoch): count, bytes, and both per second.
function within(writes, from, to) {
  const inside = writes.filter((w) => w.at >= from && w.at < to);
  const seconds = (to - from) / 1000;
  const bytes = inside.reduce((sum, w) => sum + w.bytes, 0);
  return { writes: inside.length, bytes, perSecond: inside.length / seconds, bytesPerSecond: bytes / seconds,
    keys: [...new Set(inside.map((w) => w.key))] };
}

// The browser of a persistent context, killed as a phone kills it (no page hidden, no unload).
function killBrowser(dir) {
  const table = execFileSync("ps", ["-eo", "pid=,args="], { encoding: "utf8" });
  const main = table.split("\n").map((l) => l.trim().match(/^(\d+) (.*)$/)).filter(Boolean)
    .filter(([, , args]) => args.includes(`--user-data-dir=${dir}`) && !args.includes("--type="));
  assert.equal(main.length, 1, `the browser on ${dir}: ${main.map((m) => m[0]).join(", ")}`);
  process.kill(Number(main[0][1]), "SIGKILL");
}

describe("the browser's storage", () => {
  test("a drive by touch writes little and seldom, the idle garage nothing", SLOW, async (t) => {
    const { context } = await phoneBrowser();
    try {
      const { page, log } = await open(context, "traffic_drive.tvs");
      const garage = epochOf(await log.next(/^Garage$/, 120));
      const drive = await log.next(/^\d+ \d+ \d+ \d+$/, 120);   // Button_Drive, after 12 s in the garage
      const idle = within(await page.evaluate(() => window.torvalineStorageWrites), garage + 2000, epochOf(drive) - 500);
      await tap(page, await centreOf(page, drive));
      for (let i = 0; i < 2; i++) await tap(page, await centreOf(page, await log.next(/^\d+ \d+ \d+ \d+$/, 120)));
      const pedal = await centreOf(page, await log.next(/^\d+ \d+ \d+ \d+$/, 120));
      const finger = await holdTouch(page, pedal.x, pedal.y);
      const held = Date.now();
      const distance = (await log.next(/^\d+\.\d KM$/, 120)).text;   // this drive's
      const metres = Number((await log.next(/^-?\d+$/, 60)).text);
      await finger.release();
      const writes = await page.evaluate(() => window.torvalineStorageWrites);
      // 20 s of the 24 the pedal is held: from 2 s on, when the car is under way.
      const driving = within(writes, held + 2000, held + 22000);
      t.diagnostic(`garage idle ${((epochOf(drive) - 500 - garage - 2000) / 1000).toFixed(1)} s: ${idle.writes} writes`);
      t.diagnostic(`driving 20 s (${distance} in the drive, ${metres} m past the km): ${driving.writes} writes ` +
        `(${driving.perSecond.toFixed(2)}/s), ${driving.bytes} bytes (${(driving.bytesPerSecond / 1024).toFixed(1)} KB/s); ` +
        `keys ${driving.keys.join(" ")}`);
      assert.ok(parseFloat(distance) >= 0.1, `the drive covered ${distance} with the pedal held`);
      assert.equal(idle.writes, 0, `the idle garage wrote ${idle.keys.join(" ")}`);
      assert.ok(driving.writes > 0, "a drive of 20 s never reached the storage");
      assert.ok(driving.perSecond <= DRIVE_WRITES_PER_SECOND, `${driving.perSecond.toFixed(2)} writes a second`);
      assert.ok(driving.bytesPerSecond <= DRIVE_BYTES_PER_SECOND, `${driving.bytesPerSecond.toFixed(0)} bytes a second`);
    } finally {
      await context.close();
    }
  });

  test("the odometer's metres, which may wait, reach the storage as the page is hidden", SLOW, async () => {
    const first = await phoneBrowser();
    try {
      const { page, log } = await open(first.context, "metres_hidden.tvs");
      assert.equal((await log.next(/^\S+$/, 120)).text, "321");
      const hidden = Date.now();
      await page.evaluate(() => {
        Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
        document.dispatchEvent(new Event("visibilitychange"));
      });
      // The metres alone would wait a second in memory and then up to five for the next copy
      // after the start's: the browser dies before that, as soon as a write the page made after
      // it was hidden is complete in the storage.
      await page.waitForFunction((since) => window.torvalineStorageWrites.some((w) => w.at >= since && w.done > 0),
        hidden, { timeout: 2500 });
      killBrowser(first.dir);
    } finally {
      await first.context.close().catch(() => {});
    }
    const again = await phoneBrowser(first.dir);
    try {
      const { log } = await open(again.context, "metres_kept.tvs");
      assert.equal((await log.next(/^\S+$/, 120)).text, "321", "KMMetres after the restart");
    } finally {
      await again.context.close();
    }
  });

  test("a purchase is kept by a browser killed one second after it", SLOW, async () => {
    const first = await phoneBrowser();
    try {
      const { log } = await open(first.context, "buy.tvs");
      assert.equal((await log.next(/^\S+$/, 120)).text, "1");   // a second after the purchase
      killBrowser(first.dir);
    } finally {
      await first.context.close().catch(() => {});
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
});
