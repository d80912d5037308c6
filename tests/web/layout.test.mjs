// Every screen on a phone held sideways (an iPhone SE and a Pixel 7) and on a tablet (an iPad), in
// Debian's Chromium with touch: a console script tours the screens (scripts/layout_tour.tvs) and
// reports each one's shown controls and texts; every control a finger can reach is at least 44
// CSS pixels each way, inside the screen and clear of the others, every text at least 12 CSS
// pixels and within its rectangle. TORVALINE_LAYOUT_SHOTS=DIR keeps a picture of each screen.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { ConsoleLog, launchPhone, newProfileDir, removeDir, serve } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.TORVALINE_WEB_SITE || path.join(here, "../../build/web/site"));
const shots = process.env.TORVALINE_LAYOUT_SHOTS;

const SCREENS = ["daily-reward", "daily-reward-received", "main-menu", "game-mode", "map-select", "credits", "settings",
  "garage", "garage-locked", "customize", "palette", "loading", "driving", "pause", "game-over"];

const DEVICES = [
  { name: "iPhone SE", viewport: { width: 667, height: 375 }, deviceScaleFactor: 2, compact: true },
  { name: "Pixel 7", viewport: { width: 863, height: 360 }, deviceScaleFactor: 2.625, compact: true },
  { name: "iPad", viewport: { width: 1080, height: 810 }, deviceScaleFactor: 2, compact: false },
];

// The console's lines ("screen NAME", then "NAME X Y W H [covered]" and "NAME PIXELS fits|overflows
// [under CONTROL]").
function readTour(lines) {
  const screens = [];
  for (const line of lines) {
    const words = line.trim().split(/\s+/);
    if (words[0] === "screen" && words.length === 2) { screens.push({ name: words[1], controls: [], texts: [] }); continue; }
    const screen = screens[screens.length - 1];
    if (!screen) continue;
    const text = (words.length === 3 || (words.length === 5 && words[3] === "under")) && (words[2] === "fits" || words[2] === "overflows");
    if (text) {
      screen.texts.push({ name: words[0], px: Number(words[1]), fits: words[2] === "fits", under: words[4] || "" });
    } else if ((words.length === 5 || (words.length === 6 && words[5] === "covered")) && words.slice(1, 5).every((w) => /^-?\d+$/.test(w))) {
      const [x, y, w, h] = words.slice(1, 5).map(Number);
      screen.controls.push({ name: words[0], x, y, w, h, covered: words.length === 6 });
    }
  }
  return screens;
}

// What is wrong with a screen of width x height pixels at ratio pixels per CSS pixel.
function layoutFaults(screen, ratio, width, height) {
  const faults = [];
  const css = (v) => Math.round(v / ratio);
  const open = screen.controls.filter((c) => !c.covered);
  for (const c of open) {
    if (c.w < 44 * ratio - 1 || c.h < 44 * ratio - 1) faults.push(`${screen.name}: ${c.name} is ${css(c.w)}x${css(c.h)} CSS px`);
    if (c.x < -0.5 || c.y < -0.5 || c.x + c.w > width + 1 || c.y + c.h > height + 1) faults.push(`${screen.name}: ${c.name} runs off the screen`);
  }
  const inside = (a, b) => a.x >= b.x - 1 && a.y >= b.y - 1 && a.x + a.w <= b.x + b.w + 1 && a.y + a.h <= b.y + b.h + 1;
  for (let i = 0; i < open.length; i++) {
    for (let j = i + 1; j < open.length; j++) {
      const a = open[i], b = open[j];
      const meet = a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 1 < b.y + b.h && b.y + 1 < a.y + a.h;
      if (meet && !inside(a, b) && !inside(b, a)) faults.push(`${screen.name}: ${a.name} runs into ${b.name}`);
    }
  }
  for (const t of screen.texts) {
    if (t.px < 12 * ratio - 0.1) faults.push(`${screen.name}: ${t.name} is drawn at ${css(t.px)} CSS px`);
    if (!t.fits) faults.push(`${screen.name}: ${t.name} runs out of its rectangle`);
    if (t.under) faults.push(`${screen.name}: ${t.under} is drawn over ${t.name}`);
  }
  return faults;
}

let server;
const profiles = [];
before(async () => { server = await serve({ "/": site, "/tests/": path.join(here, "scripts") }); });
after(async () => {
  if (server) await server.close();
  for (const dir of profiles) removeDir(dir);
});

describe("every screen is laid out for a thumb and an eye", () => {
  for (const device of DEVICES) {
    test(`on an ${device.name} held sideways`, { timeout: 400_000 }, async () => {
      const dir = newProfileDir();
      profiles.push(dir);
      const context = await launchPhone(dir, {
        viewport: device.viewport, screen: device.viewport, deviceScaleFactor: device.deviceScaleFactor,
        isMobile: true, hasTouch: true,
      });
      try {
        const page = context.pages()[0] || await context.newPage();
        const log = new ConsoleLog(page);
        const pictures = [];
        if (shots) {
          const folder = path.join(shots, device.name.replace(/\s+/g, "-"));
          mkdirSync(folder, { recursive: true });
          page.on("console", (msg) => {
            const m = /^screen (\S+)$/.exec(msg.text());
            if (m) pictures.push(page.screenshot({ path: path.join(folder, `${m[1]}.png`) }).catch(() => {}));
          });
        }
        const set = encodeURIComponent("driving.driftRunSeconds=[12,12,12]");
        await page.goto(`${server.url}index.html?script=tests/layout_tour.tvs&set=${set}`);
        await log.next(/^tour done$/, 360);
        await Promise.all(pictures);
        const { ratio, width, height } = await page.evaluate(() => {
          const c = document.querySelector("canvas");
          return { ratio: c.width / c.getBoundingClientRect().width, width: c.width, height: c.height };
        });
        assert.ok(Math.abs(ratio - device.deviceScaleFactor) < 0.01, `the canvas has ${ratio} pixels per CSS pixel`);
        const screens = readTour(log.lines.filter((l) => l.type === "log").map((l) => l.text));
        assert.deepEqual(screens.map((s) => s.name), SCREENS);
        const faults = screens.flatMap((s) => layoutFaults(s, ratio, width, height));
        assert.deepEqual(faults, [], faults.join("\n"));
        for (const s of screens) {
          if (s.name !== "loading") assert.ok(s.controls.some((c) => !c.covered), `${s.name} offers nothing to press`);
        }
        // The phone's layout on the phones, the reference one on the tablet: the main menu's
        // buttons two to a row there, one above the other here.
        const menu = screens.find((s) => s.name === "main-menu").controls;
        const garage = menu.find((c) => c.name === "Button_Garage"), settings = menu.find((c) => c.name === "Button_Settings");
        assert.equal(Math.abs(garage.y - settings.y) < 2, device.compact, `garage ${garage.y}, settings ${settings.y}`);
      } finally {
        await context.close();
      }
    });
  }
});
