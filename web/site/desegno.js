// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing the well and the list of found words on canvases sized for the device's pixel
// ratio: every letter and mark is drawn as a shape at the size it is shown, never scaled
// from a small picture, so they stay sharp on any screen.

// The window's measures, as the core has them (checked when the site is built): a cell and
// the well's rows and columns, the list and one entry of it, in the window's pixels.
export const kCelLargho = 32;
export const kCelAlto = 45;
export const kLargho = 9;
export const kListLargho = 121;
export const kListAlto = 104;
export const kEroAlto = 20;

const kFlava = "#ffff00"; // an empty cell
const kNigra = "#000000";
const kBlanka = "#ffffff";
const kLiterTiparo = '"DejaVu Sans", "Liberation Sans", Arial, Helvetica, sans-serif';
const kListTiparo = '"Liberation Mono", "Courier New", Courier, monospace';

// The drawings take `shapes` from the core (Kerno.shapes): for each letter code the capital
// it shows and its mark ("^", "~" or null); the six accented letters are the codes 91 to 96.

// Gives `canvas` a backing store of its shown size times the device pixel ratio and returns
// its context with the ratio of device pixels to the window's pixels.
export function prepare(canvas, width, height, scale) {
  const ratio = window.devicePixelRatio || 1;
  const cssWidth = width * scale;
  const cssHeight = height * scale;
  canvas.style.width = `${cssWidth}px`;
  canvas.style.height = `${cssHeight}px`;
  canvas.width = Math.max(1, Math.round(cssWidth * ratio));
  canvas.height = Math.max(1, Math.round(cssHeight * ratio));
  return canvas.getContext("2d");
}

// The cell as the window's pictures divide it, in its 32 x 45 pixels: a plain capital's ink
// stands in rows 8 to 43, an accented one's in rows 11 to 43 under its mark in rows 1 to 7;
// no letter is wider than 26 columns, so neighbours never touch.
const kLiterSupro = 8;
const kAkcentaSupro = 11;
const kLiterFundo = 44; // the row under the ink
const kMarkSupro = 1;
const kMarkAlto = 7;
const kMarkLargho = 16;
const kMarkDikeco = 3; // the mark's stroke, across it
const kLiterLargho = 26;

// The mark of a letter picture as a filled shape inside the box (left, top, width, height):
// a circumflex, or for the U a breve. Filled rather than stroked, so that no joint or cap
// reaches past the box.
function fillMark(ctx, mark, left, top, width, height, stroke) {
  const centre = left + width / 2;
  const bottom = top + height;
  ctx.beginPath();
  if (mark === "~") {
    ctx.ellipse(centre, top, width / 2, height, 0, 0, Math.PI);
    ctx.ellipse(centre, top, width / 2 - stroke, height - stroke, 0, Math.PI, 0, true);
  } else {
    // Each arm `stroke` thick across: wider than that along a row, taller at the apex.
    const slope = Math.hypot(width / 2, height);
    const across = (stroke * slope) / height;
    const apex = (stroke * slope) / (width / 2);
    ctx.moveTo(left, bottom);
    ctx.lineTo(centre, top);
    ctx.lineTo(left + width, bottom);
    ctx.lineTo(left + width - across, bottom);
    ctx.lineTo(centre, top + apex);
    ctx.lineTo(left + across, bottom);
  }
  ctx.closePath();
  ctx.fill();
}

// One cell in device pixels (x, y, w, h), drawn inside it and nowhere else: yellow when
// empty, else a white capital on black. The letter's ink, as the font measures it (the tail
// of a J below the baseline included), is fitted into its rows and centred across the cell;
// a mark stands over the middle of the letter, over its stem for the J. Clipped to the cell
// all the same, so that a cell drawn again leaves nothing of its letter in a neighbour.
function drawCell(ctx, code, shapes, x, y, w, h) {
  if (code === 32) {
    ctx.fillStyle = kFlava;
    ctx.fillRect(x, y, w, h);
    return;
  }
  ctx.save();
  ctx.beginPath();
  ctx.rect(x, y, w, h);
  ctx.clip();
  ctx.fillStyle = kNigra;
  ctx.fillRect(x, y, w, h);
  const [letter, mark] = shapes[code];
  const unitX = w / kCelLargho;
  const unitY = h / kCelAlto;
  const top = (mark ? kAkcentaSupro : kLiterSupro) * unitY;
  const height = kLiterFundo * unitY - top;
  ctx.font = `bold ${Math.max(1, Math.round(height / 0.73))}px ${kLiterTiparo}`;
  ctx.textBaseline = "alphabetic";
  ctx.textAlign = "left";
  const ink = ctx.measureText(letter);
  const inkHeight = ink.actualBoundingBoxAscent + ink.actualBoundingBoxDescent || height;
  const inkWidth = ink.actualBoundingBoxLeft + ink.actualBoundingBoxRight || ink.width;
  const scaleY = height / inkHeight;
  const scaleX = Math.min(scaleY, (kLiterLargho * unitX) / inkWidth);
  const centre = x + w / 2;
  ctx.fillStyle = kBlanka;
  ctx.save();
  ctx.translate(centre, y + kLiterFundo * unitY);
  ctx.scale(scaleX, scaleY);
  ctx.fillText(
    letter,
    (ink.actualBoundingBoxLeft - ink.actualBoundingBoxRight) / 2,
    -ink.actualBoundingBoxDescent,
  );
  ctx.restore();
  if (mark) {
    let middle = centre;
    if (letter === "J") {
      const stem = ctx.measureText("I");
      const stemWidth = stem.actualBoundingBoxLeft + stem.actualBoundingBoxRight;
      middle = centre + ((inkWidth - stemWidth) / 2) * scaleX;
    }
    const width = kMarkLargho * unitX;
    const left = Math.min(x + w - unitX - width, Math.max(x + unitX, middle - width / 2));
    fillMark(ctx, mark, left, y + kMarkSupro * unitY, width, kMarkAlto * unitY,
             kMarkDikeco * Math.min(unitX, unitY));
  }
  ctx.restore();
}

// The well, row by row from the top, each cell on whole device pixels so that neighbours
// meet without a seam. With `shown`, the board as it was last drawn, only the cells that
// differ from it are drawn, as a tick or a key changes one or two.
export function drawBoard(ctx, board, shapes, shown = null) {
  const { width, height } = ctx.canvas;
  const edgeX = (c) => Math.round((c * width) / kLargho);
  const edgeY = (r) => Math.round((r * height) / kLargho);
  for (let r = 0; r < kLargho; r += 1) {
    for (let c = 0; c < kLargho; c += 1) {
      const i = r * kLargho + c;
      if (shown !== null && shown[i] === board[i]) continue;
      const x = edgeX(c);
      const y = edgeY(r);
      drawCell(ctx, board[i], shapes, x, y, edgeX(c + 1) - x, edgeY(r + 1) - y);
    }
  }
}

// The list of found words as the window's list draws each entry on its 20-pixel row: first
// the accent line, the marks "^" and "~" of the accented letters in the list's font, each
// over its letter and within the entry's top 6 rows (the ink's bottom on the last of them,
// or its top on the first when it is taller); then 6 rows lower the base line, the word with
// the accented letters as their base letters.
const kAkcentStrio = 6;

// How far a character's ink reaches above and below the baseline in the context's list font,
// measured at ten times the size: at 11 pixels the measures come in whole pixels, which the
// list, shown larger, would show.
function inkOf(ctx, character) {
  const font = ctx.font;
  ctx.font = `110px ${kListTiparo}`;
  const ink = ctx.measureText(character);
  ctx.font = font;
  return [ink.actualBoundingBoxAscent / 10, ink.actualBoundingBoxDescent / 10];
}

export function drawList(ctx, words, shapes) {
  const { width } = ctx.canvas;
  const unit = width / kListLargho;
  ctx.setTransform(unit, 0, 0, unit, 0, 0);
  ctx.fillStyle = kBlanka;
  ctx.fillRect(0, 0, kListLargho, kListAlto);
  if (words.length === 0) {
    // No font is needed for an empty list.
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    return;
  }
  ctx.font = `11px ${kListTiparo}`;
  ctx.textAlign = "left";
  const advance = ctx.measureText("M").width;
  ctx.fillStyle = kNigra;
  words.forEach((word, index) => {
    const top = index * kEroAlto;
    let base = "";
    ctx.save();
    ctx.beginPath();
    ctx.rect(0, top, kListLargho, kAkcentStrio);
    ctx.clip();
    ctx.textBaseline = "alphabetic";
    for (let i = 0; i < word.length; i += 1) {
      const [letter, mark] = shapes[word.charCodeAt(i)] ?? [word[i], null];
      base += mark ? letter : word[i];
      if (!mark) continue;
      const [ascent, descent] = inkOf(ctx, mark);
      const baseline = Math.max(top + kAkcentStrio - descent, top + ascent);
      ctx.fillText(mark, 2 + advance * i, baseline);
    }
    ctx.restore();
    ctx.textBaseline = "top";
    ctx.fillText(base, 2, top + kAkcentStrio);
  });
  ctx.setTransform(1, 0, 0, 1, 0, 0);
}

// Has the browser find the letters' and the list's fonts, once, while the page is idle, so
// that drawing the first letter or word does not wait for them.
export function prepareFonts(ctx) {
  ctx.save();
  for (const font of [`bold 40px ${kLiterTiparo}`, `11px ${kListTiparo}`]) {
    ctx.font = font;
    ctx.measureText("A");
  }
  ctx.restore();
}

// The column under a point of the well's canvas (client coordinates), 0 to 8.
export function columnAt(canvas, clientX) {
  const box = canvas.getBoundingClientRect();
  return Math.min(kLargho - 1, Math.max(0, Math.floor(((clientX - box.left) / box.width) * kLargho)));
}

export function rowAt(canvas, clientY) {
  const box = canvas.getBoundingClientRect();
  return Math.min(kLargho - 1, Math.max(0, Math.floor(((clientY - box.top) / box.height) * kLargho)));
}
