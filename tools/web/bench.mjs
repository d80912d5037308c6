// Figures of the browser build in headless Chromium with SwiftShader (WebGL 2 in software) at a
// Pixel 7's landscape size (863 x 360 CSS pixels, pixel ratio 2.625), beside the desktop build's
// figures of the same scenes where its benchmarks are built (build/release/bench_front, in a
// window of the canvas's size, and bench_startup). A benchmark, not a test: it prints numbers
// and judges nothing.
//
//   node tools/web/bench.mjs [--site DIR] [--native DIR] [--runs N] [--seconds N] [--settle N] [--only PATTERN]
//
//  - download: every file of the site, raw and gzipped (level 9), as a player's first visit
//    fetches them.
//  - start: from the page's navigation to the console's answer in the frame after the garage
//    loaded (a script of "frames 1 / print scene"), on a first visit (nothing cached, a new
//    profile) and on a visit after one (the service worker's copy, the profile used once).
//  - frames: the garage's main menu, City and City With Traffic while driving and a drift arena
//    while drifting, at quality 0 (Low) and 2 (High), reached by the same console lines as the
//    desktop benchmark; driving at High both with the dynamic resolution (`adaptive`) and
//    without it (`view fixed`), at Medium (1) with it. The script ends once the drive runs (the throttle held), and
//    the page's own frame loop goes on as in play, paced to the game's 30 frames a second: after
//    --settle seconds, --seconds of its frames are timed. `work` is the game's own frame on the
//    page's thread (the main loop callback), `period` the time from one game frame to the next
//    (what a player sees, the software GPU included), `3D` the 3D view's share of the canvas's
//    sides (median and smallest).
//  - first start: a fresh profile on each phone shape, left in the garage for a few seconds:
//    the quality level the first start picks (and the garage frame it measured).
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import os, { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 && argv[i + 1] ? argv[i + 1] : fallback;
};
const site = path.resolve(option("--site", path.join(root, "build/web/site")));
const nativeDir = path.resolve(option("--native", path.join(root, "build/release")));
const runs = Number(option("--runs", "3"));
const seconds = Number(option("--seconds", "10"));
const settle = Number(option("--settle", "6"));
const only = new RegExp(option("--only", "."));
if (!existsSync(path.join(site, "index.html"))) {
  console.error(`bench: no site in ${site} (tools/web/build.sh builds it)`);
  process.exit(2);
}
if (!existsSync(path.join(root, "tests/web/node_modules/playwright-core"))) {
  execFileSync("npm", ["ci", "--no-audit", "--no-fund", "--prefer-offline"], { cwd: path.join(root, "tests/web"), stdio: "inherit" });
}
const { ConsoleLog, launchPhone, newProfileDir, removeDir, serve } = await import("../../tests/web/harness.mjs");
const { devices } = await import("../../tests/web/node_modules/playwright-core/index.mjs");

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const p90 = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length * 0.9)] : NaN; };
const ms = (x) => (Number.isFinite(x) ? x.toFixed(1).padStart(7) : "      -");

// [1] Download size.
function filesOf(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? filesOf(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}
const files = filesOf(site).map((f) => {
  const data = readFileSync(f);
  return { name: path.relative(site, f), raw: data.length, gz: gzipSync(data, { level: 9 }).length };
});
const total = (k) => files.reduce((a, f) => a + f[k], 0);
const mb = (b) => (b / 1e6).toFixed(2) + " MB";
console.log(`download: ${files.length} files, ${mb(total("raw"))} raw, ${mb(total("gz"))} gzipped (goal <= 8 MB)`);
for (const f of [...files].sort((a, b) => b.gz - a.gz).slice(0, 4)) {
  console.log(`  ${f.name.padEnd(28)} ${mb(f.raw).padStart(10)} raw ${mb(f.gz).padStart(10)} gzipped`);
}

// Console scripts, served beside the site.
const scripts = mkdtempSync(path.join(tmpdir(), "torvaline-bench-scripts-"));
const SETUP = 'clock 2026-12-23T10:00:00\nset store LastGiftDateTime "December 23, 2026"\n';
writeFileSync(path.join(scripts, "start.tvs"), "frames 1\nprint scene\n".repeat(600));
const QUALITY = ["Button_Quality_Low", "Button_Quality_Medium", "Button_Quality_High"];
const SCENES = {
  // The same lines as bench/front.cpp brings the desktop build there with.
  Garage: "wait 1\nframes 30\nexpect scene Garage\n",
  City: 'wait 1\nclick Button_Drive\nclick Button_FreeMode\nclick Button_City\nframes 4\n' +
    'expect scene City\ndrive throttle 0.6\nwait 3\n',
  CityWithTraffic: 'wait 1\nclick Button_Drive\nclick Button_TrafficMode\nclick Button_City\nframes 4\n' +
    'expect scene "City With Traffic"\ndrive throttle 0.6\nwait 3\n',
  DriftArena: "wait 1\nclick Button_Drive\nclick Button_DriftArena\nframes 4\nexpect scene DriftArena\n" +
    "drive throttle 1\nwait 3\ndrive steer -1\ndrive handbrake 1\nframes 6\ndrive handbrake 0\ndrive steer 0.25\n",
};
// Each run: a scene at a quality level, with the dynamic resolution or without it (it acts only
// while driving at Medium and High).
const RUNS = [];
for (const q of [0, 1, 2]) {
  for (const scene of Object.keys(SCENES)) {
    if (q === 1 && scene === "Garage") continue;
    const modes = q === 0 || scene === "Garage" ? ["-"] : q === 1 ? ["adaptive"] : ["fixed", "adaptive"];
    for (const mode of modes) {
      const name = `${scene} q${q}${mode === "-" ? "" : " " + mode}`;
      if (!only.test(name)) continue;
      const file = `${scene}-${q}-${mode === "-" ? "any" : mode}.tvs`;
      writeFileSync(path.join(scripts, file),
        `${SETUP}frames 6\nclick Button_Settings\nclick ${QUALITY[q]}\nexpect store QualityLevel == ${q}\nkey Escape\nframes 2\n` +
        `${SCENES[scene]}${mode === "fixed" ? "view fixed\n" : ""}print scene\n`);
      RUNS.push({ name, scene, q, file });
    }
  }
}
writeFileSync(path.join(scripts, "first.tvs"), "wait-real 5\nprint store StartQualityLevel\n");

// Records in the page: console lines with their times, and each main loop iteration's span.
function recorder() {
  window.__bench = { lines: [], frames: [] };
  const log = console.log.bind(console);
  console.log = (...a) => { window.__bench.lines.push([performance.now(), a.join(" ")]); log(...a); };
  const hook = setInterval(() => {
    if (!window.Module) return;
    clearInterval(hook);
    let start = 0, ran = 0;
    window.Module.preMainLoop = () => { start = performance.now(); };
    window.Module.postMainLoop = () => {
      // Only the callbacks that ran a game frame (the page skips those before the frame is due).
      const n = window.Module._torvaline_frames_run ? window.Module._torvaline_frames_run() : ran + 1;
      if (n === ran) return;
      ran = n;
      window.__bench.frames.push([start, performance.now(), window.Module._torvaline_view_share ? window.Module._torvaline_view_share() : 1]);
    };
  }, 1);
}

async function openPage(context, url) {
  await context.addInitScript(recorder);
  const page = context.pages()[0] || await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(url);
  return { page, log };
}

const server = await serve({ "/": site, "/bench/": scripts });
const results = {};
try {
  // [2] Start: the page's time of the second "Garage" (the frame that drew the loaded garage).
  async function startOnce(dir) {
    const context = await launchPhone(dir, { locale: "en-US" });
    try {
      const { page, log } = await openPage(context, `${server.url}index.html?script=bench/start.tvs`);
      await log.next(/^Garage$/, 180);
      await log.next(/^Garage$/, 60);
      const lines = await page.evaluate(() => window.__bench.lines);
      const garage = lines.filter(([, t]) => t === "Garage");
      // Leave the service worker time to finish its copy before the browser closes.
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.waitForTimeout(1000);
      return garage[1][0] / 1000;
    } finally {
      await context.close();
    }
  }
  const first = [], again = [];
  for (let i = 0; i < runs; i++) {
    const dir = newProfileDir();
    try {
      first.push(await startOnce(dir));
      again.push(await startOnce(dir));
    } finally {
      removeDir(dir);
    }
  }
  results.start = { first: median(first), again: median(again) };

  // [3] Frames, in play after the script brought the game there.
  results.frames = {};
  for (const run of RUNS) {
    const dir = newProfileDir();
    const context = await launchPhone(dir, { locale: "en-US" });
    try {
      const { page, log } = await openPage(context, `${server.url}index.html?script=bench/${run.file}`);
      await log.next(/^(Garage|City|City With Traffic|DriftArena)$/, 300);
      const mark = await page.evaluate(() => performance.now());
      await page.waitForTimeout((settle + seconds) * 1000);
      const { frames, size } = await page.evaluate(() => ({
        ...window.__bench,
        size: [document.querySelector("canvas").width, document.querySelector("canvas").height],
      }));
      const from = mark + settle * 1000, to = from + seconds * 1000;
      const inside = frames.filter(([s]) => s >= from && s < to);
      const work = inside.map(([s, e]) => e - s);
      const period = inside.slice(1).map(([s], i) => s - inside[i][0]);
      const share = inside.map(([, , f]) => f);
      results.frames[run.name] = { work: median(work), workP90: p90(work), period: median(period),
        periodP90: p90(period), count: inside.length, size, share: median(share), shareMin: Math.min(...share),
        native: `${run.scene} q${run.q}` };
    } finally {
      await context.close();
      removeDir(dir);
    }
  }

  // [4] The first start's pick on each phone shape held sideways.
  results.first = [];
  const SHAPES = ["iPhone SE (3rd gen) landscape", "Pixel 7 landscape", "iPhone 14 Pro Max landscape", "iPad (gen 7) landscape"];
  for (const shape of only.test("first") ? SHAPES : []) {
    const dir = newProfileDir();
    const { defaultBrowserType, ...device } = devices[shape];
    const context = await launchPhone(dir, { ...device, locale: "en-US" });
    try {
      const { page, log } = await openPage(context, `${server.url}index.html?script=bench/first.tvs`);
      const level = await log.next(/^\d$|^absent$/, 300);
      const pick = log.lines.find((l) => /^front: first start/.test(l.text));
      const size = await page.evaluate(() => [document.querySelector("canvas").width, document.querySelector("canvas").height]);
      results.first.push({ shape, size, level: level.text, line: pick ? pick.text : "" });
    } finally {
      await context.close();
      removeDir(dir);
    }
  }
} finally {
  await server.close();
  removeDir(scripts);
}

// [4] The desktop build's figures, where its benchmarks are built.
function nativeBench(program, filter, env = {}) {
  const exe = path.join(nativeDir, program);
  if (!existsSync(exe)) return null;
  try {
    const out = execFileSync(exe, [`--benchmark_filter=${filter}`, "--benchmark_format=json"],
      { encoding: "utf8", env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "ignore"], maxBuffer: 1 << 26 });
    return JSON.parse(out).benchmarks;
  } catch {
    return null;
  }
}
const nativeStart = nativeBench("bench_startup", "BM_FirstGarageFrame");
const nativeFrames = {};
// The desktop window at the phone's size in device pixels, as the canvas was.
const phoneSize = Object.values(results.frames)[0]?.size.join("x");
for (const q of phoneSize ? [0, 2] : []) {
  for (const b of nativeBench("bench_front", ".", { TORVALINE_BENCH_QUALITY: String(q), TORVALINE_BENCH_SIZE: phoneSize }) || []) {
    nativeFrames[`${b.name.replace(/^BM_Frame/, "").split("/")[0]} q${q}`] = b;
  }
}

console.log(`start to the first garage frame (median of ${runs}; goal <= 5 s):`);
console.log(`  first visit       ${(results.start.first).toFixed(2)} s`);
console.log(`  visit after one   ${(results.start.again).toFixed(2)} s` +
  (nativeStart ? `   desktop ${(nativeStart[0].median_ms / 1000).toFixed(2)} s` : ""));
console.log(`frames in ms, ${seconds} s of play after ${settle} s (goal: period <= 33.4 ms median, <= 40 ms p90;` +
  ` load average ${os.loadavg().map((x) => x.toFixed(1)).join(" ")} at the end, ${os.cpus().length} cores):`);
console.log("  run                           canvas      work p90 work  period p90 per.   3D  3D min | desktop 3D view  work p90 work");
for (const [name, r] of Object.entries(results.frames)) {
  const n = nativeFrames[r.native];
  console.log(`  ${name.padEnd(26)} ${`${r.size[0]}x${r.size[1]}`.padStart(10)} ${ms(r.work)} ${ms(r.workP90)} ${ms(r.period)} ${ms(r.periodP90)}` +
    ` ${r.share.toFixed(2).padStart(5)} ${r.shareMin.toFixed(2).padStart(6)}` +
    (n ? ` | ${`${n.width}x${n.height}`.padStart(15)} ${ms(n.median_ms)} ${ms(n.p90_ms)}` : "") +
    (r.count < seconds * 30 * 0.9 ? `   (${r.count} frames in ${seconds} s)` : ""));
}
if (results.first.length) console.log("first start (a fresh profile, the garage for 5 s):");
for (const f of results.first) {
  console.log(`  ${f.shape.padEnd(28)} ${`${f.size[0]}x${f.size[1]}`.padStart(10)}  quality ${f.level}   ${f.line}`);
}
