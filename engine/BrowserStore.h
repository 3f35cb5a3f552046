// The browser's backing for the key-value store's file.
//
// The page's file system lives in memory, and the browser's asynchronous storage (IndexedDB)
// cannot make a set durable before the call returns. So the store's SQLite file and its rollback
// journal are mirrored into the browser's synchronous storage (localStorage): every time SQLite
// syncs one of them, the whole file (a few kilobytes) is written there, and a journal SQLite
// deletes is deleted there too, all before the committing call returns. The browser then holds
// exactly what a disk would after each fsync, so a reload, a closed tab or a browser restart at
// any moment finds either the state before a commit or the state after it (a hot journal is
// rolled back by SQLite as on a disk). The page is single-threaded: nothing can run between a
// set and its mirror.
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
