// SPDX-License-Identifier: GPL-2.0-or-later
// The results table kept in the browser: the 280 bytes of the file LITERFAL.REZ in the
// site's local storage. Every change happens under a lock that every tab of the site shares,
// re-reading the stored table first, so two games ending at once both keep their result.
// A table can leave as a file the desktop programs read, and come in from one of theirs.

const kStorageKey = "LITERFAL.REZ";
export const kMalbona = "LITERFAL.REZ estas malbona";
export const kNeKonservebla = "La rezultoj ne konserveblas en tiu retumilo";

function toBase64(bytes) {
  let text = "";
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text);
}

function fromBase64(text) {
  const binary = atob(text);
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

// The stored table, or null when none is stored (or storage cannot be read).
function readStored() {
  try {
    const text = localStorage.getItem(kStorageKey);
    return text === null ? null : fromBase64(text);
  } catch {
    return null;
  }
}

function store(bytes) {
  localStorage.setItem(kStorageKey, toBase64(bytes));
}

// Runs `work` while holding the site's lock on the results (where the browser has locks).
function underLock(work) {
  if (navigator.locks) return navigator.locks.request(kStorageKey, async () => work());
  return Promise.resolve().then(work);
}

// Loads the stored table into the rules' table; the defaults when none is stored. A stored
// table that is not one (never written by this page) is left out, and the defaults shown.
export function load(kerno) {
  const stored = readStored();
  if (stored === null || !kerno.setTable(stored)) kerno.setDefaultTable();
}

// A finished game's result: the table as stored now, the result entered by the rules if it
// still qualifies there, stored again. Throws kNeKonservebla when storage refuses it; the
// table in memory holds the result all the same.
export function enterResult(kerno, name, score) {
  return underLock(() => {
    load(kerno);
    if (kerno.qualifies(score)) kerno.enter(name, score);
    try {
      store(kerno.table());
    } catch {
      throw new Error(kNeKonservebla);
    }
  });
}

// Takes the bytes of a results file as the stored table; throws kMalbona, changing nothing,
// when they are not one.
export function importTable(kerno, bytes) {
  return underLock(() => {
    load(kerno);
    const before = kerno.table();
    if (!kerno.setTable(bytes)) throw new Error(kMalbona);
    try {
      store(kerno.table());
    } catch {
      kerno.setTable(before);
      throw new Error(kNeKonservebla);
    }
  });
}

// Offers the table as the file LITERFAL.REZ to save.
export function exportTable(kerno) {
  load(kerno);
  const url = URL.createObjectURL(new Blob([kerno.table()], { type: "application/octet-stream" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = "LITERFAL.REZ";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
}

// Calls `changed` when another tab stores a new table.
export function onOtherTab(changed) {
  window.addEventListener("storage", (event) => {
    if (event.key === kStorageKey) changed();
  });
}
