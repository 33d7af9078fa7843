/*
 * Documents sit in a fixed array in the order they are added, and a trie maps each name to its
 * array position. The loader adds an empty document and fills it through the returned pointer,
 * which stays valid until the set is cleared.
 */
#include "foundation/KQScriptManager.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

KQScriptManager g_KQScriptManager;

OrvelScript* KQScriptManager::kqsm_AddScript(const char* name) {
    FUNCTION_TRACE("KQScriptManager::kqsm_AddScript");
    if (!name || count_ >= kMaxScripts || names_.bt_Find(name) >= 0) return nullptr;
    std::unique_ptr<OrvelScript> doc(new (std::nothrow) OrvelScript());
    // count_ rises only after the insert succeeds, so a failure frees the document and leaves the
    // slot open.
    if (!doc || !names_.bt_Insert(name, count_)) return nullptr;
    scripts_[count_] = std::move(doc);
    return scripts_[count_++].get();
}

OrvelScript* KQScriptManager::kqsm_GetScript(const char* name) {
    FUNCTION_TRACE("KQScriptManager::kqsm_GetScript");
    int32_t n = name ? names_.bt_Find(name) : -1;
    if (n < 0) {
        g_Assert.ac_AssertFail("Invalid script name", name ? name : "");
        return nullptr;
    }
    if (n >= count_) {
        g_Assert.ac_AssertFail("Invalid script name(Too many sub", int(n));
        return nullptr;
    }
    return scripts_[n].get();
}

void KQScriptManager::kqsm_Clear() {
    for (auto& s : scripts_) s.reset();
    count_ = 0;
    names_.bt_Init();
}
