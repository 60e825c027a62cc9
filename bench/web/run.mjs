// The browser game's benchmark: headless Chromium against beatstage-server all --dev on loopback
// ports serving the staged page, at 1280x720 and on a phone held sideways (844x390, three device
// pixels to the CSS pixel). For each size it prints
//   - the time to the first frame and to the menu (a guest signed in the moment the login card is
//     up), with a fresh profile (cold) and again with its cache and storage (warm), and the bytes
//     downloaded before the menu (the Network events of the DevTools protocol);
//   - frames a second and the frame time's p99 during a match the bot plays (the page's
//     requestAnimationFrame), beside the game's own count;
//   - the press-to-judgement error: beat presses sent through the DevTools protocol
//     (Input.dispatchKeyEvent with the instant as its timestamp) against the instant the judge
//     takes each for (its "beat press" debug line, on the page's performance clock);
// each with the load average, and the goals met or not. It prints; it never fails a build.
//
//   node bench/web/run.mjs [--server build/test/services/beatstage-server] [--web build/web]
//                          [--sizes desktop,phone] [--presses 40]
import { readdirSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { startServer, launchBrowser, GamePage, desktop, phone, sourceDir, within } from '../../tests/web/harness.mjs';

const options = { server: join(sourceDir, 'build/test/services/beatstage-server'), web: join(sourceDir, 'build/web'),
                  sizes: 'desktop,phone', presses: '40' };
for (let i = 2; i < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, '');
  if (!(key in options) || process.argv[i + 1] === undefined) {
    console.error(`usage: node bench/web/run.mjs [--server EXE] [--web DIR] [--sizes desktop,phone] [--presses N]`);
    process.exit(2);
  }
  options[key] = process.argv[i + 1];
}
const sizes = { desktop, phone };

const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');
const goals = [];
function figure(label, value, unit, goal, digits = 1) {
  const shown = typeof value === 'number' ? (Number.isInteger(value) ? String(value) : value.toFixed(digits)) : String(value);
  let line = `${label}: ${shown}${unit ? ' ' + unit : ''}  (load ${load()})`;
  if (goal) {
    const met = goal.met(value);
    line += `  goal ${goal.text}: ${met ? 'met' : 'not met'}`;
    goals.push(`${label}: ${met ? 'met' : 'NOT MET'} (${shown} ${unit}, goal ${goal.text})`);
  }
  console.log(line);
}
const percentile = (values, p) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

// Marks the page takes for itself before any of its scripts run: the first frame (the loading
// card goes) and each scene as the game logs it, on the page's performance clock.
function markPage() {
  self.benchMarks = {};
  new MutationObserver(() => {
    if (document.body && document.body.classList.contains('playing') && !self.benchMarks.firstFrame)
      self.benchMarks.firstFrame = performance.now();
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['class'] });
  const warn = console.warn;
  console.warn = function (...args) {
    const m = /scene (\w+) built/.exec(String(args[0]));
    if (m && !(m[1] in self.benchMarks)) self.benchMarks[m[1]] = performance.now();
    return warn.apply(this, args);
  };
}

// Bytes received on the wire (headers included) for every request of the page: as of now, the
// total and the largest few by their file names.
function countBytes(cdp) {
  const byRequest = new Map();
  const names = new Map();
  cdp.on('Network.requestWillBeSent', (e) => names.set(e.requestId, e.request.url.replace(/\?.*$/, '').replace(/^.*\//, '') || 'the page'));
  cdp.on('Network.dataReceived', (e) => byRequest.set(e.requestId, (byRequest.get(e.requestId) || 0) + e.encodedDataLength));
  cdp.on('Network.loadingFinished', (e) => byRequest.set(e.requestId, Math.max(byRequest.get(e.requestId) || 0, e.encodedDataLength)));
  return () => ({
    total: [...byRequest.values()].reduce((a, b) => a + b, 0),
    largest: [...byRequest.entries()].sort((a, b) => b[1] - a[1]).slice(0, 4)
      .map(([id, n]) => `${names.get(id) || id} ${(n / 1e6).toFixed(2)} MB`).join(', '),
  });
}

// One visit up to the menu; its times (ms from the navigation's start) and bytes.
async function visit(browser, server, viewport) {
  const game = await GamePage.open(browser, viewport);
  await game.page.evaluateOnNewDocument(markPage);
  const cdp = await game.page.createCDPSession();
  await cdp.send('Network.enable');
  const bytes = countBytes(cdp);
  await game.page.goto(`${server.play}?log-level=debug`);
  await game.waitForFirstFrame();
  await game.signInAsGuest(viewport, { touch: !!viewport.hasTouch });
  await game.waitForLine(/scene MenuS built/, { what: 'the menu' });
  const marks = await game.page.evaluate(() => self.benchMarks);
  const got = bytes();
  const figures = { firstFrame: marks.firstFrame, card: marks.LoginS, menu: marks.MenuS, bytes: got.total, largest: got.largest };
  await game.page.close();
  return figures;
}

// A match the bot plays: the page's frame intervals from the match's start to its result.
async function frames(browser, server, viewport) {
  const game = await GamePage.open(browser, viewport);
  await game.page.goto(`${server.play}?autoplay&skill=1&seed=11&log-level=debug`);
  await game.waitForLine(/scene GameS built/, { what: 'the match' });
  await game.page.evaluate(() => {
    self.benchFrames = [];
    const step = (t) => {
      self.benchFrames.push(t);
      if (!self.benchFramesStop) requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
  await game.waitForLine(/^\{"counts":/, { timeout: 300000, what: 'the result' });
  const stamps = await game.page.evaluate(() => {
    self.benchFramesStop = true;
    return self.benchFrames;
  });
  const own = await game.waitForLine(/frames in .* frames a second/, { timeout: 30000, what: 'the game\'s frame count' })
    .then((l) => l.text.replace(/^.* INFO /, ''), () => 'none');
  await game.page.close();
  const gaps = stamps.slice(1).map((t, i) => t - stamps[i]);
  const seconds = (stamps[stamps.length - 1] - stamps[0]) / 1000;
  return { fps: gaps.length / seconds, p99: percentile(gaps, 99), p50: percentile(gaps, 50), own };
}

// Beat presses at random instants in matches nobody else plays; each match takes a few before its
// misses run out, so the page is loaded again until enough were judged.
async function pressErrors(browser, server, viewport, wanted) {
  const errors = [];
  let sent = 0;
  for (let round = 0; errors.length < wanted && round < 4 * wanted; ++round) {
    const game = await GamePage.open(browser, viewport);
    const cdp = await game.page.createCDPSession();
    await game.page.goto(`${server.play}?scene=GameS&seed=${round + 1}&log-level=debug`);
    const built = await game.waitForLine(/scene GameS built/, { what: 'the match' });
    // The page's performance clock against the epoch, as the protocol's timestamps count.
    const origin = await game.page.evaluate(() => performance.timeOrigin + (Date.now() - (performance.timeOrigin + performance.now())));
    const presses = [];
    const end = Date.now() + 40000;
    const judged = () => game.lines.slice(built.index).filter((l) => /beat press: /.test(l.text)).length;
    while (Date.now() < end && errors.length + judged() < wanted && !game.find(/^\{"counts":|continue offer|scene MenuS built/, built.index)) {
      await new Promise((r) => setTimeout(r, 250 + Math.random() * 350));
      const at = Date.now();
      const key = { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, nativeVirtualKeyCode: 32 };
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: ' ', timestamp: at / 1000, ...key });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', timestamp: (at + 30) / 1000, ...key });
      presses.push(at);
      ++sent;
    }
    await game.frames(5).catch(() => {});
    for (const line of game.lines.slice(built.index)) {
      const m = /beat press: ([\d.]+) s on the counter/.exec(line.text);
      if (!m) continue;
      const at = origin + Number(m[1]) * 1000;
      // The press it was: the nearest sent (presses lie a quarter of a second apart or more).
      const nearest = presses.reduce((best, p) => (Math.abs(p - at) < Math.abs(best - at) ? p : best), Infinity);
      if (Math.abs(nearest - at) < 120) errors.push(at - nearest);
    }
    await game.page.close();
  }
  return { errors, sent };
}

function wasmGzipBytes(dir) {
  const name = readdirSync(dir).find((f) => /^beatstage\..*\.wasm\.gz$/.test(f));
  return name ? statSync(join(dir, name)).size : NaN;
}

const server = await startServer({ exe: resolve(options.server), webRoot: resolve(options.web) });
try {
  console.log(`bench/web: ${server.play}, Chromium headless, loopback; load average ${load()}`);
  figure('wasm, gzip', wasmGzipBytes(resolve(options.web)) / 1e6, 'MB', { text: '<= 1.5 MB', met: (v) => v <= 1.5 }, 3);
  for (const size of options.sizes.split(',')) {
    const viewport = sizes[size];
    if (!viewport) throw new Error(`no size '${size}' (desktop, phone)`);
    const tag = `${size} ${viewport.width}x${viewport.height}${viewport.deviceScaleFactor > 1 ? ' DPR ' + viewport.deviceScaleFactor : ''}`;
    console.log(`\n== ${tag}`);
    const chromium = await launchBrowser();
    try {
      for (const cache of ['cold', 'warm']) {
        const v = await within(240000, `the ${cache} visit`, visit(chromium.browser, server, viewport));
        const cold = cache === 'cold';
        figure(`${tag}, ${cache}: first frame`, v.firstFrame, 'ms', cold ? { text: '<= 2000 ms', met: (x) => x <= 2000 } : null);
        figure(`${tag}, ${cache}: login card`, v.card, 'ms');
        figure(`${tag}, ${cache}: menu`, v.menu, 'ms', cold ? { text: '<= 3000 ms', met: (x) => x <= 3000 } : null);
        figure(`${tag}, ${cache}: bytes before the menu`, v.bytes / 1e6, 'MB', cold ? { text: '<= 4 MB', met: (x) => x <= 4 } : null, 3);
        if (cold) console.log(`${tag}, cold: the largest downloads: ${v.largest}`);
      }
      const f = await frames(chromium.browser, server, viewport);
      figure(`${tag}: match frames a second`, f.fps, 'fps', size === 'phone' ? { text: '>= 60 fps (the display\'s 60 Hz, to the frame)', met: (x) => x >= 59.5 } : null);
      figure(`${tag}: match frame p50`, f.p50, 'ms');
      figure(`${tag}: match frame p99`, f.p99, 'ms');
      console.log(`${tag}: the game's own count: ${f.own}`);
      const p = await pressErrors(chromium.browser, server, viewport, Number(options.presses));
      const abs = p.errors.map(Math.abs);
      console.log(`${tag}: ${p.errors.length} presses judged of ${p.sent} sent (the rest came before the beat button was up)`);
      figure(`${tag}: press-to-judgement p50`, percentile(abs, 50), 'ms');
      figure(`${tag}: press-to-judgement p99`, percentile(abs, 99), 'ms', { text: '<= 2 ms', met: (x) => x <= 2 });
      figure(`${tag}: press-to-judgement largest`, Math.max(...abs), 'ms');
      figure(`${tag}: press-to-judgement mean (signed: judged after sent is positive)`,
             p.errors.reduce((a, b) => a + b, 0) / p.errors.length, 'ms');
    } finally {
      await chromium.close();
    }
  }
  console.log('\ngoals:');
  for (const g of goals) console.log(`  ${g}`);
} finally {
  await server.stop();
}
