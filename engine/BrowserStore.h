// The browser's backing for the key-value store's file.
//
// The page's file system lives in memory, and the browser's asynchronous storage (IndexedDB)
// cannot make a set durable before the call returns. So the store's SQLite file is mirrored into
// the browser's synchronous storage (localStorage): each time SQLite syncs it, which it does once
// per commit after every page of the commit is written, the whole file (about ten kilobytes) is
// written there as one item, before the committing call returns. Replacing an item is atomic and
// each copy is a whole committed state, so a reload, a closed tab or a browser restart at any
// moment finds the state before a commit or after it, never a mix (a batch of sets is one commit).
// The page is single-threaded: nothing runs between a set and its copy. The rollback journal,
// which on a disk guards a half-written file, stays in memory.
#pragma once

#include <string>

namespace engine::browser {

// Copies the files saved under `folder` back into the page's file system and makes every later
// SQLite sync of a file in `folder` write through to the browser's storage. Returns false when
// the browser refuses its storage (private mode, storage switched off): `folder` is then made
// read-only, so that a store opened there keeps its values in memory and says so.
bool installStoreMirror(const std::string& folder);

// False once the browser has refused a write (storage full or taken away): progress is then kept
// for this page only. The page is told once.
bool storeMirrorWorking();

}  // namespace engine::browser
