// A player's first visits in a desktop browser, against the real server: the page boots, a guest
// signs in and names herself, the bot plays a match whose result the backend then holds, and a
// reload finds the same player again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, GamePage, desktop, api } from './harness.mjs';
import { places } from './layout.mjs';

const name = 'Mira Vale';
const viewport = desktop;
let server, chromium, game;
// What the first visit left for the reload to find, and whether the reload came back to the menu.
let first = null;
let reloaded = false;

before(async () => {
  server = await startServer();
  chromium = await launchBrowser();
  game = await GamePage.open(chromium.browser, viewport);
});

after(async () => {
  if (chromium) await chromium.close();
  if (server) await server.stop();
});

// The player as the backend holds it, read with a login of its own for the guest's id.
async function storedPlayer(customId) {
  const login = await api(server.backend, '/v1/login/custom', { customId, createAccount: false });
  return api(server.backend, '/v1/player/info', { keys: ['levelPlayer', 'ListScoreTrack'] }, login.sessionTicket);
}

async function until(what, timeoutMs, probe) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await probe();
    if (last.ok) return last;
    if (Date.now() > end) {
      // What the game said of its saving and sending, beside what the backend held.
      const said = game.lines.filter((l) => /writes of earlier|outbox|saving|WARN|ERROR|success/.test(l.text));
      assert.fail(`${what}: not after ${timeoutMs / 1000} s; last seen ${JSON.stringify(last.seen)}\n` +
                  said.map((l) => `  ${l.text}`).join('\n'));
    }
    await new Promise((r) => setTimeout(r, 250));
  }
}

test('a guest signs in, names herself and the match the bot plays reaches the backend', { timeout: 240000 }, async () => {
  // The bot plays whatever match the player starts; the player starts at the login card.
  await game.page.goto(`${server.play}?autoplay&skill=1&seed=7&scene=LoginS&log-level=debug`);
  await game.waitForFirstFrame();
  assert.ok(await game.page.evaluate(() => self.crossOriginIsolated), 'the page is cross-origin isolated');
  assert.deepEqual(game.errors, [], 'the page boots without a page error, a console error or a failed request');

  const signedIn = await game.signInAsGuest(viewport);
  assert.match(signedIn.text, /isnew: True/);
  const menu = await game.waitForLine(/scene MenuS built/, { from: signedIn.index, what: 'the menu' });

  // A new player is asked for a name in the menu.
  await game.frames(5);
  await game.press(viewport, places.nameField);
  await game.frames(2);
  await game.page.keyboard.type(name, { delay: 30 });
  await game.frames(2);
  await game.press(viewport, places.nameConfirm);
  const named = await game.waitForLine(/success update name/, { from: menu.index, what: 'the name saved' });

  await game.frames(5);
  await game.press(viewport, places.start);
  const match = await game.waitForLine(/scene GameS built/, { from: named.index, what: 'the match' });
  const resultLine = await game.waitForLine(/^\{"counts":/, { from: match.index, timeout: 200000, what: 'the result' });
  const result = JSON.parse(resultLine.text);
  assert.ok(result.counts.perfect > 0, resultLine.text);
  assert.ok(result.coinsGained > 0, resultLine.text);

  const customId = await game.readHomeFile('custom-id');
  assert.ok(customId && customId.length >= 16, `the guest's id is kept: ${customId}`);
  // The match's progress is on the backend before the bot ends the game at the card; the coins
  // and the rating follow it from the game's outbox, maybe only at the next visit.
  const stored = await until('the match\'s progress on the backend', 60000, async () => {
    const p = await storedPlayer(customId);
    return { ok: (p.data.ListScoreTrack || '').includes(`"${result.score}"`), seen: p, player: p };
  });
  assert.equal(stored.player.displayName, name);
  assert.ok(Number(stored.player.data.levelPlayer) > 1, JSON.stringify(stored.player.data));
  assert.deepEqual(game.errors, []);
  first = { customId, playerId: stored.player.playerId, result };
});

// The page keeps the home folder in IndexedDB, and the reload reads it back.
test('a reload finds the same player and her progress', { timeout: 180000 }, async (t) => {
  if (!first) return t.skip('the first visit did not finish');
  const before = await storedPlayer(first.customId);
  t.diagnostic(`before the reload the backend held ${before.currencies.CO} coins and ${before.statistics.length} statistics`);
  const from = game.lines.length;
  await game.page.reload();
  await game.waitForFirstFrame();
  const signedIn = await game.signInAsGuest(viewport, { from });
  assert.match(signedIn.text, /isnew: False/, 'the guest came back as the player of before');
  await game.waitForLine(/scene MenuS built/, { from: signedIn.index, what: 'the menu' });
  t.diagnostic(game.find(/writes of earlier sessions/, from)?.text || 'no writes of earlier sessions waited');
  assert.equal(await game.readHomeFile('custom-id'), first.customId);
  const player = await storedPlayer(first.customId);
  assert.equal(player.playerId, first.playerId);
  assert.equal(player.displayName, name);
  assert.ok(player.data.ListScoreTrack.includes(`"${first.result.score}"`), player.data.ListScoreTrack);
  assert.deepEqual(game.errors, []);
  reloaded = true;
});

// The coins and the rating may still wait in the outbox (a file of the home folder) behind the
// match's progress when the page reloads; the reload must find them there and send them.
test('what the match had not delivered reaches the backend after the reload', { timeout: 120000 }, async (t) => {
  if (!reloaded) return t.skip('the reload did not reach the menu');
  // A new player's rating starts at nothing, so it is the match's change.
  const rating = (p) => (p.statistics.find((s) => s.name.includes('ELO Ranking')) || {}).value;
  const { player } = await until('the whole result on the backend', 60000, async () => {
    const p = await storedPlayer(first.customId);
    return { ok: p.currencies.CO === first.result.coinsGained && rating(p) === first.result.ratingChange, seen: p, player: p };
  });
  assert.equal(player.playerId, first.playerId);
});
