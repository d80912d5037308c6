// Thirty frames a second on a phone's canvas (Chromium as a Pixel 7 held sideways, WebGL in
// software): a drive whose frames are slowed draws its 3D view at a smaller share of the canvas,
// a step a second at most and never under half its sides; the first start picks a quality
// level from the garage's frames and keeps it for the next start, and a player's own choice
// stands over the pick.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { ConsoleLog, launchPhone, newProfileDir, removeDir, serve } from "./harness.mjs";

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

async function run(script, dir = newProfileDir()) {
  if (!profiles.includes(dir)) profiles.push(dir);
  const context = await launchPhone(dir);
  const page = context.pages()[0] || await context.newPage();
  const log = new ConsoleLog(page);
  await page.goto(`${server.url}index.html?script=tests/${script}`);
  return { context, page, log, dir };
}

// The game's own log lines (the page shows them as warnings).
const gameLines = (log, re) => log.lines.filter((l) => l.type !== "log" && re.test(l.text));

describe("the frame rate on a phone", () => {
  test("a slowed drive shrinks the 3D view once a second at most, down to half its sides", SLOW, async () => {
    const { context, log } = await run("slowed_drive.tvs");
    try {
      const slowed = await log.next(/^\d\.\d{3} \d+x\d+$/, 240);
      const fixed = await log.next(/^\d\.\d{3} \d+x\d+$/, 60);
      const share = Number(slowed.text.split(" ")[0]);
      assert.ok(share < 1 && share >= 0.5, `the 3D view at ${slowed.text} of a 2265x945 canvas`);
      assert.equal(fixed.text, "1.000 2265x945", "without the dynamic resolution the 3D view is the canvas's size");
      const changes = gameLines(log, /^front: the 3D view at /);
      assert.ok(changes.length >= 1, "no change was logged");
      for (const c of changes) {
        assert.ok(Number(c.text.split(" ")[5]) >= 0.5, `under half the sides: ${c.text}`);
      }
      for (let i = 1; i < changes.length; i++) {
        assert.ok(changes[i].at - changes[i - 1].at >= 900, `two changes ${Math.round(changes[i].at - changes[i - 1].at)} ms apart`);
      }
    } finally {
      await context.close();
    }
  });

  test("the first start picks a level from the garage's frames and the next start keeps it", SLOW, async () => {
    const first = await run("first_start.tvs");
    let level;
    try {
      level = (await first.log.next(/^\S+$/, 180)).text;
      assert.match(level, /^[012]$/);
      assert.equal((await first.log.next(/^\S+$/)).text, "absent", "the pick is not the player's choice");
      const pick = gameLines(first.log, /^front: first start on a 2265x945 window, garage frames at [\d.]+ ms: quality \d$/);
      assert.equal(pick.length, 1, first.log.tail());
      assert.ok(pick[0].text.endsWith(`quality ${level}`), pick[0].text);
    } finally {
      await first.context.close();
    }
    const again = await run("quality_kept.tvs", first.dir);
    try {
      assert.equal((await again.log.next(/^\S+$/, 180)).text, level);
      assert.equal(gameLines(again.log, /^front: first start/).length, 0, "picked again");
    } finally {
      await again.context.close();
    }
  });

  test("a level the player chooses before the pick stands, at this start and the next", SLOW, async () => {
    const first = await run("quality_chosen.tvs");
    try {
      assert.equal((await first.log.next(/^\S+$/, 180)).text, "0");
      assert.equal(gameLines(first.log, /^front: first start/).length, 0, "picked over the player's choice");
    } finally {
      await first.context.close();
    }
    const again = await run("quality_kept.tvs", first.dir);
    try {
      assert.equal((await again.log.next(/^\S+$/, 180)).text, "0");
    } finally {
      await again.context.close();
    }
  });
});
