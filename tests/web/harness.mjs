// What the browser tests and the benchmark share: a static server for the built site on loopback,
// Debian's Chromium under a phone's emulation, and the game's console lines read off the page.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium, devices } from "playwright-core";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8", ".wasm": "application/wasm",
  ".json": "application/json", ".webmanifest": "application/manifest+json",
  ".png": "image/png", ".svg": "image/svg+xml", ".css": "text/css", ".tvs": "text/plain; charset=utf-8",
};

// Serves the folders of `roots` ({ "/": siteDir, "/tests/": scriptsDir }) on 127.0.0.1.
// Returns { url, port, close(), requests } (requests: the paths asked for, in order).
export async function serve(roots, port = 0) {
  const mounts = Object.entries(roots).sort((a, b) => b[0].length - a[0].length);
  const requests = [];
  const server = createServer((req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, "http://x").pathname);
    requests.push(pathname);
    const [prefix, dir] = mounts.find(([p]) => pathname.startsWith(p)) || [];
    let file = dir && path.join(dir, pathname.slice(prefix.length));
    if (file && !file.startsWith(path.resolve(dir))) file = undefined;
    if (file && existsSync(file) && statSync(file).isDirectory()) file = path.join(file, "index.html");
    if (req.method !== "GET" || !file || !existsSync(file)) {
      res.writeHead(req.method === "GET" ? 404 : 405).end();
      return;
    }
    res.writeHead(200, {
      "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
      "Content-Length": statSync(file).size,
      "Cache-Control": "no-cache",
    });
    createReadStream(file).pipe(res);
  });
  const sockets = new Set();
  server.on("connection", (s) => { sockets.add(s); s.on("close", () => sockets.delete(s)); });
  await new Promise((ok, fail) => server.once("error", fail).listen(port, "127.0.0.1", ok));
  const actual = server.address().port;
  return {
    url: `http://127.0.0.1:${actual}/`,
    port: actual,
    requests,
    close: () => new Promise((ok) => { for (const s of sockets) s.destroy(); server.close(() => ok()); }),
  };
}

// Chromium: TORVALINE_CHROMIUM, else the first of chromium / chromium-browser on PATH.
export function chromiumPath() {
  if (process.env.TORVALINE_CHROMIUM) return process.env.TORVALINE_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch { /* next */ }
  }
  throw new Error("no chromium on PATH (install Debian's chromium or set TORVALINE_CHROMIUM)");
}

export const phone = devices["Pixel 7 landscape"];

// The flags that keep Chromium off the network, and WebGL 2 in software. Every address but loopback
// goes to a closed port (the game's network probe and promotion then fail as with the network down).
const ARGS = [
  "--proxy-server=http://127.0.0.1:9",
  "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
];

export function newProfileDir() {
  return mkdtempSync(path.join(tmpdir(), "torvaline-web-"));
}

export function removeDir(dir) {
  rmSync(dir, { recursive: true, force: true });
}

// A phone browser on its own profile folder (the same folder again is the same browser restarted);
// `extraArgs` are more command-line flags after the ones above.
export async function launchPhone(profileDir, options = {}) {
  const { extraArgs = [], ...rest } = options;
  return chromium.launchPersistentContext(profileDir, {
    executablePath: chromiumPath(),
    headless: true,
    args: [...ARGS, ...extraArgs],
    ...phone,
    ...rest,
  });
}

// Collects a page's console messages as lines; waits for one that matches.
export class ConsoleLog {
  constructor(page) {
    this.page = page;
    this.lines = [];
    this.waiters = [];
    this.cursor = 0;   // where next() goes on reading
    page.on("console", (msg) => {
      for (const text of msg.text().split("\n")) this.push({ type: msg.type(), text, at: performance.now() });
    });
    page.on("pageerror", (error) => this.push({ type: "pageerror", text: String(error), at: performance.now() }));
  }

  push(line) {
    this.lines.push(line);
    this.waiters = this.waiters.filter((w) => !w(line));
  }

  // Resolves with the first line (from `from` on) that `match` (a RegExp for the console's answers,
  // which the page logs as "log" and the game's own log as warnings, or a function of any line)
  // accepts; rejects on a failed console line ("line N: ...") or when `seconds` have passed.
  wait(match, seconds = 60, from = 0) {
    const test = typeof match === "function" ? match : (l) => l.type === "log" && match.test(l.text);
    return new Promise((resolve, reject) => {
      const check = (l) => {
        if (test(l)) { clearTimeout(timer); resolve(l); return true; }
        if (/^line \d+: /.test(l.text) || l.type === "pageerror") {
          clearTimeout(timer);
          reject(new Error(`console failed: ${l.text}\n${this.tail()}`));
          return true;
        }
        return false;
      };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== check);
        reject(new Error(`no console line ${match} within ${seconds} s\n${this.tail()}`));
      }, seconds * 1000);
      if (this.lines.slice(from).some((l) => check(l))) return;
      this.waiters.push(check);
    });
  }

  // The first matching line after the one the last next() returned.
  async next(match, seconds = 60) {
    const line = await this.wait(match, seconds, this.cursor);
    this.cursor = this.lines.indexOf(line) + 1;
    return line;
  }

  tail(n = 30) {
    return this.lines.slice(-n).map((l) => `  [${l.type}] ${l.text}`).join("\n");
  }
}

// A finger held on the page at CSS pixel (x, y) until release() (DevTools touch events, which
// reach the game as SDL finger events).
export async function holdTouch(page, x, y) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
  return {
    release: async () => {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await cdp.detach();
    },
  };
}

// "X Y W H" in window pixels -> the rectangle's centre in the page's CSS pixels.
export async function centreOf(page, line) {
  const [x, y, w, h] = line.text.trim().split(/\s+/).map(Number);
  assert.ok([x, y, w, h].every(Number.isFinite) && w > 0 && h > 0, `not a rectangle: "${line.text}"`);
  const perCss = await page.evaluate(() => {
    const c = document.querySelector("canvas");
    return c.width / c.getBoundingClientRect().width;
  });
  return { x: (x + w / 2) / perCss, y: (y + h / 2) / perCss };
}

// Down and up at least one frame of the game apart, as a person's tap.
export async function tap(page, point) {
  const finger = await holdTouch(page, point.x, point.y);
  await page.waitForTimeout(100);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await finger.release();
}
