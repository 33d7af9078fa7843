#pragma once
// What the data-box loaders share. A loader that cannot go on writes its
// failure lines and answers the text of its fatal exit (null when it loaded);
// the start-up form stops the server with that text. Tests call the answering
// form, so they see the lines without ending the process.
#include <cstdint>

#include "foundation/AssertClass.h"

class BTree;

using DataBoxStop = const char*;

// Ends the process with the loader's own text when it failed.
inline bool DataBoxStopOnFailure(DataBoxStop stop) {
    if (stop) g_Assert.ac_AssertExit(stop);
    return true;
}

// Name-trie insert of the loaders. A failed insert (no memory for a node) stops
// the load; tests replace the insert to make it fail.
bool DataBoxTrieInsert(BTree& trie, const char* name, int32_t value);
using DataBoxTrieInsertFn = bool (*)(BTree& trie, const char* name, int32_t value);
// Null restores the trie's own insert; answers the previous hook.
DataBoxTrieInsertFn SetDataBoxTrieInsertForTest(DataBoxTrieInsertFn fn);
