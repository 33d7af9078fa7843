/*
 * Sends each name insert to the trie, or to the replacement function while one is set; the answer
 * is passed back unchanged.
 */
#include "foundation/DataBoxLoad.h"

#include "foundation/BTree.h"

namespace {
DataBoxTrieInsertFn g_trieInsertHook = nullptr;
}

bool DataBoxTrieInsert(BTree& trie, const char* name, int32_t value) {
    if (g_trieInsertHook) return g_trieInsertHook(trie, name, value);
    return trie.bt_Insert(name, value);
}

DataBoxTrieInsertFn SetDataBoxTrieInsertForTest(DataBoxTrieInsertFn fn) {
    DataBoxTrieInsertFn previous = g_trieInsertHook;
    g_trieInsertHook = fn;
    return previous;
}
