#include "lua/AIScriptContainer.h"

#include <cstdio>

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"

AIScriptMobContainer g_AIScriptMobContainer;
AIScriptPetContainer g_AIScriptPetContainer;

namespace {

bool Readable(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

// The index name that follows the id in a MobInfo row.
constexpr size_t kMobInfoName = 2, kMobInfoNameWidth = 32;

} // namespace

void AIScriptMobContainer::aismc_Load() {
    FUNCTION_TRACE("AIScriptMobContainer::aismc_Load");
    scripts_.clear();
    const uint32_t count = g_MobDataBox.mdb_GetIDCount();
    for (uint32_t id = 0; id < count; ++id) {
        const MobDataBox::MobEntry* entry = g_MobDataBox[id];
        if (!entry || !entry->info) continue;
        DataBoxField::Name name(entry->info, kMobInfoName, kMobInfoNameWidth);
        std::string path = std::string("../9Data/Orvel/LuaScript/AIScript/") + name.c_str() + ".lua";
        if (Readable(path)) scripts_[uint16_t(id)] = path;
    }
}

const std::string* AIScriptMobContainer::aismc_Find(uint16_t mobId) const {
    auto it = scripts_.find(mobId);
    return it == scripts_.end() ? nullptr : &it->second;
}

void AIScriptPetContainer::aispc_Load() {
    FUNCTION_TRACE("AIScriptPetContainer::aispc_Load");
    scripts_.clear();
    for (uint32_t i = 0; i < 2; ++i) {
        std::string path = std::string("../9Data/Orvel/LuaScript/PetSystem/") + kNames[i] + ".lua";
        if (Readable(path)) scripts_[i] = path;
    }
}

const std::string* AIScriptPetContainer::aispc_Find(uint32_t index) const {
    auto it = scripts_.find(index);
    return it == scripts_.end() ? nullptr : &it->second;
}
