// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing the well and the list of found words on canvases sized for the device's pixel
// ratio: every letter and mark is drawn as a shape at the size it is shown, never scaled
// from a small picture, so they stay sharp on any screen.

export const kCelLargho = 32; // a cell, in the window's pixels
export const kCelAlto = 45;
export const kLargho = 9;
export const kListLargho = 121;
export const kListAlto = 104;
const kEroAlto = 20; // one entry of the list

const kFlava = "#ffff00"; // an empty cell
const kNigra = "#000000";
const kBlanka = "#ffffff";
const kLiterTiparo = '"DejaVu Sans", "Liberation Sans", Arial, Helvetica, sans-serif';
const kListTiparo = '"Liberation Mono", "Courier New", Courier, monospace';

// The six accented letters travel as the codes 91 to 96: base letter and mark.
const kSupersignoj = {
  91: ["S", "^"],
  92: ["G", "^"],
  93: ["C", "^"],
  94: ["H", "^"],
  95: ["U", "~"],
  96: ["J", "^"],
};

// The letter a code shows; Q, W, X and Y (never drawn from the bag) show as A.
function baseLetter(code) {
  if (kSupersignoj[code]) return kSupersignoj[code];
  if (code === 81 || (code >= 87 && code <= 89)) return ["A", null];
  return [String.fromCharCode(code), null];
}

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

// A mark over a letter: a circumflex, or a breve for the U.
function drawMark(ctx, mark, centre, top, width, height, stroke) {
  ctx.beginPath();
  if (mark === "~") {
    ctx.arc(centre, top, width / 2, 0.15 * Math.PI, 0.85 * Math.PI);
  } else {
    ctx.moveTo(centre - width / 2, top + height);
    ctx.lineTo(centre, top);
    ctx.lineTo(centre + width / 2, top + height);
  }
  ctx.lineWidth = stroke;
  ctx.lineJoin = "miter";
  ctx.lineCap = "butt";
  ctx.stroke();
}

// One cell in device pixels (x, y, w, h): yellow when empty, else a white capital on black
// standing in rows 8 to 43 of the cell's 45, an accented one lower, under its mark.
function drawCell(ctx, code, x, y, w, h) {
  if (code === 32) {
    ctx.fillStyle = kFlava;
    ctx.fillRect(x, y, w, h);
    return;
  }
  ctx.fillStyle = kNigra;
  ctx.fillRect(x, y, w, h);
  const [letter, mark] = baseLetter(code);
  const unit = h / kCelAlto;
  const top = (mark ? 14 : 8) * unit;
  const bottom = 43 * unit;
  const capHeight = bottom - top;
  ctx.font = `bold ${Math.round(capHeight / 0.72)}px ${kLiterTiparo}`;
  ctx.textBaseline = "alphabetic";
  ctx.textAlign = "center";
  const metrics = ctx.measureText(letter);
  const inkHeight = metrics.actualBoundingBoxAscent || capHeight;
  const inkWidth = metrics.actualBoundingBoxLeft + metrics.actualBoundingBoxRight || metrics.width;
  const maxWidth = w - 5 * unit;
  ctx.save();
  ctx.translate(x + w / 2, y + bottom);
  ctx.scale(Math.min(1, maxWidth / inkWidth), capHeight / inkHeight);
  ctx.fillStyle = kBlanka;
  ctx.fillText(letter, 0, 0);
  ctx.restore();
  if (mark) {
    ctx.strokeStyle = kBlanka;
    drawMark(ctx, mark, x + w / 2, y + 2 * unit, 16 * unit, 8 * unit, 4 * unit);
  }
}

// The well, row by row from the top, each cell on whole device pixels so that neighbours
// meet without a seam. With `shown`, the board as it was last drawn, only the cells that
// differ from it are drawn, as a tick or a key changes one or two.
export function drawBoard(ctx, board, shown = null) {
  const { width, height } = ctx.canvas;
  const edgeX = (c) => Math.round((c * width) / kLargho);
  const edgeY = (r) => Math.round((r * height) / kLargho);
  for (let r = 0; r < kLargho; r += 1) {
    for (let c = 0; c < kLargho; c += 1) {
      const i = r * kLargho + c;
      if (shown !== null && shown[i] === board[i]) continue;
      const x = edgeX(c);
      const y = edgeY(r);
      drawCell(ctx, board[i], x, y, edgeX(c + 1) - x, edgeY(r + 1) - y);
    }
  }
}

// The list of found words: each entry on its 20-pixel row, its accented letters as their base
// letters with the mark drawn 6 pixels above, as the window's list draws them.
export function drawList(ctx, words) {
  const { width } = ctx.canvas;
  const unit = width / kListLargho;
  ctx.setTransform(unit, 0, 0, unit, 0, 0);
  ctx.fillStyle = kBlanka;
  ctx.fillRect(0, 0, kListLargho, kListAlto);
  ctx.font = `11px ${kListTiparo}`;
  ctx.textBaseline = "top";
  ctx.textAlign = "left";
  const advance = ctx.measureText("M").width;
  words.forEach((word, index) => {
    const top = index * kEroAlto;
    let base = "";
    ctx.fillStyle = kNigra;
    ctx.strokeStyle = kNigra;
    for (let i = 0; i < word.length; i += 1) {
      const accented = kSupersignoj[word.charCodeAt(i)];
      base += accented ? accented[0] : word[i];
      if (accented) drawMark(ctx, accented[1], 2 + advance * (i + 0.5), top + 2.5, 5, 3, 1.2);
    }
    ctx.fillText(base, 2, top + 6);
  });
  ctx.setTransform(1, 0, 0, 1, 0, 0);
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
