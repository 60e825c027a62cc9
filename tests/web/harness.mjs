// What the browser tests and the browser benchmark share: the real beatstage-server on loopback
// ports serving the staged page, headless Chromium on a fresh profile, and the game's log lines
// as they come out on the page's console.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { places, point } from './layout.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = resolve(here, '..', '..');

// The phone the page is tried on: a landscape phone at three device pixels to the CSS pixel.
export const phone = { width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true };
export const desktop = { width: 1280, height: 720, deviceScaleFactor: 1 };

// Chromium from BS_CHROMIUM, else the first of Debian's names found on PATH.
export function findChromium() {
  if (process.env.BS_CHROMIUM) return process.env.BS_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no Chromium: install Debian\'s chromium (scripts/deps) or set BS_CHROMIUM');
}

// Resolves to what the test would otherwise wait for without end, or fails saying what it was.
export function within(ms, what, promise) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: nothing after ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// beatstage-server all --dev on free loopback ports with its own data folder, serving webRoot at
// /play/. Resolves once its listening line is read.
export async function startServer({ exe = process.env.BS_SERVER_EXE, webRoot = process.env.BS_WEB_ROOT } = {}) {
  if (!exe || !existsSync(exe)) throw new Error(`no beatstage-server at '${exe}' (BS_SERVER_EXE)`);
  if (!webRoot || !existsSync(join(webRoot, 'index.html')))
    throw new Error(`no staged page in '${webRoot}' (BS_WEB_ROOT; scripts/web builds it)`);
  const dataDir = mkdtempSync(join(tmpdir(), 'bs-web-server-'));
  const child = spawn(exe, ['all', '--dev', '--backend-port', '0', '--social-dev-port', '0', '--rooms-port', '0',
                            '--rooms-http-port', '0', '--data-dir', dataDir, '--web-root', resolve(webRoot)],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  // A test that ends early (a failed assertion, a timeout) takes the server with it.
  const killOnExit = () => child.kill('SIGKILL');
  process.on('exit', killOnExit);
  let errors = '';
  child.stderr.on('data', (d) => { errors = (errors + d).slice(-8000); });
  const line = await within(60000, 'beatstage-server listening line', new Promise((done, fail) => {
    let out = '';
    const onData = (d) => {
      out += d;
      const found = out.split('\n').find((l) => l.startsWith('beatstage-server listening:'));
      if (found) {
        child.stdout.off('data', onData);
        child.stdout.resume();
        done(found);
      }
    };
    child.stdout.on('data', onData);
    child.on('exit', (code) => fail(new Error(`beatstage-server ended (${code}) before listening:\n${errors}`)));
  })).catch((e) => {
    child.kill('SIGKILL');
    rmSync(dataDir, { recursive: true, force: true });
    throw e;
  });
  const field = (name) => {
    const m = new RegExp(`\\b${name}=(\\S+)`).exec(line);
    return m ? m[1] : null;
  };
  const backend = field('backend');
  const play = field('play') || `${backend}/play/`;
  const stopped = new Promise((done) => child.on('exit', done));
  return {
    backend, play, dataDir,
    log: () => errors,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        const late = setTimeout(() => child.kill('SIGKILL'), 10000);
        await stopped;
        clearTimeout(late);
      }
      process.off('exit', killOnExit);
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

// Headless Chromium on a profile of its own that nothing outside the test reaches.
export async function launchBrowser({ extraArgs = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'bs-web-profile-'));
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--no-default-browser-check', '--autoplay-policy=no-user-gesture-required',
                // No GPU in a test machine: WebGL on the software rasteriser.
                '--use-angle=swiftshader', '--enable-unsafe-swiftshader', ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
                                           userDataDir: profile, protocolTimeout: 240000 });
  return {
    browser,
    async close() {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The game on one page: every console line and page error kept, waits on lines to come.
export class GamePage {
  constructor(page) {
    this.page = page;
    this.lines = [];
    this.errors = [];
    this.waiters = [];
    page.on('console', (m) => {
      const text = m.text();
      this.lines.push({ type: m.type(), text, at: Date.now() });
      if (m.type() === 'error') this.errors.push(`console error: ${text}`);
      this.wake();
    });
    page.on('pageerror', (e) => {
      this.errors.push(`page error: ${e.message}`);
      this.wake();
    });
    page.on('requestfailed', (r) => {
      // A page going away cancels what it still loads; that is not the game's fault.
      const why = r.failure()?.errorText || '';
      if (!why.includes('ERR_ABORTED')) this.errors.push(`request failed: ${r.url()} ${why}`);
    });
  }

  static async open(browser, viewport) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    return new GamePage(page);
  }

  wake() {
    for (const w of [...this.waiters]) w();
  }

  // The first console line from index `from` on that matches; its index and text.
  find(pattern, from = 0) {
    for (let i = from; i < this.lines.length; ++i)
      if (pattern.test(this.lines[i].text)) return { index: i, text: this.lines[i].text };
    return null;
  }

  // Waits for a console line matching pattern (after line `from`), failing early on a page error.
  waitForLine(pattern, { from = 0, timeout = 120000, what = String(pattern), screenshot = true } = {}) {
    return within(timeout, `waiting for ${what}`, new Promise((done, fail) => {
      const check = () => {
        if (this.errors.length) {
          this.waiters = this.waiters.filter((w) => w !== check);
          fail(new Error(`${this.errors.join('\n')}\n(while waiting for ${what})`));
          return;
        }
        const hit = this.find(pattern, from);
        if (hit) {
          this.waiters = this.waiters.filter((w) => w !== check);
          done(hit);
        }
      };
      this.waiters.push(check);
      check();
    })).catch(async (e) => {
      const error = new Error(`${e.message}\nthe page's last lines:\n${this.tail()}`);
      throw screenshot ? await this.withScreenshot(error) : error;
    });
  }

  // The error with a screenshot of the page beside it, to see what the game showed.
  async withScreenshot(error) {
    const file = join(tmpdir(), `bs-web-failure-${Date.now()}.png`);
    try {
      await this.page.screenshot({ path: file });
      error.message += `\n(the page as it was: ${file})`;
    } catch {
      // the page is gone; the log lines have to do
    }
    return error;
  }

  tail(n = 40) {
    return this.lines.slice(-n).map((l) => `  [${l.type}] ${l.text}`).join('\n');
  }

  // Waits until the page says its first frame is drawn (the loading card gone).
  async waitForFirstFrame(timeout = 120000) {
    await within(timeout, 'the first frame', this.page.waitForFunction(
      () => document.body.classList.contains('playing'), { timeout: 0, polling: 100 }));
  }

  // Lets n frames of the page pass (the game draws one a frame).
  frames(n = 3) {
    return within(60000, `${n} frames`, this.page.evaluate((count) => new Promise((done) => {
      const step = () => (--count <= 0 ? done() : requestAnimationFrame(step));
      requestAnimationFrame(step);
    }), n));
  }

  // A click, or with touch a tap, at a place of layout.mjs.
  async press(viewport, place, { touch = false } = {}) {
    const { x, y } = point(viewport, place);
    if (touch) await this.page.touchscreen.tap(x, y);
    else await this.page.mouse.click(x, y);
  }

  // From the login card to a signed-in guest: the popup the login card may open with is closed
  // first, then PLAY AS GUEST is pressed until the game says it signed in. Answers the sign-in
  // line.
  async signInAsGuest(viewport, { touch = false, from = 0 } = {}) {
    const scene = await this.waitForLine(/scene LoginS built/, { from, what: 'the login card' });
    await this.frames(3);
    // A press while the scene still fades in does not reach the popup: pressed again until it
    // closes (where a press reaches nothing else once it has).
    const popup = this.find(/info popup:/, scene.index);
    for (let attempt = 1; popup && !this.find(/info popup closed/, popup.index); ++attempt) {
      await this.press(viewport, places.infoOk, { touch });
      try {
        await this.waitForLine(/info popup closed/, { from: popup.index, timeout: 1000, what: 'the popup closed', screenshot: attempt >= 60 });
      } catch (e) {
        if (this.errors.length || attempt >= 60) throw e;
      }
    }
    const signedIn = /success login with custom id, isnew: (True|False)/;
    for (let attempt = 1; ; ++attempt) {
      await this.frames(3);
      await this.press(viewport, places.guest, { touch });
      try {
        return await this.waitForLine(signedIn, { from: scene.index, timeout: 10000, what: 'the guest\'s sign-in', screenshot: attempt >= 4 });
      } catch (e) {
        if (this.errors.length || attempt >= 4) throw e;
      }
    }
  }

  // The text of a file the game wrote under its home folder (kept in IndexedDB), found by name.
  readHomeFile(name) {
    return this.page.evaluate((wanted) => {
      const FS = self.Module.FS;
      const walk = (dir) => {
        for (const entry of FS.readdir(dir)) {
          if (entry === '.' || entry === '..') continue;
          const path = `${dir}/${entry}`;
          if (FS.isDir(FS.stat(path).mode)) {
            const found = walk(path);
            if (found !== null) return found;
          } else if (entry === wanted) {
            return FS.readFile(path, { encoding: 'utf8' });
          }
        }
        return null;
      };
      return walk('/home/web_user');
    }, name);
  }
}

// One call of the backend's API, the way the game itself makes it.
export async function api(backend, path, body, ticket) {
  const headers = { 'Content-Type': 'application/json' };
  if (ticket) headers.Authorization = `Bearer ${ticket}`;
  const answer = await fetch(backend + path, { method: 'POST', headers, body: JSON.stringify(body) });
  const text = await answer.text();
  if (answer.status !== 200) throw new Error(`${path}: ${answer.status} ${text}`);
  return JSON.parse(text);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
