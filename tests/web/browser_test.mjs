// Dotfield and the examples in headless Chromium, driven by playwright-core:
// the pages of build-web/ served from this process on a free port.
//   node --test tests/web/browser_test.mjs
// Environment: ZORVO_WEB_PAGES (the pages, default build-web/),
// ZORVO_SHOT_CHECK (the native dotfield_shot_check program), ZORVO_WEB_WORK
// (where screenshots and frames go), ZORVO_CHROMIUM (the browser, default
// chromium on PATH).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createServer } from "node:http";
import { mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { dirname, extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
const pages = resolve(process.env.ZORVO_WEB_PAGES ?? join(here, "../../build-web"));
const work = resolve(process.env.ZORVO_WEB_WORK ?? join(pages, "test-work"));
mkdirSync(work, { recursive: true });

// ---------------------------------------------------------------------------
// The server: static files under `pages`, nothing outside it.

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".ttf": "font/ttf",
};

// Pages are cross-origin isolated, as scripts/web.sh serve serves them; the
// same files under /plain/ come without the isolation headers.
function serve(root) {
  const server = createServer((request, response) => {
    let path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const plain = path.startsWith("/plain/");
    if (plain) path = path.slice("/plain".length);
    const isolation = plain ? {} : { "Cross-Origin-Opener-Policy": "same-origin",
                                     "Cross-Origin-Embedder-Policy": "require-corp" };
    let file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (statSync(file).isDirectory()) file = join(file, "index.html");
      const body = readFileSync(file);
      response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream",
                                ...isolation });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, "127.0.0.1", () => done(server)));
}

// ---------------------------------------------------------------------------
// The browser and pages.

let server;
let browser;
let base;

function chromiumPath() {
  if (process.env.ZORVO_CHROMIUM) return process.env.ZORVO_CHROMIUM;
  const found = spawnSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" });
  return found.stdout.trim() || "/usr/bin/chromium";
}

before(async () => {
  server = await serve(pages);
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    // The machine's network is closed: no background connections. Web Audio
    // starts without a user's gesture.
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync",
           "--autoplay-policy=no-user-gesture-required"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Opens build-web/NAME/ and waits until the program runs. The page's console
// lines and message boxes are kept on the returned record.
async function open(name, { beforeLoad, hasTouch = false } = {}) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 700 }, hasTouch });
  const record = { page, console: [], dialogs: [] };
  page.on("console", (m) => record.console.push(m.text()));
  page.on("pageerror", (e) => record.console.push(`page error: ${e.message}`));
  page.on("dialog", async (d) => {
    record.dialogs.push(d.message());
    await d.accept();
  });
  if (beforeLoad) await page.addInitScript(beforeLoad);
  await page.goto(`${base}/${name}/`);
  await page.waitForFunction(() => {
    const s = document.getElementById("status").textContent;
    return s !== "loading";
  }, null, { timeout: 20000 });
  return record;
}

const status = (page) => page.locator("#status").textContent();

// The status line once the program has ended ("exit" and its exit code).
async function exitStatus(page) {
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("exit"));
  return status(page);
}

// The canvas's pixels as {width, height, rgba}.
async function canvasPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const c = document.getElementById("canvas");
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let text = "";
    for (let i = 0; i < d.length; i += 8192) {
      text += String.fromCharCode.apply(null, d.subarray(i, i + 8192));
    }
    return { width: c.width, height: c.height, data: btoa(text) };
  });
  return { width, height, rgba: new Uint8Array(Buffer.from(data, "base64")) };
}

// The red, green and blue of pixel (x, y) of such pixels.
function rgbAt({ width, rgba }, x, y) {
  const i = 4 * (y * width + x);
  return Array.from(rgba.subarray(i, i + 3));
}

// Runs `action` (a key press, say) and returns the loudest level of every
// sample the output mixed from just before it, once that reaches `enough`
// (or what it reached in 20 s): the output's own record, so a page slowed
// down by a busy machine cannot miss a short sound.
async function heardAfter(page, action, enough) {
  await page.evaluate(() => { Module.zorvoAudio.peak = 0; });
  await action();
  await page.waitForFunction((level) => Module.zorvoAudio.peak >= level, enough,
                             { timeout: 20000 }).catch(() => {});
  return page.evaluate(() => Module.zorvoAudio.peak);
}

// Waits until `frames` more animation frames have run in the page.
function frames(page, count) {
  return page.evaluate((n) => new Promise((done) => {
    const step = () => (--n <= 0 ? done() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), count);
}

function writePpm(path, { width, height, rgba }) {
  const header = Buffer.from(`P6\n${width} ${height}\n255\n`);
  const rgb = Buffer.alloc(width * height * 3);
  for (let p = 0; p < width * height; ++p) {
    rgb[3 * p] = rgba[4 * p];
    rgb[3 * p + 1] = rgba[4 * p + 1];
    rgb[3 * p + 2] = rgba[4 * p + 2];
  }
  writeFileSync(path, Buffer.concat([header, rgb]));
}

// A channel widened from `bits` bits to 8 by bit replication has its top bits
// repeated in its low bits.
function replicated(value, bits) {
  const top = value >> (8 - bits);
  let widened = 0;
  for (let filled = 0; filled < 8; filled += bits) widened = (widened << bits) | top;
  return ((widened >> (Math.ceil(8 / bits) * bits - 8)) & 0xff) === value;
}

// ---------------------------------------------------------------------------
// Dotfield

test("Dotfield shows the lattice turning, in 5-6-5 colours, and ends on Escape", async () => {
  const { page, console: lines, dialogs } = await open("dotfield");
  assert.equal(await status(page), "running", lines.join("\n"));
  await frames(page, 5);
  const first = await canvasPixels(page);
  // One degree per frame: a turn shows within a few frames. Waits up to 5 s.
  let second = first;
  for (let tries = 0; tries < 50 && Buffer.compare(first.rgba, second.rgba) === 0; ++tries) {
    await frames(page, 6);
    second = await canvasPixels(page);
  }
  assert.equal(first.width, 800);
  assert.equal(first.height, 400);

  // Only dots, and only inside the lattice's bounds (the window test's checker).
  writePpm(join(work, "dotfield-first.ppm"), first);
  writePpm(join(work, "dotfield-second.ppm"), second);
  assert.ok(process.env.ZORVO_SHOT_CHECK, "ZORVO_SHOT_CHECK names the checker of the bounds");
  const check = spawnSync(process.env.ZORVO_SHOT_CHECK,
                          ["9", "9", join(work, "dotfield-first.ppm"),
                           join(work, "dotfield-second.ppm")], { encoding: "utf8" });
  assert.equal(check.status, 0, check.stdout + check.stderr);
  assert.notEqual(Buffer.compare(first.rgba, second.rgba), 0, "the picture did not turn");

  // Every colour on the canvas is a 5-6-5 pixel widened by bit replication.
  let lit = 0;
  for (let p = 0; p < first.rgba.length; p += 4) {
    const [r, g, b, a] = first.rgba.subarray(p, p + 4);
    if (r | g | b) ++lit;
    if (a !== 255 || !replicated(r, 5) || !replicated(g, 6) || !replicated(b, 5)) {
      assert.fail(`pixel ${p / 4} is (${r}, ${g}, ${b}, ${a})`);
    }
  }
  assert.ok(lit > 343 * 20, `only ${lit} lit pixels`);

  // The page as a visitor sees it: the canvas and the status line below it.
  const box = await page.locator("#canvas").boundingBox();
  await page.screenshot({ path: join(work, "dotfield-page.png"),
                          clip: { x: box.x, y: box.y, width: box.width, height: box.height + 28 } });
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  assert.deepEqual(dialogs, []);
  assert.ok(lines.some((l) => l.includes("debug.txt: ")), "the debug log is not on the console");
  await page.close();
});

test("a hidden page stops presenting and presents again once shown", async () => {
  const { page } = await open("dotfield");
  await frames(page, 5);
  // The page goes to the background: hidden, and the event that says so.
  await page.evaluate(() => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => true });
    document.dispatchEvent(new Event("visibilitychange"));
  });
  await frames(page, 3);
  const hidden = await canvasPixels(page);
  await frames(page, 20);
  const later = await canvasPixels(page);
  assert.equal(Buffer.compare(hidden.rgba, later.rgba), 0, "a hidden page presented");
  await page.evaluate(() => {
    delete document.hidden;
    document.dispatchEvent(new Event("visibilitychange"));
  });
  let shown = later;
  for (let tries = 0; tries < 50 && Buffer.compare(shown.rgba, later.rgba) === 0; ++tries) {
    await frames(page, 6);
    shown = await canvasPixels(page);
  }
  assert.notEqual(Buffer.compare(shown.rgba, later.rgba), 0, "the page did not present again");
  await page.close();
});

// ---------------------------------------------------------------------------
// Typing and the mouse

// The pixels of the canvas region at (x, y), `width` x 16, lit (brighter than
// half) as a string of 0 and 1; and the same for `text` drawn by the page's
// own canvas in the font the program uses.
async function textMask(page, x, y, width, text) {
  return page.evaluate(({ x, y, width, text }) => {
    const c = document.getElementById("canvas");
    const shown = c.getContext("2d").getImageData(x, y, width, 16).data;
    const probe = document.createElement("canvas");
    probe.width = width;
    probe.height = 16;
    const context = probe.getContext("2d");
    context.font = '13px "Zorvo DejaVu Sans"';
    context.fillStyle = "#fff";
    const ascent = Module.zorvoText.ascent;
    context.fillText(text, 0, ascent);
    const expected = context.getImageData(0, 0, width, 16).data;
    let a = "", b = "";
    for (let p = 0; p < width * 16; ++p) {
      a += shown[4 * p] > 115 ? "1" : "0";
      b += expected[4 * p + 3] > 128 ? "1" : "0";
    }
    return { shown: a, expected: b };
  }, { x, y, width, text });
}

function assertSameText(mask, what) {
  let ink = 0, differ = 0;
  for (let i = 0; i < mask.expected.length; ++i) {
    if (mask.expected[i] === "1") ++ink;
    if (mask.expected[i] !== mask.shown[i]) ++differ;
  }
  assert.ok(ink > 20, `${what}: the expected text has no ink`);
  assert.ok(differ <= ink * 0.05, `${what}: ${differ} of ${ink} ink pixels differ`);
}

// The colour input_echo's box of FillBox(..., r, g, b) shows: packed as
// 5-5-5, that 16-bit value read as 5-6-5 and widened by bit replication.
function echoBoxColour(r, g, b) {
  const k = ((r & ~7) << 7) + ((g & ~7) << 2) + (b >> 3);
  const widen = (v, bits) => (v << (8 - bits)) | (v >> (2 * bits - 8));
  return [widen(k >> 11, 5), widen((k >> 5) & 63, 6), widen(k & 31, 5)];
}

test("input_echo shows typed characters, Backspace and Return, and the mouse in canvas pixels",
     async () => {
  const { page, console: lines } = await open("input_echo");
  assert.equal(await status(page), "running", lines.join("\n"));
  await frames(page, 3);
  await page.keyboard.type("Zorvo 42");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Enter");
  await page.keyboard.type("ok");
  await frames(page, 3);
  // The console's last two lines: the cursor's line at y 330, the one above at 312.
  assertSameText(await textMask(page, 10, 312, 120, "Zorvo 4"), "the line above");
  assertSameText(await textMask(page, 10, 330, 120, "ok"), "the cursor's line");
  // The same 16-pixel line box as natively.
  assert.equal(await page.evaluate(() => Module.zorvoText?.height), 16);

  // CSS draws the 640 x 360 canvas one and a half times as large: the mouse
  // is still in back-buffer pixels, and the box follows it there.
  await page.evaluate(() => { document.getElementById("canvas").style.width = "960px"; });
  const box = await page.locator("#canvas").boundingBox();
  assert.equal(box.width, 960);
  await page.mouse.move(box.x + 1.5 * 300 + 0.5, box.y + 1.5 * 200 + 0.5);
  await page.mouse.down();
  await frames(page, 3);
  const shot = await canvasPixels(page);
  const at = (x, y) => rgbAt(shot, x, y);
  // Held left button: FillBox(294, 194, 306, 206, 255, 90, 90).
  const red = at(300, 200);
  assert.deepEqual(red, echoBoxColour(255, 90, 90));
  assert.deepEqual(at(294, 194), red);
  assert.deepEqual(at(306, 206), red);
  assert.notDeepEqual(at(307, 200), red);
  assert.notDeepEqual(at(293, 200), red);
  await page.mouse.up();
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});

// Waits until the page's console has printed `line` (polled, up to 20 s).
async function consoleLine(lines, line) {
  for (let i = 0; i < 400 && !lines.includes(line); ++i) {
    await new Promise((done) => setTimeout(done, 50));
  }
  assert.ok(lines.includes(line), `no "${line}" in:\n${lines.join("\n")}`);
}

// Before the program starts, the page's Gamepad API is replaced by a list
// the test fills: window.zorvoTestPads.
function fakeGamepads() {
  window.zorvoTestPads = [];
  navigator.getGamepads = () => window.zorvoTestPads;
  window.zorvoTestPad = (index, id) => ({
    id, index, connected: true, mapping: "standard", axes: [0, 0, 0, 0],
    buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
  });
}

test("clicks, the wheel over the canvas and gamepads reach the program", async () => {
  const { page, console: lines } = await open("tests/input_probe", { beforeLoad: fakeGamepads });
  assert.equal(await status(page), "running", lines.join("\n"));
  const box = await page.locator("#canvas").boundingBox();
  await page.mouse.move(box.x + 100, box.y + 100);
  await page.mouse.wheel(0, -100);  // one notch away from the user
  await consoleLine(lines, "wheel 1.000");
  await page.mouse.wheel(0, 50);
  await consoleLine(lines, "wheel -0.500");
  await page.mouse.click(box.x + 100, box.y + 100, { button: "right" });
  await consoleLine(lines, "pressed 2");
  await consoleLine(lines, "released 2");

  // Pad 1 arrives while pad 0 is missing: it keeps its browser index.
  await page.evaluate(() => { zorvoTestPads[1] = zorvoTestPad(1, "Test Pad (STANDARD GAMEPAD)"); });
  await consoleLine(lines, "pad 1 added Test Pad (STANDARD GAMEPAD)");
  await page.evaluate(() => {
    const pad = zorvoTestPads[1];
    pad.buttons[0] = { pressed: true, value: 1 };   // A
    pad.buttons[16] = { pressed: true, value: 1 };  // the guide button
    pad.buttons[7] = { pressed: false, value: 1 };  // right trigger, pulled
    pad.axes = [-1, 0.05, 0, 0];                    // left stick: full left, y at rest
  });
  await consoleLine(lines, "pad 1 down 0");
  await consoleLine(lines, "pad 1 down 5");
  await consoleLine(lines, "pad 1 axis 0 -1.000");
  await consoleLine(lines, "pad 1 axis 5 1.000");
  assert.ok(!lines.some((l) => l.startsWith("pad 1 axis 1")), "a stick at rest reads 0");
  await page.evaluate(() => { zorvoTestPads[1] = null; });
  await consoleLine(lines, "pad 1 up 0");
  await consoleLine(lines, "pad 1 removed");
  assert.ok(!lines.some((l) => l.startsWith("pad 0")), lines.join("\n"));

  // The resizable window's canvas is the largest whole multiple of 320 x 200
  // that fits the page, and follows it.
  const fit = () => page.evaluate(() => {
    const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
    return { width: r.width, height: r.height, top: r.top, innerWidth: window.innerWidth,
             innerHeight: window.innerHeight };
  });
  for (const viewport of [{ width: 1000, height: 700 }, { width: 700, height: 520 }]) {
    await page.setViewportSize(viewport);
    await page.waitForFunction((w) => window.innerWidth === w, viewport.width);
    await frames(page, 2);
    const f = await fit();
    const factor = f.width / 320;
    assert.ok(Number.isInteger(factor) && factor >= 1, JSON.stringify(f));
    assert.equal(f.height, 200 * factor, JSON.stringify(f));
    assert.ok(f.width <= f.innerWidth && f.top + f.height <= f.innerHeight, JSON.stringify(f));
    assert.ok(320 * (factor + 1) > f.innerWidth || f.top + 200 * (factor + 1) > f.innerHeight,
              `a larger multiple fits: ${JSON.stringify(f)}`);
  }
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});

// Every 5-6-5 value reaches the canvas widened by bit replication, through
// the SIMD kernel and through the plain one (ZORVO_NO_SIMD) alike.
test("every 16-bit colour is shown exactly, with and without ZORVO_NO_SIMD", async () => {
  const expected = new Uint8Array(256 * 256 * 4);
  for (let v = 0; v < 65536; ++v) {
    const r = v >> 11, g = (v >> 5) & 63, b = v & 31;
    expected.set([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), 255], 4 * v);
  }
  for (const plain of [false, true]) {
    const { page, console: lines } = await open("tests/expand_probe", {
      beforeLoad: plain ? () => { window.zorvoTestPlain = true; } : undefined,
    });
    assert.equal(await status(page), "running", lines.join("\n"));
    await frames(page, 3);
    const shown = await canvasPixels(page);
    assert.deepEqual([shown.width, shown.height], [256, 256]);
    const wrong = expected.findIndex((byte, i) => shown.rgba[i] !== byte);
    assert.equal(wrong, -1, `plain ${plain}: value ${wrong >> 2} shows as ` +
                 `${Array.from(shown.rgba.subarray(wrong & ~3, (wrong & ~3) + 4))}`);
    await page.keyboard.press("Escape");
    assert.equal(await exitStatus(page), "exit 0");
    await page.close();
  }
});

// Reading the Gamepad API starts the browser's polling of the devices, a
// thread that runs each frame from then on: a program that never asks about
// gamepads (Dotfield) must not touch it; one that asks (the input probe) does.
test("the page reads the Gamepad API only once the program asks about gamepads", async () => {
  const counting = () => {
    window.zorvoPadReads = 0;
    navigator.getGamepads = () => { ++window.zorvoPadReads; return []; };
  };
  const reads = async (name) => {
    const { page, console: lines } = await open(name, { beforeLoad: counting });
    assert.equal(await status(page), "running", lines.join("\n"));
    await frames(page, 10);
    const count = await page.evaluate(() => window.zorvoPadReads);
    await page.close();
    return count;
  };
  assert.equal(await reads("dotfield"), 0);
  assert.ok(await reads("tests/input_probe") > 0);
});

test("BasePath is the page's root and PrefPath keeps its files across a reload", async () => {
  const { page, console: lines } = await open("tests/folders_probe");
  assert.equal(await status(page), "running", lines.join("\n"));
  await consoleLine(lines, "base /");
  await consoleLine(lines, "pref /persistent/Zorvo Tests/Folders/");
  await consoleLine(lines, "count 0");
  await page.evaluate(() => new Promise((done) => Module.zorvoSyncPersistent(done)));
  await page.reload();
  await page.waitForFunction(() => document.getElementById("status").textContent === "running",
                             null, { timeout: 20000 });
  await consoleLine(lines, "count 1");
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});

test("a Font opened from a TrueType file in the page's files draws its own glyphs, as measured", async () => {
  const { page, console: lines } = await open("tests/text_probe");
  assert.equal(await status(page), "running", lines.join("\n"));
  await consoleLine(lines, "text_probe: opened 1, missing file 0");
  // The browser loads the face on its own time: the probe reports once its
  // DrawText has drawn (polled, up to 20 s).
  const find = (prefix) => lines.find((l) => l.startsWith(prefix));
  for (let i = 0; i < 400 && !find("text_probe: measured"); ++i) {
    await new Promise((done) => setTimeout(done, 50));
  }
  const measured = find("text_probe: measured");
  assert.ok(measured, lines.join("\n"));
  const numbers = (line) => line.match(/\d+/g).map(Number);
  const [w, h, x, y, plainW, plainH, plainDrawn, differ] = numbers(measured);
  const [lit, x0, y0, x1, y1] = numbers(find("text_probe: font lit"));
  const [plainLit] = numbers(find("text_probe: default lit"));
  // The measured box holds every pixel lit, and the ink reaches across it.
  assert.ok(lit > 300 && plainLit > 300 && plainDrawn === 1, lines.join("\n"));
  assert.ok(x0 >= x && y0 >= y && x1 < x + w && y1 < y + h, `${measured}; ${x0},${y0}-${x1},${y1}`);
  assert.ok(x1 >= x + w - 1 - 4, `ink ends at ${x1}, the box at ${x + w - 1}`);
  assert.ok(h >= 21 && h <= 29 && plainH >= 21 && plainH <= 29, measured);
  // Another font: other pixels, and another width for the same line.
  assert.ok(differ > lit / 4, measured);
  assert.notEqual(w, plainW, measured);
  // The screen shows what the font lit, pixel for pixel.
  await frames(page, 3);
  const shot = await canvasPixels(page);
  let shown = 0, sx0 = shot.width, sy0 = shot.height, sx1 = -1, sy1 = -1;
  for (let py = 0; py < shot.height; ++py) {
    for (let px = 0; px < shot.width; ++px) {
      const [r, g, b] = rgbAt(shot, px, py);
      if ((r | g | b) === 0) continue;
      ++shown, sx0 = Math.min(sx0, px), sy0 = Math.min(sy0, py), sx1 = Math.max(sx1, px), sy1 = Math.max(sy1, py);
    }
  }
  assert.deepEqual([shown, sx0, sy0, sx1, sy1], [lit, x0, y0, x1, y1]);
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});

test("a one-finger touch is the left mouse button where the finger is", async () => {
  const { page, console: lines } = await open("input_echo", { hasTouch: true });
  assert.equal(await status(page), "running", lines.join("\n"));
  await frames(page, 3);
  const box = await page.locator("#canvas").boundingBox();
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points });
  // input_echo's box at the mouse: (255, 90, 90) while the left button is
  // held, (90, 90, 90) without a button.
  const boxColour = async (x, y) => {
    await frames(page, 3);
    return rgbAt(await canvasPixels(page), x, y);
  };
  const finger = (x, y, id = 0) => ({ x: box.x + x + 0.5, y: box.y + y + 0.5, id });
  const held = echoBoxColour(255, 90, 90), none = echoBoxColour(90, 90, 90);
  await touch("touchStart", [finger(100, 80)]);
  assert.deepEqual(await boxColour(100, 80), held);
  // It follows the finger; a second finger changes nothing.
  await touch("touchMove", [finger(200, 150)]);
  await touch("touchStart", [finger(200, 150), finger(400, 300, 1)]);
  assert.deepEqual(await boxColour(200, 150), held);
  assert.notDeepEqual(await boxColour(400, 300), held);
  await touch("touchEnd", [finger(200, 150)]);
  await touch("touchEnd", []);
  assert.deepEqual(await boxColour(200, 150), none);
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});

// ---------------------------------------------------------------------------
// Full screen

test("a full-screen program fills the page's screen, scaled with its aspect kept", async () => {
  const { page, console: lines } = await open("tests/fullscreen_probe");
  assert.equal(await status(page), "running", lines.join("\n"));
  await frames(page, 3);
  // The browser grants full screen at the user's first key press or click.
  await page.keyboard.press("Shift");
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById("canvas"),
                             null, { timeout: 20000 });
  await frames(page, 3);
  const view = await page.evaluate(() => {
    const c = document.getElementById("canvas"), r = c.getBoundingClientRect();
    return { width: c.width, height: c.height, left: r.left, top: r.top, cssWidth: r.width,
             cssHeight: r.height, screenWidth: window.innerWidth, screenHeight: window.innerHeight };
  });
  assert.deepEqual([view.width, view.height], [320, 200]);
  assert.deepEqual([view.cssWidth, view.cssHeight], [view.screenWidth, view.screenHeight]);

  // The picture is 320 x 200 scaled by the smaller ratio and centred: the
  // mouse over its pixel (240, 50) is at (240, 50) in the back buffer.
  const scale = Math.min(view.cssWidth / 320, view.cssHeight / 200);
  const left = view.left + (view.cssWidth - 320 * scale) / 2;
  const top = view.top + (view.cssHeight - 200 * scale) / 2;
  await page.mouse.move(left + 240.5 * scale, top + 50.5 * scale);
  await frames(page, 3);
  const shot = await canvasPixels(page);
  const at = (x, y) => rgbAt(shot, x, y);
  assert.deepEqual(at(240, 50), [255, 255, 255]);
  assert.deepEqual(at(236, 50), [0, 0, 255]);
  assert.deepEqual(at(100, 100), [255, 0, 0]);
  assert.deepEqual(at(200, 100), [0, 0, 255]);
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});

// ---------------------------------------------------------------------------
// Gestures

test("a sideways wheel or swipe over the page leaves the page where it is", async () => {
  // A page visited before, so that going back would have somewhere to go.
  const game = await browser.newPage({ viewport: { width: 1000, height: 700 } });
  await game.goto(`${base}/index.html`);
  await game.goto(`${base}/dotfield/`);
  await game.waitForFunction(() => document.getElementById("status").textContent === "running",
                             null, { timeout: 20000 });
  const url = game.url();
  // Neither the root nor the body lets an overscroll reach the browser.
  const behaviour = await game.evaluate(() => [document.documentElement, document.body].map(
    (e) => getComputedStyle(e).overscrollBehaviorX));
  assert.deepEqual(behaviour, ["none", "none"]);
  // A sideways wheel over the canvas is kept from the browser.
  const kept = await game.evaluate(() => {
    const e = new WheelEvent("wheel", { deltaX: -400, deltaY: 0, bubbles: true, cancelable: true });
    document.getElementById("canvas").dispatchEvent(e);
    return e.defaultPrevented;
  });
  assert.ok(kept, "the sideways wheel went on to the browser");
  const box = await game.locator("#canvas").boundingBox();
  await game.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  for (let i = 0; i < 10; ++i) await game.mouse.wheel(-600, 0);
  await frames(game, 5);
  assert.equal(game.url(), url);
  assert.equal(await status(game), "running");
  await game.keyboard.press("Escape");
  assert.equal(await exitStatus(game), "exit 0");
  await game.close();
});

// ---------------------------------------------------------------------------
// Sound

// The three sound outputs: the worklet fed through shared memory (the page
// cross-origin isolated), the worklet fed by messages, and the script
// processor of a browser without worklets.
const outputs = [
  { mode: "shared", folder: "" },
  { mode: "messages", folder: "plain/" },
  { mode: "script", folder: "", beforeLoad: () => { delete window.AudioWorkletNode; } },
];

// Opens a page and waits until its sound output plays in `output`'s mode.
async function openWithOutput(name, output) {
  const record = await open(output.folder + name, { beforeLoad: output.beforeLoad });
  const { page, console: lines } = record;
  assert.equal(await status(page), "running", lines.join("\n"));
  await page.waitForFunction(() => Module.zorvoAudio?.mode, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => Module.zorvoAudio.mode), output.mode);
  return record;
}

test("the sound example's tone comes out of Web Audio at its own pitch", async (t) => {
  for (const output of outputs) {
    await t.test(output.mode, async () => {
      const { page } = await openWithOutput("sound", output);
      // Nothing plays: the output goes to sleep (its context suspended).
      const asleep = () => page.waitForFunction(
        () => Module.zorvoAudio.idle && Module.zorvoAudio.context.state === "suspended",
        null, { timeout: 10000 });
      await asleep();
      const silent = await page.evaluate(() => {
        const a = Module.zorvoAudio.analyser, d = new Float32Array(a.fftSize);
        a.getFloatTimeDomainData(d);
        return d.every((v) => v === 0);
      });
      assert.ok(silent, "sound before any key");
      // The tone: 660 Hz at 12000 / 32768 of full scale, played at full volume.
      const level = await heardAfter(page, () => page.keyboard.press("3"), 0.21);
      assert.ok(level > 0.2, `level ${level}`);
      // The pitch: the strongest band while the tone is loud in the analyser.
      // Should the page look too late (the tone over), the key plays it again.
      let hz = 0;
      for (let tries = 0; tries < 20 && hz === 0; ++tries) {
        if (tries > 0) await page.keyboard.press("3");
        hz = await page.evaluate(() => new Promise((done) => {
          const a = Module.zorvoAudio.analyser;
          const wave = new Float32Array(a.fftSize), bands = new Float32Array(a.frequencyBinCount);
          const started = performance.now();
          const listen = () => {
            a.getFloatTimeDomainData(wave);
            if (wave.reduce((m, v) => Math.max(m, Math.abs(v)), 0) > 0.2) {
              a.getFloatFrequencyData(bands);
              let peak = 0;
              for (let i = 1; i < bands.length; ++i) if (bands[i] > bands[peak]) peak = i;
              done(peak * a.context.sampleRate / a.fftSize);
            } else if (performance.now() - started < 2000) {
              setTimeout(listen, 10);
            } else {
              done(0);
            }
          };
          listen();
        }));
      }
      assert.ok(Math.abs(hz - 660) < 30, `strongest band at ${hz} Hz`);
      // Once the tone has ended, asleep again; the next key wakes it as well.
      await asleep();
      assert.ok(await heardAfter(page, () => page.keyboard.press("3"), 0.21) > 0.2,
                "the second tone after sleeping");
      await page.close();
    });
  }
});

// The page's thread busy for 50 ms while the tone plays must not run the
// worklet dry. A trial measures, with the worklet's own count of quanta played
// short and the audio clock, a control stretch of 0.1 s with the page idle,
// then the stall and 0.1 s after it. On a machine too busy to keep even the
// idle stretch whole the trial says nothing and is run again; of the trials
// whose control stretch was whole, the stalls must be whole as well (three
// whole ones pass; four short ones, which a lead below 50 ms gives every
// stall, fail).
test("a page thread busy for 50 ms leaves no gap in the worklet's output", async (t) => {
  for (const output of outputs.filter((o) => o.mode !== "script")) {
    await t.test(output.mode, async () => {
      const { page, console: lines } = await openWithOutput("tests/stall_probe", output);
      const trial = () => page.evaluate(() => new Promise((done) => {
        const audio = Module.zorvoAudio, context = audio.context;
        // Calls `then` once the audio clock has moved `seconds` on (or the
        // output has gone to sleep, its clock stopped).
        const after = (seconds, then) => {
          const until = context.currentTime + seconds;
          const wait = () => (context.currentTime >= until || audio.idle ? then()
                                                                         : setTimeout(wait, 5));
          wait();
        };
        const start = audio.underruns;
        after(0.1, () => {
          const stalled = audio.underruns;
          const until = performance.now() + 50;
          while (performance.now() < until) {
          }
          // The worklet's reports sent during the stall arrive after it.
          after(0.1, () => done({ idle: audio.idle, control: stalled - start,
                                  stall: audio.underruns - stalled }));
        });
      }));
      await page.keyboard.press("p");
      await consoleLine(lines, "stall_probe: playing");
      await page.waitForFunction(() => Module.zorvoAudio.peak > 0.3, null, { timeout: 20000 });
      const tally = { whole: 0, short: 0, starved: 0 }, results = [];
      for (let i = 0; i < 40 && tally.whole < 3 && tally.short < 4; ++i) {
        const r = await trial();
        results.push(r);
        if (r.idle) {  // the tone has ended
          await page.keyboard.press("p");
          await page.waitForFunction(() => !Module.zorvoAudio.idle, null, { timeout: 20000 });
        } else if (r.control > 0) {
          ++tally.starved;
        } else {
          ++tally[r.stall === 0 ? "whole" : "short"];
        }
      }
      t.diagnostic(`trials: ${JSON.stringify(tally)}`);
      assert.equal(tally.whole, 3, `stalls played whole, stalls played short, and trials whose idle stretch played ` +
                   `short as well (a starved machine, or a lead too short for an idle page): ` +
                   `${JSON.stringify(tally)}; quanta short in each: ${JSON.stringify(results)}`);
      await page.keyboard.press("Escape");
      assert.equal(await exitStatus(page), "exit 0");
      await page.close();
    });
  }
});

// Streaming music: a looping track is still heard after three times its
// length of the audio clock; a track played once stops by itself, and Stop
// stops a looping one; either way the output then goes to sleep.
test("Music streams an Ogg track that loops, ends when played once, and stops", async () => {
  const { page, console: lines } = await openWithOutput("tests/music_probe", outputs[0]);
  await consoleLine(lines, "music_probe: opened, 0.300 s");
  const title = (text) => page.waitForFunction((t) => document.title === t, text,
                                               { timeout: 20000 });
  const asleep = () => page.waitForFunction(
    () => Module.zorvoAudio.idle && Module.zorvoAudio.context.state === "suspended",
    null, { timeout: 20000 });
  // Moves the audio clock on by `seconds` (or until the output sleeps); says
  // whether the output was still awake then.
  const awakeAfter = (seconds) => page.evaluate((s) => new Promise((done) => {
    const audio = Module.zorvoAudio, until = audio.context.currentTime + s;
    const wait = () => (audio.idle ? done(false)
                        : audio.context.currentTime >= until ? done(true) : setTimeout(wait, 5));
    wait();
  }), seconds);
  await title("music: stopped");
  await asleep();

  const looped = await heardAfter(page, () => page.keyboard.press("l"), 0.11);
  assert.ok(looped > 0.1, `the looping track's level is ${looped}`);
  await title("music: playing");
  assert.ok(await awakeAfter(0.9), "the looping track ended within three times its length");
  const later = await heardAfter(page, async () => {}, 0.11);
  assert.ok(later > 0.1, `after three times its length the looping track's level is ${later}`);
  assert.equal(await page.title(), "music: playing");
  await page.keyboard.press("s");
  await title("music: stopped");
  await asleep();

  const once = await heardAfter(page, () => page.keyboard.press("o"), 0.11);
  assert.ok(once > 0.1, `the track played once has level ${once}`);
  // It ends by itself: Playing() turns false and nothing keeps the output up.
  await title("music: stopped");
  await asleep();
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});

// ---------------------------------------------------------------------------
// A failed start-up

test("a page whose start-up fails shows the report and exit -1", async () => {
  // A browser without Web Audio: the sound device cannot be created.
  const { page, dialogs } = await open("dotfield", {
    beforeLoad: () => { delete window.AudioContext; delete window.webkitAudioContext; },
  });
  assert.equal(await exitStatus(page), "exit -1");
  assert.equal(dialogs.length, 1);
  assert.match(dialogs[0], /^Zorvo\n\nUnable to start Zorvo\.\n\nError: SOUNDINIT_FAILED/);
  const shown = await page.locator("#message").textContent();
  assert.match(shown, /Zorvo unable to initialize sound\. Is sound card installed and working\?/);
  await page.close();
});

// ---------------------------------------------------------------------------
// A game: a PNG sprite, a WAV chime, the title, the
// window's pixel scale

test("coin_chase draws its PNG coin at twice the size, scores and chimes", async () => {
  const { page, console: lines } = await open("coin_chase");
  assert.equal(await status(page), "running", lines.join("\n"));
  await frames(page, 3);
  assert.equal(await page.title(), "Coin Chase - score 0");
  const box = await page.locator("#canvas").boundingBox();
  assert.deepEqual([box.width, box.height], [640, 480]);

  // The coin at (200, 112): pixels of its own colours over the background.
  const shot = await canvasPixels(page);
  assert.equal(shot.width, 320);
  const background = Array.from(shot.rgba.subarray(0, 3));
  let coin = 0;
  for (let y = 112; y < 128; ++y) {
    for (let x = 200; x < 216; ++x) {
      const p = 4 * (y * shot.width + x);
      const [r, g, b] = shot.rgba.subarray(p, p + 3);
      if (r !== background[0] || g !== background[1] || b !== background[2]) ++coin;
      if (r > 150 && g > 120 && b < 100) ++coin;  // gold
    }
  }
  assert.ok(coin > 40, `the coin shows ${coin} coin pixels`);
  assert.ok(!lines.some((l) => l.includes("LoadImage:")), lines.join("\n"));

  // Right arrow held: the square reaches the coin, scores, and the chime plays.
  // The output's record of every sample mixed is taken from before the catch,
  // so the 0.2 s chime is heard however late the test looks.
  const level = await heardAfter(page, async () => {
    await page.keyboard.down("ArrowRight");
    await page.waitForFunction(() => document.title === "Coin Chase - score 1", null,
                               { timeout: 20000 });
  }, 0.05);
  await page.keyboard.up("ArrowRight");
  assert.ok(level >= 0.05, `the chime's level is ${level}`);
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});

// ---------------------------------------------------------------------------
// Every page the build made

// The pages listed on build-web/index.html.
function pageNames() {
  const index = readFileSync(join(pages, "index.html"), "utf8");
  return [...index.matchAll(/href="([a-z0-9_]+)\/"/g)].map((m) => m[1]);
}

test("every program has a page that starts, draws, and ends on Escape", async (t) => {
  const names = pageNames();
  assert.ok(names.includes("dotfield") && names.length >= 6, `pages: ${names}`);
  for (const name of names) {
    await t.test(name, async () => {
      const { page, console: lines, dialogs } = await open(name);
      assert.equal(await status(page), "running", lines.join("\n"));
      await frames(page, 5);
      const shot = await canvasPixels(page);
      let lit = 0;
      for (let p = 0; p < shot.rgba.length; p += 4) if (shot.rgba[p] | shot.rgba[p + 1] | shot.rgba[p + 2]) ++lit;
      assert.ok(lit > 100, `${name} shows ${lit} lit pixels`);
      await page.keyboard.press("Escape");
      assert.equal(await exitStatus(page), "exit 0");
      assert.deepEqual(dialogs, []);
      await page.close();
    });
  }
});

// ---------------------------------------------------------------------------
// The file readers

test("the browser reads PNG, TIFF and sound files exactly as the native build does", async () => {
  const digest = process.env.ZORVO_SAME_FILES_DIGEST;
  assert.ok(digest, "ZORVO_SAME_FILES_DIGEST names the native same_files_digest");
  const native = spawnSync(digest, [join(here, "same_files")], { encoding: "utf8", cwd: work });
  assert.equal(native.status, 0, native.stderr);
  const expected = native.stdout.split("\n").filter((l) => l.startsWith("same-files: "));
  // Every file is read natively (none refused), with the run-time copy and the end line.
  const files = ["grey4.png", "palette_trns.png", "rgb8.png", "rgba16.png", "rgba8.png",
                 "rgb_lzw.tif", "rgb_none.tif", "rgb_packbits.tif", "rgb_zip.tif",
                 "rgb_zip_strips.tif", "tone.aiff", "tone.mp3", "tone.ogg", "tone16.wav",
                 "tone24.flac", "tone8.wav", "written:rgba16.png"];
  for (const name of files) {
    assert.ok(expected.some((l) => l.startsWith(`same-files: ${name} `) && !l.endsWith(" refused")),
              `natively ${name} was not read:\n${native.stdout}`);
  }
  const { page, console: lines } = await open("tests/same_files");
  assert.equal(await exitStatus(page), "exit 0");
  const got = lines.filter((l) => l.startsWith("same-files: "));
  assert.equal(got.length, expected.length, lines.join("\n"));
  for (let i = 0; i < got.length; ++i) {
    const [gotHead, gotLoudness] = got[i].split(" lossy ");
    const [head, loudness] = expected[i].split(" lossy ");
    assert.equal(gotHead, head);
    if (loudness === undefined) continue;
    // A lossy decode: each stretch's loudness within half a step a sample.
    const samples = Number(/ (\d+) frames/.exec(head)[1]) * Number(/ (\d+) ch /.exec(head)[1]);
    const g = gotLoudness.split(" ").map(Number), e = loudness.split(" ").map(Number);
    assert.equal(g.length, 8);
    for (let k = 0; k < 8; ++k) {
      assert.ok(Math.abs(g[k] - e[k]) <= samples / 16, `${head}: stretch ${k} ${g[k]} against ${e[k]}`);
    }
  }
  await page.close();
});

// ---------------------------------------------------------------------------
// A game outside the tree, built against the installed browser package

// The leftmost column of the canvas with a pixel that is not black, or -1.
function leftmostLit(shot) {
  for (let x = 0; x < shot.width; ++x) {
    for (let y = 0; y < shot.height; ++y) {
      if (rgbAt(shot, x, y).some((v) => v > 0)) return x;
    }
  }
  return -1;
}

test("a game built outside the tree from the installed package draws its PNG, plays Ogg and WAV, reads keys and the clock",
     async () => {
  const { page, console: lines } = await open("outside/outside");
  assert.equal(await status(page), "running", lines.join("\n"));
  assert.ok(lines.includes(
    "outside: ship loaded 23x17, music loaded 13230 frames, chime loaded 5512 frames"),
            lines.join("\n"));
  await page.waitForFunction(() => document.title === "Outside - 1 s", null, { timeout: 10000 });

  await frames(page, 2);
  const before = leftmostLit(await canvasPixels(page));
  assert.ok(before >= 19 && before <= 21, `the ship starts at column ${before}`);
  // Nothing mixed since the page started.
  assert.equal(await page.evaluate(() => Module.zorvoAudio.peak), 0, "sound before any key");

  const music = await heardAfter(page, () => page.keyboard.press("m"), 0.11);
  assert.ok(music > 0.1, `the Ogg music's level is ${music}`);
  await page.waitForFunction(() => {
    const a = Module.zorvoAudio.analyser, wave = new Float32Array(a.fftSize);
    a.getFloatTimeDomainData(wave);
    return wave.every((v) => v === 0);
  }, null, { timeout: 20000 });
  const chime = await heardAfter(page, () => page.keyboard.press("c"), 0.11);
  assert.ok(chime > 0.1, `the WAV chime's level is ${chime}`);

  await page.keyboard.down("ArrowRight");
  let moved = before;
  for (let tries = 0; tries < 100 && moved <= before + 10; ++tries) {
    await frames(page, 5);
    moved = leftmostLit(await canvasPixels(page));
  }
  await page.keyboard.up("ArrowRight");
  assert.ok(moved > before + 10, `the ship moved from column ${before} to ${moved}`);
  assert.deepEqual(lines.filter((l) => l === "outside: music" || l === "outside: chime"),
                   ["outside: music", "outside: chime"]);
  await page.keyboard.press("Escape");
  assert.equal(await exitStatus(page), "exit 0");
  await page.close();
});
