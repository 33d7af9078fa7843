#include "script/QuestDropHook.h"

#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "item/GroundItem.h"
#include "item/ItemDestroy.h"
#include "player/PlayerService.h"
#include "social/SocialService.h"
#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace QuestDropHook {

namespace {

uint32_t WellDraw(uint32_t n) { return g_RandomTable.wr.wr_Random(n); }

// The kill's side: members within 1000 units of the monster, 20 of a raid.
constexpr uint32_t kNearKill = 1000;
constexpr int kMostNear = 20;

bool KillMatches(const QUEST_DATA::ThenEntry& then, uint16_t mobId) {
    if (then.MobID == mobId) return true;
    return then.SpeciesColumn < 4 && g_MobDataBox.mdb_IsSameSpecies(then.MobID, mobId, then.SpeciesColumn) != 0;
}

struct DropPlace {
    OrvelObjectClass::OrvelObject* player;
    OrvelObjectClass::OrvelObject* monster;
};

bool DropBeside(void* context, uint16_t itemID) {
    auto* place = static_cast<DropPlace*>(context);
    return GroundItem::sp_QuestItemGet(*place->player, itemID, *place->monster);
}

} // namespace

uint32_t (*g_QuestDropDraw)(uint32_t n) = &WellDraw;

int IsQuestDropItem(const CQuest& quests, const CQuestData& data, uint16_t itemID) {
    for (int32_t i = 0; i < quests.Count(); ++i) {
        const QuestRecord* record = quests.GetRecord(i);
        if (record->State != QuestState::Doing) continue;
        const QUEST_DATA* quest = data.GetQuest(record->QuestID);
        if (quest == nullptr) continue;
        // A count above ten reads the ten entries.
        for (int k = 0; k < quest->UsedThenCount(); ++k) {
            const QUEST_DATA::ThenEntry& then = quest->Then[k];
            if (then.ThenType == QUEST_DATA::QUEST_ACTION_THEN_DROP_ITEM && then.ThenID == itemID) return 1;
        }
    }
    return 0;
}

uint32_t GetSuccessItemCount(const QUEST_DATA& quest, uint16_t itemID) {
    uint32_t need = 0;
    for (const QUEST_DATA::EndItemEntry& goal : quest.EndItem)
        if (goal.Use == 1 && goal.ItemID == itemID) need += goal.Quantity;
    return need;
}

int QuestActionDropItem(const QUEST_DATA& quest, const QUEST_DATA::ThenEntry& then, uint64_t have,
                        bool (*drop)(void* context, uint16_t itemID), void* context) {
    const uint16_t item = then.ThenID;
    const uint32_t need = GetSuccessItemCount(quest, item);
    if (have >= need) return 0;
    if (g_QuestDropDraw(1000000) >= then.Rate) return 0;
    const uint32_t r = g_QuestDropDraw(1000000);
    const uint32_t lowest = then.DropMin, highest = then.DropMax;
    // Unsigned 32-bit as the quest data counts it; a maximum below the
    // minimum wraps, and the cut to what is missing bounds it.
    uint32_t quantity = lowest + uint32_t(uint64_t(highest - lowest) * r / 999999);
    if (quantity > need - have) quantity = uint32_t(need - have);
    for (uint32_t i = 0; i < quantity; ++i)
        if (!drop(context, item)) break;
    return 1;
}

int QuestMobKillDrops(OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject& monster) {
    if (player.so_ObjectType() != ObjectKind::Player) return 0;
    CQuest& quests = CQuest::OfPlayer(player);
    const uint16_t mobId = monster.so_GetMobID();
    const bool inRaid = player::ObjectOps::Of(player).so_GetRaidNo(player) != 0xFFFF;
    DropPlace place{&player, &monster};
    int dropped = 0;
    for (int32_t i = 0; i < quests.Count(); ++i) {
        const QuestRecord* record = quests.GetRecord(i);
        if (record->State != QuestState::Doing) continue;
        const QUEST_DATA* quest = gQuestData.GetQuest(record->QuestID);
        if (quest == nullptr) continue;
        if ((quest->Type == QUEST_DATA::kTypeRaid) != inRaid) continue;
        for (int k = 0; k < quest->UsedThenCount(); ++k) {
            const QUEST_DATA::ThenEntry& then = quest->Then[k];
            if (then.Use != 1 || then.ThenType != QUEST_DATA::QUEST_ACTION_THEN_DROP_ITEM || !KillMatches(then, mobId))
                continue;
            const uint64_t have =
                ItemDestroy::sp_GetItemInvenLot(static_cast<OrvelObjectClass::OrvelPlayer&>(player), then.ThenID);
            dropped += QuestActionDropItem(*quest, then, have, &DropBeside, &place);
        }
    }
    return dropped;
}

int QuestKillDropsOfSide(OrvelObjectClass::OrvelObject& killer, OrvelObjectClass::OrvelObject& monster) {
    if (killer.so_ObjectType() != ObjectKind::Player) return 0;
    player::ObjectOps& ops = player::ObjectOps::Of(killer);
    SocialService& social = SocialService::Get();
    OrvelObjectClass::OrvelObject* side[kMostNear] = {};
    int n = 0;
    if (const uint16_t raid = ops.so_GetRaidNo(killer); raid != 0xFFFF) {
        n = social.rt_NearMembers(raid, monster, kNearKill, side, kMostNear);
    } else if (const uint16_t partyNo = ops.so_GetPartyNo(killer); partyNo < party::kPartyCount) {
        const int count = social.pm_GetParty(partyNo).memberCount;
        for (int i = 0; i < count && i < party::kMaxMembers; ++i) {
            OrvelObjectClass::OrvelObject* m = social.pm_FindMember(partyNo, i);
            if (m != nullptr && uint64_t(m->so_DistanceSquare(&monster)) <= uint64_t(kNearKill) * kNearKill)
                side[n++] = m;
        }
    }
    // Outside a party or raid, or a record that lists nobody here: the killer.
    if (n <= 0) return QuestMobKillDrops(killer, monster);
    int dropped = 0;
    for (int i = 0; i < n; ++i)
        if (side[i] != nullptr && side[i]->so_ObjectType() == ObjectKind::Player)
            dropped += QuestMobKillDrops(*side[i], monster);
    return dropped;
}

// The quest engine's kill routine (CQuestZone::QuestPlayer_NPCMobKill) runs the
// drop reactions with the kill counters: no separate hook behind the drop.
void InstallKillDrops() { GroundItem::TheQuestKillDrops() = nullptr; }

} // namespace QuestDropHook
