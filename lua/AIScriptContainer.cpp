/*
 * Fills two maps of loaded Lua scenarios, one keyed by mob id and one by pet index, through a
 * shared loader that passes over absent files and stops at the first script that fails to load.
 * Lookups hand out plain pointers while the containers stay the owners. A pet reload therefore
 * sets the old scenarios aside before it fills the map anew.
 */
#include "lua/AIScriptContainer.h"

#include <cstdio>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "lua/LuaScriptScenario.h"

AIScriptMobContainer g_AIScriptMobContainer;
AIScriptPetContainer g_AIScriptPetContainer;

namespace {

bool AIScriptReadable(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

// The index name that follows the id in a MobInfo row.
constexpr size_t kAIScriptMobInfoName = 2, kAIScriptMobInfoNameWidth = 32;

// Loads one file into the map; false (logged) when it does not load.
template <class Key>
bool AIScriptLoadOne(std::map<Key, std::unique_ptr<LuaScriptScenario>>& scripts, Key key, const std::string& path,
                     const char* failure) {
    // An absent file counts as success, so the caller's loop goes on and the key stays without an
    // entry.
    if (!AIScriptReadable(path)) return true;
    auto scenario = std::make_unique<LuaScriptScenario>();
    if (!scenario->ls_Load(path.c_str())) {
        g_Assert.ac_AssertFail(failure, path.c_str());
        return false;
    }
    scripts.emplace(key, std::move(scenario));  // a key already present keeps its scenario
    return true;
}

} // namespace

// Defaulted here and not in the header, where LuaScriptScenario is only declared: unique_ptr needs
// the whole type to destroy it.
AIScriptMobContainer::AIScriptMobContainer() = default;
AIScriptMobContainer::~AIScriptMobContainer() = default;
AIScriptPetContainer::AIScriptPetContainer() = default;
AIScriptPetContainer::~AIScriptPetContainer() = default;

const char* AIScriptMobContainer::aismc_Load() {
    FUNCTION_TRACE("AIScriptMobContainer::aismc_Load");
    const uint32_t count = g_MobDataBox.mdb_GetIDCount();
    for (uint32_t id = 0; id < count; ++id) {
        const MobDataBox::MobEntry* entry = g_MobDataBox[id];
        // Ids may have gaps; a row without data has no name to build a path from.
        if (!entry || !entry->info) continue;
        DataBoxField::Name name(entry->info, kAIScriptMobInfoName, kAIScriptMobInfoNameWidth);
        const std::string path = std::string("../9Data/Orvel/LuaScript/AIScript/") + name.c_str() + ".lua";
        // A failure ends the loop, but the scripts of lower ids stay in the map.
        if (!AIScriptLoadOne(scripts_, uint16_t(id), path, "AIScriptMobContainer::aismc_Load : AIScript load error"))
            return "AIScriptMobContainer::aismc_Load";
    }
    return nullptr;
}

LuaScriptScenario* AIScriptMobContainer::aismc_Find(uint16_t mobId) const {
    auto it = scripts_.find(mobId);
    return it == scripts_.end() ? nullptr : it->second.get();
}

const char* AIScriptPetContainer::aispc_Load() {
    FUNCTION_TRACE("AIScriptPetContainer::aispc_Load");
    for (uint32_t i = 0; i < 2; ++i) {
        const std::string path = std::string("../9Data/Orvel/LuaScript/PetSystem/") + kNames[i] + ".lua";
        if (!AIScriptLoadOne(scripts_, i, path, "AIScriptPetContainer::aispc_Load : AIScript load error"))
            return "AIScriptPetContainer::aispc_Load";
    }
    return nullptr;
}

const char* AIScriptPetContainer::aispc_Reload() {
    // Moved out before the clear, which would otherwise destroy scenarios that pets still point
    // to. Nothing here empties the retired list, so it grows with each reload.
    for (auto& [index, scenario] : scripts_) retired_.push_back(std::move(scenario));
    scripts_.clear();
    return aispc_Load();
}

LuaScriptScenario* AIScriptPetContainer::aispc_Find(uint32_t index) const {
    auto it = scripts_.find(index);
    return it == scripts_.end() ? nullptr : it->second.get();
}
