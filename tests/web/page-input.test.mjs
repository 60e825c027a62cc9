// The browser game's input and screen in headless Chromium: the canvas at the device's pixels,
// two fingers at once, presses on the browser's own clock, the phone's keyboard for a text
// field, sound unlocked. Runs against a staged build (scripts/web):
//   node --test tests/web/           (BS_WEB_OUT: the staged folder, default build/web)
// The page is served from this process on a loopback port with the cross-origin isolation
// headers it needs; no backend answers, so the game plays offline.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { createServer } from "node:http";
import { readFile, mkdtemp, rm } from "node:fs/promises";
import { existsSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.env.BS_WEB_OUT || path.join(here, "../../build/web"));
const chromium = process.env.BS_CHROMIUM || "/usr/bin/chromium";

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                ".data": "application/octet-stream", ".opus": "audio/ogg", ".png": "image/png" };

let server, origin, browser, profile;

before(async () => {
  assert.ok(existsSync(path.join(root, "index.html")), `no staged page in ${root}: run scripts/web first`);
  server = createServer(async (request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(root, name === "/" ? "index.html" : name);
    if (!file.startsWith(root + path.sep)) { response.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                                "Cross-Origin-Opener-Policy": "same-origin",
                                "Cross-Origin-Embedder-Policy": "require-corp" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = await mkdtemp(path.join(tmpdir(), "bs-page-input-"));
  browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: profile,
    args: ["--no-sandbox", "--disable-background-networking", "--disable-component-update", "--no-first-run",
           "--use-angle=swiftshader", "--enable-unsafe-swiftshader"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await new Promise((done) => server.close(done));
  if (profile) await rm(profile, { recursive: true, force: true });
});

const phone = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const wait = (ms) => new Promise((done) => setTimeout(done, ms));

// A page of the game with its log lines gathered; `query` as a link would carry it.
async function open(viewport, query = "") {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const log = [];
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => log.push("pageerror: " + e.message));
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => document.body.classList.contains("playing"), { timeout: 90000 });
  return { page, log, cdp: await page.createCDPSession() };
}

async function until(what, check, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await wait(100);
  }
}

const canvasSize = (page) => page.evaluate(() => {
  const c = document.getElementById("canvas");
  return [c.width, c.height];
});

// A point of the game's 1920x1080 canvas, in page (CSS) pixels: the canvas is fitted whole
// into the page, centred.
async function pagePoint(page, x, y) {
  const [w, h] = await page.evaluate(() => [innerWidth, innerHeight]);
  const scale = Math.min(w / 1920, h / 1080);
  return { x: (w - 1920 * scale) / 2 + x * scale, y: (h - 1080 * scale) / 2 + y * scale };
}

describe("the canvas", () => {
  test("fills the window at the device's pixels, follows rotation and stops at three pixels a point", async () => {
    const desk = await open({ width: 1280, height: 720 });
    await until("the desktop canvas", async () => (await canvasSize(desk.page)).join() === "1280,720");
    await desk.page.close();

    const { page, log } = await open(phone);
    await until("the phone canvas", async () => (await canvasSize(page)).join() === "2532,1170");
    assert.ok(log.some((l) => /window 2532x1170/.test(l)), log.join("\n"));
    await page.setViewport({ ...phone, width: 390, height: 844 });
    await until("the turned canvas", async () => (await canvasSize(page)).join() === "1170,2532");
    await page.setViewport(phone);
    await until("the canvas turned back", async () => (await canvasSize(page)).join() === "2532,1170");
    // A denser screen still draws at three pixels a point.
    await page.setViewport({ ...phone, deviceScaleFactor: 4 });
    await wait(1000);
    assert.deepEqual(await canvasSize(page), [2532, 1170]);
    await page.close();
  });
});

describe("touch", () => {
  test("two fingers press a direction and the beat at once, each at the browser's instant", async () => {
    const { page, log, cdp } = await open(phone, "?scene=GameS&log-level=debug");
    // The direction diamond is centred at (290, 875) of the canvas, Left 124 to its left; the
    // beat at (1690, 880). They take presses only while the player plays: tap until they do.
    const left = await pagePoint(page, 290 - 124, 875), beat = await pagePoint(page, 1690, 880);
    const pressed = (name) => log.filter((l) => new RegExp(`pointer (\\d+) pressed ${name}$`).test(l));
    await until("both buttons pressed by one touch", async () => {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [
        { x: left.x, y: left.y, id: 1 }, { x: beat.x, y: beat.y, id: 2 }] });
      await wait(80);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
      await wait(150);
      return pressed("Left").length > 0 && pressed("Beat").length > 0;
    }, 40000);
    // Two fingers, two pointers.
    const finger = (line) => /pointer (\d+) pressed/.exec(line)[1];
    assert.notEqual(finger(pressed("Left").at(-1)), finger(pressed("Beat").at(-1)));
    // Each press took the browser's stamp of its touch.
    const stamped = log.filter((l) => /a press the browser stamped [\d.]+ ms before SDL queued it/.test(l));
    assert.ok(stamped.length >= 2, log.slice(-40).join("\n"));
    await page.close();
  });
});

describe("the press's instant", () => {
  test("a key press is timed at the browser event's own timeStamp, not when the game reads it", async () => {
    const { page, log, cdp } = await open({ width: 1280, height: 720 }, "?scene=GameS&log-level=debug");
    // Keys whose system time lies 80 ms before they are sent: the browser's timeStamp says so,
    // and the press must be dated there (SDL's own stamp, the log's other end, is whole
    // milliseconds).
    const stamped = () => log.map((l) => /stamped ([\d.]+) ms before SDL queued it/.exec(l)).filter(Boolean)
      .map((m) => Number(m[1]));
    const seen = stamped().length;
    for (let i = 0; i < 5; ++i) {
      await wait(60 + 40 * Math.random());
      const key = { key: " ", code: "Space", windowsVirtualKeyCode: 32 };
      await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", ...key, timestamp: Date.now() / 1000 - 0.080 });
      await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
    }
    await until("five stamped presses", () => stamped().length >= seen + 5);
    // Dated when they reached the page they would be a millisecond old or less.
    for (const ms of stamped().slice(seen)) assert.ok(ms >= 79, `${ms} ms`);
    await page.close();
  });
});

describe("the keyboard", () => {
  test("a tapped text field brings up the page's text box; typing, Backspace and Enter reach the field", async () => {
    const { page, log } = await open(phone, "?scene=MenuS&log-level=debug");
    // The name dialog opens for a player without a name; its field is centred at (960, 531).
    const field = await pagePoint(page, 960, 531);
    const focusedBox = () => page.evaluate(() => document.activeElement && document.activeElement.id === "keys");
    await until("the name field focused", async () => {
      await page.touchscreen.tap(field.x, field.y);
      await wait(300);
      return focusedBox();
    });
    const holds = () => {
      const lines = log.filter((l) => /text field \S+ holds \d+ characters$/.test(l));
      return lines.length ? Number(/holds (\d+)/.exec(lines.at(-1))[1]) : -1;
    };
    await page.keyboard.type("Mia Dancer", { delay: 20 });
    await until("ten characters", () => holds() === 10);
    await page.keyboard.press("Backspace");
    await until("nine characters", () => holds() === 9);
    // A composition (an input method, a phone's word suggestions) arrives whole, once.
    const cdp = await page.createCDPSession();
    await cdp.send("Input.imeSetComposition", { text: "é", selectionStart: 1, selectionEnd: 1 });
    await cdp.send("Input.insertText", { text: "é" });
    await until("ten characters again", () => holds() === 10);
    // Enter submits: the field lets the keyboard go.
    await page.keyboard.press("Enter");
    await until("the text box let go", async () => !(await focusedBox()));
    await page.close();
  });
});

describe("fullscreen", () => {
  const fullscreen = (page) => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.tagName);

  test("the first tap of a touch screen takes the screen; a refusal is no error", async () => {
    const { page, log } = await open(phone);
    assert.equal(await fullscreen(page), null);
    await page.touchscreen.tap(10, 10);
    await until("fullscreen", async () => (await fullscreen(page)) === "HTML");
    // Only the first: a later tap leaves it as it is.
    await page.touchscreen.tap(10, 10);
    await wait(300);
    assert.equal(await fullscreen(page), "HTML");
    await page.close();

    // A browser that refuses it: the game plays on in the page, nothing thrown at the player.
    const refusing = await open(phone);
    await refusing.page.evaluate(() => {
      self.asked = 0;
      document.documentElement.requestFullscreen = () => { ++self.asked; return Promise.reject(new TypeError("refused")); };
    });
    await refusing.page.touchscreen.tap(10, 10);
    await until("the request", () => refusing.page.evaluate(() => self.asked === 1));
    await wait(300);
    assert.equal(await fullscreen(refusing.page), null);
    assert.ok(!refusing.log.some((l) => /pageerror|Uncaught|refused/.test(l)), refusing.log.join("\n"));
    await refusing.page.close();
    assert.ok(!log.some((l) => /pageerror/.test(l)), log.join("\n"));
  });

  test("the game's fullscreen key goes in and out, however short the press; a desktop's tap does not", async () => {
    const { page } = await open({ width: 1280, height: 720 });
    await page.mouse.click(640, 20);
    await wait(300);
    assert.equal(await fullscreen(page), null);
    await page.keyboard.press("F11");
    await until("fullscreen", async () => (await fullscreen(page)) === "HTML");
    await page.keyboard.press("F11");
    await until("back in the page", async () => (await fullscreen(page)) === null);
    await page.close();
  });
});

describe("sound", () => {
  test("a touch resumes the page's audio whenever it is held, and its latency enters the track clock", async () => {
    const { page, log } = await open(phone);
    const state = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
    // Headless Chromium lets audio start at once; a phone holds it until a gesture, and again after
    // an interruption (a call). The first tap also spends SDL's own one-off listeners.
    await page.touchscreen.tap(10, 10);
    await until("the audio running", async () => (await state()) === "running");
    await page.evaluate(() => Module.SDL2.audioContext.suspend());
    await until("the audio held", async () => (await state()) === "suspended");
    await page.touchscreen.tap(10, 10);
    await until("the audio running again", async () => (await state()) === "running");
    await until("the latency read", () => log.some((l) => /audio output latency [\d.]+ ms/.test(l)));
    const latency = await page.evaluate(() => {
      const c = Module.SDL2.audioContext;
      return { base: c.baseLatency, output: c.outputLatency };
    });
    const line = log.find((l) => /audio output latency/.test(l));
    const ms = Number(/latency ([\d.]+) ms/.exec(line)[1]);
    assert.ok(Math.abs(ms - 1000 * (latency.base + latency.output)) < 1, `${line} vs ${JSON.stringify(latency)}`);
    console.log("audio latency in headless Chromium:", JSON.stringify(latency), line);
    await page.close();
  });
});
