// The game on a phone held sideways (touch only, three device pixels to the CSS pixel): taps on
// the screen press the game's buttons where the player sees them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, GamePage, phone, api } from './harness.mjs';
import { places } from './layout.mjs';

let server, chromium, game;
// The menu of the signed-in guest, once the first test has come so far.
let menu = null;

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
  menu = await game.waitForLine(/scene MenuS built/, { from: signedIn.index, what: 'the menu' });
  // Held sideways, the page does not ask to turn the phone.
  assert.equal(await game.page.evaluate(() => getComputedStyle(document.getElementById('turn')).display), 'none');
  assert.deepEqual(game.errors, []);
});

// A phone's keyboard sends no key presses: it puts text into the focused field of the page, which
// the game's field has to take from there.
test('a name typed on the phone\'s own keyboard is saved', { timeout: 120000 }, async (t) => {
  if (!menu) return t.skip('the guest did not reach the menu');
  await game.frames(5);
  await game.press(phone, places.nameField, { touch: true });
  await game.frames(5);
  const cdp = await game.page.createCDPSession();
  await cdp.send('Input.insertText', { text: 'Kai Moreno' });
  await game.frames(5);
  await game.press(phone, places.nameConfirmLifted, { touch: true });
  await game.waitForLine(/success update name/, { from: menu.index, timeout: 20000, what: 'the name saved' });
  const customId = await game.readHomeFile('custom-id');
  const login = await api(server.backend, '/v1/login/custom', { customId, createAccount: false });
  const player = await api(server.backend, '/v1/player/info', {}, login.sessionTicket);
  assert.equal(player.displayName, 'Kai Moreno');
});
