#include "mob/MobAttackSequence.h"

#include <cstdio>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelScript.h"
#include "server/StartupLoad.h"

MobAttackSequence g_MobAttackSequence;

namespace {
// The index name that follows the id in a MobInfo row.
constexpr size_t kMobInfoName = 2, kMobInfoNameWidth = 32;
} // namespace

void MobAttackSequence::mas_Load() {
    FUNCTION_TRACE("MobAttackSequence::mas_Load");
    mobs_.clear();
    const uint32_t count = g_MobDataBox.mdb_GetIDCount();
    for (uint32_t id = 0; id < count; ++id) {
        const MobDataBox::MobEntry* entry = g_MobDataBox[id];
        if (!entry || !entry->info) continue;
        DataBoxField::Name name(entry->info, kMobInfoName, kMobInfoNameWidth);
        std::string path = std::string("../9Data/Orvel/MobAttackSequence/") + static_cast<const char*>(name) + ".txt";
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) continue;
        fclose(f);
        OrvelScript doc;
        if (!doc.ss_ReadFile(path.c_str())) {
            g_Assert.ac_AssertFail("MobAttackSequence::mas_Load : Option read error", path.c_str());
            startup::Stop("MobAttackSequence::mas_Load", doc.ss_ErrorLine(), "MobAttackSequence::mas_Load");
        }
        mobs_.push_back(uint16_t(id));
    }
}
