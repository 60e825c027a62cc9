// Where the game's buttons are on the screen. The canvas covers the window and maps onto the
// game's layout one to one, scaled to the window's height; what is centred stays centred on a
// wider screen and what is held to the right edge stays at that edge. Places are in the layout's
// pixels at 1280x720, read off screenshots of the game; a button that moves shows up as a wait
// that runs out.
const height = 720;
const width = 1280;

export const places = {
  infoOk: { x: 640, y: 498 },                    // the info popup's OK
  guest: { x: 640, y: 608 },                     // PLAY AS GUEST on the login card
  nameField: { x: 640, y: 353 },                 // the name dialog's field
  nameConfirm: { x: 726, y: 480 },               // its CONFIRM
  start: { x: 1086, y: 641, edge: 'right' },     // START in the menu
};

// A place as a point of the viewport in CSS pixels.
export function point(viewport, place) {
  const scale = viewport.height / height;
  const x = place.edge === 'right' ? viewport.width - (width - place.x) * scale
                                   : viewport.width / 2 + (place.x - width / 2) * scale;
  return { x: Math.round(x), y: Math.round(place.y * scale) };
}
