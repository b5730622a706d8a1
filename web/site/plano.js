// SPDX-License-Identifier: GPL-2.0-or-later
// The page's arrangement for the screen. index.html holds the page's first paint until this
// module has run, and it needs nothing but the page itself, so the first frame already shows
// every part in its final place and size (the empty well and list are painted by the style
// sheet); ludo.js lays the page out again through it when the screen changes.

import { kListLargho, kListAlto } from "./desegno.js";

const $ = (id) => document.getElementById(id);

// The arrangements of the page's parts. Side by side as in the desktop window (flanke), all
// scaled together; or the well as large as the screen allows with the rest beside the list
// at a readable size: under the well (stake), or to its right (apude, a phone on its side),
// and on a touch screen the four buttons with them. The sizes of the parts around the list,
// in CSS pixels, as stilo.css gives them.
const kPoentLargho = 108; // the score's column: seven digits of 27 px Arial
const kPanelSpaco = 12; // between the list and the score's column
const kPanelRando = 6; // around the panel
const kButonoj = [288, 56]; // the four buttons' row, width and height
const kMalplejTusho = 24 / 28.5; // the scale that makes Play and Pause 24 px wide

// Chooses the arrangement and the scale of the well for the screen and gives the canvases
// their shown sizes; returns the scales of the well and of the list against the window.
export function layOut() {
  const width = document.documentElement.clientWidth;
  const height = window.innerHeight - $("menuo").offsetHeight;
  const touch = window.matchMedia("(pointer: coarse)").matches;
  // The list at its own size up to 1.4 times, where the screen is tall enough for it.
  const listScale = Math.min(1.4, Math.max(1, height / 600));
  const panel = [
    kListLargho * listScale + kPanelSpaco + kPoentLargho + 2 * kPanelRando,
    kListAlto * listScale + 2 * kPanelRando,
  ];
  const buttons = touch ? kButonoj : [0, 0];
  const scales = {
    flanke: Math.min(width / 536, height / 410),
    stake: Math.min(width / 288, (height - panel[1] - buttons[1]) / 405),
    apude: Math.min(
      (width - kPanelSpaco - Math.max(panel[0], buttons[0])) / 288,
      height / 405,
      height >= panel[1] + buttons[1] ? Infinity : 0,
    ),
  };
  let arrangement;
  if (touch) {
    // The buttons' arrangements, unless the desktop one is much larger and its buttons are
    // large enough for a finger.
    arrangement = scales.stake >= scales.apude ? "stake" : "apude";
    const flanke = scales.flanke;
    if (flanke >= kMalplejTusho && flanke > scales[arrangement] * 1.2) arrangement = "flanke";
  } else {
    arrangement = scales.stake > scales.flanke * 1.2 ? "stake" : "flanke";
  }
  for (const name of Object.keys(scales)) document.body.classList.toggle(name, name === arrangement);
  $("butonoj").hidden = !(touch && arrangement !== "flanke");
  const scale = Math.max(0.2, scales[arrangement]);
  $("scenejo").style.setProperty("--s", String(scale));
  const shown = { scale, listScale: arrangement === "flanke" ? scale : listScale };
  for (const [id, width, height, by] of [
    ["kampo", 288, 405, shown.scale],
    ["listo", kListLargho, kListAlto, shown.listScale],
  ]) {
    $(id).style.width = `${width * by}px`;
    $(id).style.height = `${height * by}px`;
  }
  return shown;
}

layOut();
