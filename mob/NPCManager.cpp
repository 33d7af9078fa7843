#include "mob/NPCManager.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "server/StartupLoad.h"

NPCManager g_NPCManager;

namespace {

constexpr const char* kRoles[] = {"Merchant", "JobManager", "Gate",       "QuestNpc",   "StoreManager", "ClientMenu",
                                  "Guard",    "NPCMenu",    "IDGate",     "ModeIDGate", "RandomGate"};

bool KnownRole(const uint8_t* column) {
    for (const char* role : kRoles) {
        char word[NPCManager::kRoleWidth] = {};
        memcpy(word, role, strlen(role));
        if (memcmp(word, column, NPCManager::kRoleWidth) == 0) return true;
    }
    return false;
}

} // namespace

void NPCManager::nm_Load(const char* worldName) {
    FUNCTION_TRACE("NPCManager::nm_Load");
    if (!startup::ReadWorldText(doc_, worldName, "NPC.txt"))
        startup::Stop("NPCManager::nm_Load : Error in NPC inform", doc_.ss_ErrorMessage(), "NPCManager::nm_Load");
    count_ = 0;
    const ORTable* npcs = doc_.ss_FindTable("OrvelNPC");
    const uint32_t rows = npcs ? uint32_t(npcs->records.size()) : 0;
    for (uint32_t n = 0; n < rows && n < kMaxNPC; ++n) {
        const uint8_t* row = npcs->records[n].data.get();
        if (npcs->recordSize < kRoleOffset + kRoleWidth || !KnownRole(row + kRoleOffset))
            startup::Stop("NPCManager::nm_Load : Invalid NPC Role", int(n), "NPCManager::nm_Load");
        ++count_;
    }
    if (count_ < 1) startup::Stop("NPCManager::nm_Load : Empty NPC inform", 0, "NPCManager::nm_Load");
    if (const ORTable* links = doc_.ss_FindTable("LinkTable")) {
        for (uint32_t i = 0; i < links->records.size(); ++i) {
            const uint8_t* row = links->records[i].data.get();
            if (links->recordSize <= kLinkPartyOffset || row[kLinkPartyOffset] > 1) {
                char map[34] = {};
                if (links->recordSize > kLinkMapOffset + 32) memcpy(map, row + kLinkMapOffset, 33);
                startup::Stop("Error at LinkTable in NPC.txt", map, "NPCManager::nm_Load");
            }
        }
    }
}

uint32_t NPCManager::nm_SetNPC() {
    FUNCTION_TRACE("NPCManager::nm_SetNPC");
    const ORTable* npcs = doc_.ss_FindTable("OrvelNPC");
    uint32_t taken = 0;
    for (uint32_t n = 0; npcs && n < count_; ++n) {
        char name[kIndexNameWidth + 1] = {};
        memcpy(name, npcs->records[n].data.get(), kIndexNameWidth);
        if (g_MobDataBox.mdb_IndexFromName(name) == MobDataBox::kNoMob) {
            g_Assert.ac_AssertFail("NPCManager::nm_SetNPC : Invalid mob id", name);
            continue;
        }
        ++taken;
    }
    return taken;
}
