// The browser's backing for the key-value store's file.
//
// The page's file system lives in memory. Its durable copy is in the browser's IndexedDB, one
// record per file holding the whole file: the page reads the records into the file system before
// main runs (web/pre.js; an old save in localStorage is moved over once), and every commit is
// written back. SQLite syncs the database once per commit, after every page of the commit is
// written; the sync only marks the file changed, and after the frame (`persistStoreChanges`) the
// page takes a copy of the file in a task of its own and writes it in one IndexedDB transaction,
// with strict durability (the browser syncs it to disk before it reports the write done) when the
// commit asked for a full sync (purchases, banking). One transaction is
// in flight at a time and the next carries the newest copy of each file, so the copies reach the
// disk in commit order, each a whole committed state: a browser killed at any moment restarts
// with the state of a commit, never a mix. What the last fraction of a second committed can be
// lost to a kill of the whole browser (the write had not reached the disk); nothing older can.
// The rollback journal, which on a disk guards a half-written file, stays in memory.
#pragma once

#include <string>

namespace engine::browser {

// Makes every later SQLite sync of a file in `folder` reach the browser's storage (the page has
// put the saved files there already). Returns false when the browser refuses its storage (private
// mode, storage switched off): `folder` is then made read-only, so that a store opened there
// keeps its values in memory and says so.
bool installStoreMirror(const std::string& folder);

// Hands the files synced since the last call to the page's writer; call after each frame, and
// with `now` before the page is hidden or left (the copy is then taken before this returns).
// Does nothing (and calls nothing in the page) when none was synced.
void persistStoreChanges(bool now = false);

// The page no longer holds the right to play (another tab took it): nothing is written from now
// on, so the other tab's progress is never overwritten.
void stopStoreMirror();

// False once the browser has refused a write (storage full or taken away): progress is then kept
// for this page only. The page is told once.
bool storeMirrorWorking();

}  // namespace engine::browser
