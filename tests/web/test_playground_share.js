// The playground's Share: the address it makes (kept query, the fragment the base64url of the
// text's deflate-raw, copied to the clipboard) opens elsewhere with the same text and frame;
// padding is accepted; damaged, random, too large and megabyte-inflating fragments give a
// message with the page alive and the text kept; a script over the limit is refused at share
// time with the address unchanged.
"use strict";
const zlib = require("zlib");
const lib = require("./lib");
const pg = require("./playground_lib");

const SEED = 5;
// Not only ASCII, and seeded: the frame shows the roll, so the seed must reach the run.
const SHARED = [
  "-- NAME: Shared",
  "-- Grüße, 世界 ✓",
  "local roll = math.random(1, 100000)",
  "function draw()",
  "  renderer.clear()",
  '  renderer.text(10, 10, "SHARED " .. roll, true)',
  "  renderer.rect(20, 40, roll % 300 + 10, 30, true, true)",
  "end",
  "",
].join("\n");

// Pseudo-random bytes, the same every run, that are no deflate-raw stream.
function randomBytes(count) {
  const bytes = Buffer.alloc(count);
  let state = 12345;
  for (let i = 0; i < count; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[i] = state >>> 24;
  }
  let inflates = true;
  try {
    zlib.inflateRawSync(bytes);
  } catch (error) {
    inflates = false;
  }
  lib.check(!inflates, "the random bytes happen to inflate");
  return bytes;
}

const fragmentOf = (bytes) => zlib.deflateRawSync(bytes).toString("base64url");

async function hrefOf(page) {
  return page.evaluate(() => location.href);
}

async function waitForHashChange(page, before, what) {
  return pg.waitFor(async () => {
    const href = await hrefOf(page);
    return href !== before && new URL(href).hash.length > 1 ? href : undefined;
  }, () => `${what}: the address stayed ${before}`);
}

pg.runPlayground(async ({ browser, url, origin, artifacts }) => {
  const log = [];
  const sharer = await browser.createBrowserContext();
  await pg.allowClipboard(sharer, origin);
  const seeded = `${url}?seed=${SEED}`;
  const page = await pg.openPlayground(sharer, seeded, { log });
  const expected = pg.kelvoRun(SHARED, { seed: SEED, keep: artifacts });
  lib.check(pg.kelvoRun(SHARED, { seed: SEED + 1 }).pictures[0].bits !== expected.pictures[0].bits,
            "the shared script's frame does not show the seed");
  await pg.pasteScript(page, SHARED);
  await page.click("#run");
  await pg.waitForScreen(page, expected.pictures[0], "the script to share, seeded", artifacts);

  // The address: the query kept, the fragment exactly the text's deflate-raw in base64url.
  const before = await hrefOf(page);
  await page.bringToFront();
  await page.click("#share");
  const address = await waitForHashChange(page, before, "Share");
  const parsed = new URL(address);
  lib.check(parsed.origin + parsed.pathname === new URL(url).origin + new URL(url).pathname &&
            parsed.search === `?seed=${SEED}`, `Share made the address ${address}`);
  const fragment = parsed.hash.slice(1);
  lib.check(/^[A-Za-z0-9_-]+$/.test(fragment), `the fragment is no unpadded base64url: ${fragment}`);
  let inflated = null;
  try {
    inflated = zlib.inflateRawSync(Buffer.from(fragment, "base64url")).toString("utf8");
  } catch (error) {
    throw new Error(`the fragment does not inflate as deflate-raw: ${error.message}`);
  }
  lib.check(inflated === SHARED, `the fragment holds ${JSON.stringify(inflated)}`);
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  lib.check(copied === address, `the clipboard holds ${JSON.stringify(copied)}, not the address`);

  // Opened where nothing was edited before: the same text, run, the same frame.
  const other = await browser.createBrowserContext();
  const opened = await pg.openPlayground(other, address, { log });
  const text = await pg.editorText(opened);
  lib.check(text === SHARED, `the shared address opened ${JSON.stringify(text.slice(0, 80))}`);
  await pg.waitForScreen(opened, expected.pictures[0], "the shared script's frame in a new page", artifacts);
  lib.check((await hrefOf(opened)) === address, `opening the address changed it to ${await hrefOf(opened)}`);
  // Padding is accepted, and any deflate-raw stream of the text will do.
  let padded = SHARED;
  while (fragmentOf(Buffer.from(padded)).length % 4 === 0) padded += "-- padding\n";
  const paddedFragment = fragmentOf(Buffer.from(padded));
  const withPadding = await pg.openPlayground(
    other, `${seeded}#${paddedFragment}${"=".repeat(4 - (paddedFragment.length % 4))}`, { log });
  const paddedText = await pg.editorText(withPadding);
  lib.check(paddedText === padded, `a padded fragment opened ${JSON.stringify(paddedText.slice(0, 80))}`);
  await pg.waitForError(withPadding, "", "the padded fragment's script ran");
  await withPadding.close();
  await opened.close();
  await other.close();

  // Bad fragments, where SHARED was edited last: a message, the page alive, SHARED kept.
  const damaged = [
    ["a fragment cut in half", fragment.slice(0, Math.floor(fragment.length / 2))],
    ["a fragment that is no base64", "!!not~base64!!"],
    ["a fragment of random bytes", randomBytes(300).toString("base64url")],
    ["a fragment that inflates one byte past the limit", fragmentOf(Buffer.from(pg.scriptOfSize(pg.SCRIPT_LIMIT + 1, "Over")))],
    ["a fragment that inflates to 16 MiB", fragmentOf(Buffer.alloc(16 << 20, "-"))],
  ];
  for (const [what, bad] of damaged) {
    const badPage = await pg.openPlayground(sharer, `${seeded}#${bad}`, { log });
    const message = await pg.waitForError(badPage, (shown) => shown !== "", `${what} gave no message`);
    const kept = await pg.editorText(badPage);
    lib.check(kept === SHARED, `${what} (message ${JSON.stringify(message)}): the editor holds ` +
              `${JSON.stringify(kept.slice(0, 80))}, not the text edited last`);
    await pg.checkAlive(badPage, log, what);
    await badPage.click("#run");
    await pg.waitForScreen(badPage, expected.pictures[0], `Run after ${what}`, artifacts);
    await pg.waitForError(badPage, "", `Run after ${what} cleared its message`);
    await badPage.close();
  }

  // Where nothing was edited, a bad fragment opens what a plain load opens, with the message.
  const fresh = await browser.createBrowserContext();
  const plain = await pg.openPlayground(fresh, seeded, { log });
  const plainText = await pg.editorText(plain);
  await plain.close();
  const freshBad = await pg.openPlayground(fresh, `${seeded}#${damaged[0][1]}`, { log });
  await pg.waitForError(freshBad, (shown) => shown !== "", "a damaged fragment in a fresh browser gave no message");
  lib.check((await pg.editorText(freshBad)) === plainText,
            "in a fresh browser a damaged fragment opened other than a plain load's text");
  await pg.checkAlive(freshBad, log, "a damaged fragment in a fresh browser");
  await fresh.close();

  // Over the limit Share refuses, the address unchanged; at the limit it shares.
  await page.bringToFront();
  const atLimit = pg.scriptOfSize(pg.SCRIPT_LIMIT, "At Limit");
  const overLimit = pg.scriptOfSize(pg.SCRIPT_LIMIT + 1, "Over");
  await pg.pasteScript(page, overLimit);
  const unchanged = await hrefOf(page);
  await page.click("#share");
  await pg.waitForError(page, (shown) => shown !== "", "Share of a script over the limit gave no message");
  lib.check((await hrefOf(page)) === unchanged, `Share of a script over the limit changed the address to ${await hrefOf(page)}`);
  lib.check((await pg.editorText(page)) === overLimit, "Share of a script over the limit changed the text");
  await pg.pasteScript(page, atLimit);
  await page.click("#share");
  const limitAddress = await waitForHashChange(page, unchanged, "Share of a script at the limit");
  const limitText = zlib.inflateRawSync(Buffer.from(new URL(limitAddress).hash.slice(1), "base64url")).toString();
  lib.check(limitText === atLimit, "the address of a script at the limit does not hold it");
  await pg.checkAlive(page, log, "after sharing");
  await sharer.close();
});
