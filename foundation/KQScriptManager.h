#pragma once
// The kingdom-quest dialog documents: up to 64 text-table documents found by
// name. The kingdom-quest loader fills the set at start.
#include <cstdint>
#include <memory>

#include "foundation/BTree.h"
#include "foundation/OrvelScript.h"

class KQScriptManager {
public:
    static constexpr int kMaxScripts = 64;

    // A new empty document under name, for the loader to read into; null when
    // 64 are held, the name is taken or the trie cannot grow.
    OrvelScript* kqsm_AddScript(const char* name);
    // The document of that name; null (and a log line) for an unknown name.
    OrvelScript* kqsm_GetScript(const char* name);
    int kqsm_Count() const { return count_; }
    // Reads the documents that table "DialogFile" of "World/QuillScript.txt"
    // names (the quest subsystem's loader, script/KQScriptManagerLoad.cpp);
    // fatal on failure.
    void kqsm_Load(const char* context);
    void kqsm_Clear();

private:
    std::unique_ptr<OrvelScript> scripts_[kMaxScripts];
    int count_ = 0;
    BTree names_;
};

extern KQScriptManager g_KQScriptManager;
