// A link to the game is outside input: on a page served from anywhere but this machine, `?set=` and
// `?script=` change nothing. The site is served on loopback under a made-up host name that Chromium
// resolves to 127.0.0.1, so the page's own address is not loopback; which addresses the game then
// asks for shows which configuration it runs on.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { ConsoleLog, launchPhone, newProfileDir, removeDir, serve } from "./harness.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.TORVALINE_WEB_SITE || path.join(here, "../../build/web/site"));
const SLOW = { timeout: 300_000 };
const HOST = "torvaline-game.test";
const ELSEWHERE = "elsewhere.test";   // where a crafted link points the game

let server;
const profiles = [];
before(async () => { server = await serve({ "/": site, "/tests/": path.join(here, "scripts") }); });
after(async () => {
  if (server) await server.close();
  for (const dir of profiles) removeDir(dir);
});

// A crafted link's parameters: the network probe and all three promotion addresses moved, and a
// console script that would announce itself.
const CRAFTED = [
  `set=net.probeUrl=http://${ELSEWHERE}/probe`,
  `set=promotion.checkUrl=http://${ELSEWHERE}/check`,
  `set=promotion.linkUrl=http://${ELSEWHERE}/link`,
  `set=promotion.imageUrl=http://${ELSEWHERE}/image`,
  "script=tests/boot.tvs",
].join("&");

// Opens the crafted link on `origin` and gathers the hosts the page asks for until the game has
// asked for its network probe (at start, from the default address or a moved one).
async function openCrafted(origin) {
  const dir = newProfileDir();
  profiles.push(dir);
  const context = await launchPhone(dir, {
    extraArgs: [`--host-resolver-rules=MAP ${HOST} 127.0.0.1`, `--proxy-bypass-list=${HOST}`],
  });
  const page = context.pages()[0] || await context.newPage();
  const log = new ConsoleLog(page);
  const hosts = [];
  const probed = new Promise((resolve) => {
    page.on("request", (r) => {
      const url = new URL(r.url());
      hosts.push(url.host);
      if (/\/probe$/.test(url.pathname) || url.host === "www.example.com") resolve(url.href);
    });
  });
  await page.goto(`${origin}index.html?${CRAFTED}`);
  let timer;
  const late = new Promise((_, no) => {
    timer = setTimeout(() => no(new Error(`no network probe within 120 s\n${log.tail()}`)), 120_000);
  });
  const probe = await Promise.race([probed, late]).finally(() => clearTimeout(timer));
  return { context, page, log, hosts, probe };
}

describe("a link to the game", () => {
  test("cannot move its addresses or run a script off this machine", SLOW, async () => {
    const { context, page, log, hosts, probe } = await openCrafted(`http://${HOST}:${server.port}/`);
    try {
      assert.equal(new URL(page.url()).hostname, HOST);
      assert.equal(probe, "https://www.example.com/", "the probe goes to the configured address");
      await page.waitForTimeout(3000);   // the promotion's check asks soon after the start
      assert.ok(!hosts.includes(ELSEWHERE), `the page asked ${ELSEWHERE}: ${hosts.join(" ")}`);
      const ignored = log.lines.filter((l) => /\?script= and \?set= are ignored/.test(l.text));
      assert.equal(ignored.length, 1, log.tail());
      assert.ok(!log.lines.some((l) => l.type === "log" && l.text === "Garage"), "the script ran");
      assert.ok(!server.requests.includes("/tests/boot.tvs"), "the script was fetched");
    } finally {
      await context.close();
    }
  });

  test("still steers the game on loopback (the tests' own way in)", SLOW, async () => {
    const { context, log, probe } = await openCrafted(server.url);
    try {
      assert.equal(probe, `http://${ELSEWHERE}/probe`);
      await log.next(/^Garage$/, 120);
      assert.ok(!log.lines.some((l) => /are ignored/.test(l.text)), log.tail());
    } finally {
      await context.close();
    }
  });
});
