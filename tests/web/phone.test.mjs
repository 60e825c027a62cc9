// The game on a phone held sideways (touch only, three device pixels to the CSS pixel): taps on
// the screen press the game's buttons where the player sees them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, GamePage, phone } from './harness.mjs';

let server, chromium, game;

before(async () => {
  server = await startServer();
  chromium = await launchBrowser();
  game = await GamePage.open(chromium.browser, phone);
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) await server.stop();
});

test('a tap on PLAY AS GUEST signs a new guest in and opens the menu', { timeout: 180000 }, async () => {
  await game.page.goto(`${server.play}?log-level=debug`);
  await game.waitForFirstFrame();
  const canvas = await game.page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, touch: navigator.maxTouchPoints };
  });
  // The game draws at the device's own pixels, and the page is a touch screen's.
  assert.equal(canvas.width, phone.width * 3);
  assert.equal(canvas.height, phone.height * 3);
  assert.ok(canvas.touch > 0, 'a touch screen');

  // The studio logo hands over to the login card by itself; only taps go on from there.
  const signedIn = await game.signInAsGuest(phone, { touch: true });
  assert.match(signedIn.text, /isnew: True/);
  await game.waitForLine(/scene MenuS built/, { from: signedIn.index, what: 'the menu' });
  // Held sideways, the page does not ask to turn the phone.
  assert.equal(await game.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display), 'none');
  assert.deepEqual(game.errors, []);
});
