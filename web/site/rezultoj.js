// SPDX-License-Identifier: GPL-2.0-or-later
// The results table kept in the browser: the 280 bytes of the file LITERFAL.REZ in the
// site's IndexedDB. A result is entered in one read-and-write transaction: the browser runs
// such transactions of every tab one after another and each reads what the one before wrote,
// so two games ending at once both keep their result (local storage, read through a cache of
// each tab's own, can lose one). A table can leave as a file the desktop programs read, and
// come in from one of theirs.

const kDatabase = "literfal";
const kStore = "rezultoj";
const kKey = "LITERFAL.REZ";
export const kMalbona = "LITERFAL.REZ estas malbona";
export const kNeKonservebla = "La rezultoj ne konserveblas en tiu retumilo";

const changes = "BroadcastChannel" in window ? new BroadcastChannel(kKey) : null;
let opened = null;

function database() {
  if (opened === null) {
    opened = new Promise((resolve, reject) => {
      const request = indexedDB.open(kDatabase, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(kStore);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }
  return opened;
}

// Runs `change` on the stored table (null when none) inside one transaction; what it returns,
// if anything, is stored in its place. Rejects with kNeKonservebla when storage fails, or with
// what `change` threw, and then nothing is stored.
async function transact(mode, change) {
  let db;
  try {
    db = await database();
  } catch {
    throw new Error(kNeKonservebla);
  }
  return new Promise((resolve, reject) => {
    const transaction = db.transaction(kStore, mode);
    const store = transaction.objectStore(kStore);
    let failure = null;
    const read = store.get(kKey);
    read.onsuccess = () => {
      try {
        const stored = read.result === undefined ? null : new Uint8Array(read.result);
        const replacement = change(stored);
        if (replacement) store.put(replacement, kKey);
      } catch (error) {
        failure = error;
        transaction.abort();
      }
    };
    transaction.oncomplete = () => resolve();
    transaction.onabort = () => reject(failure ?? new Error(kNeKonservebla));
  });
}

// Takes the stored table into the rules' table; the defaults when none is stored (or one that
// is not a table, which this page never writes).
function take(kerno, stored) {
  if (stored === null || !kerno.setTable(stored)) kerno.setDefaultTable();
}

export function load(kerno) {
  return transact("readonly", (stored) => take(kerno, stored)).catch(() => kerno.setDefaultTable());
}

// Tells the site's other tabs that the stored table changed.
function announce() {
  changes?.postMessage("changed");
}

// A finished game's result: the table as stored now, the result entered by the rules if it
// still qualifies there, stored again. Rejects with kNeKonservebla when storage refuses it;
// the table in memory holds the result all the same.
export async function enterResult(kerno, name, score) {
  await transact("readwrite", (table) => {
    take(kerno, table);
    if (kerno.qualifies(score)) kerno.enter(name, score);
    return kerno.table();
  });
  announce();
}

// Takes the bytes of a results file as the stored table; rejects with kMalbona, changing
// nothing, when they are not one.
export async function importTable(kerno, bytes) {
  let before = null;
  try {
    await transact("readwrite", (table) => {
      take(kerno, table);
      before = kerno.table();
      if (!kerno.setTable(bytes)) throw new Error(kMalbona);
      return kerno.table();
    });
  } catch (error) {
    if (before !== null) kerno.setTable(before);
    throw error;
  }
  announce();
}

// Offers the table as stored as the file LITERFAL.REZ to save.
export async function exportTable(kerno) {
  await load(kerno);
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
  changes?.addEventListener("message", changed);
}
