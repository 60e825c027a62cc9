// Where the game's buttons are on the screen. The canvas covers the window and maps onto the
// game's 1920x1080 layout one to one, scaled to the window's height and centred (a wider phone
// shows more background at the sides). Places are in the layout's pixels from the centre (y
// down), as the scenes place them; a button that moves shows up as a wait that runs out.
const height = 1080;

export const places = {
  // The info popup's OK (160 to 260 below the centre) where it does not cover the login card's
  // LOG IN button (190 to 310): a press there with no popup up presses nothing.
  infoOk: { x: 0, y: 175 },
  guest: { x: 0, y: 375 },                       // PLAY AS GUEST on the login card
  nameField: { x: 0, y: -10 },                   // the name dialog's field
  nameConfirm: { x: 130, y: 180 },               // its CONFIRM
  // the same, while the field is edited on a phone: the dialog rises a quarter of the canvas out
  // of the way of the phone's keyboard
  nameConfirmLifted: { x: 130, y: 180 - height / 4 },
  start: { x: 670, y: 420 },                     // START in the menu
};

// A place as a point of the viewport in CSS pixels.
export function point(viewport, place) {
  const scale = viewport.height / height;
  return { x: Math.round(viewport.width / 2 + place.x * scale), y: Math.round(viewport.height / 2 + place.y * scale) };
}
