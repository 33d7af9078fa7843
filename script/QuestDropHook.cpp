#include "script/QuestDropHook.h"

#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "item/GroundItem.h"
#include "item/ItemDestroy.h"
#include "player/PlayerService.h"
#include "social/SocialService.h"
#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/QuestLevelHook.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace QuestDropHook {

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

uint32_t WellDraw(uint32_t n) { return g_RandomTable.wr.wr_Random(n); }

// The kill's side: members within 1000 units of the monster, 20 of a raid.
constexpr uint32_t kNearKill = 1000;
constexpr int kMostNear = 20;

// The reactions a quest really uses: a count above ten reads the ten.
uint32_t ThenCount(const uint8_t* fixed) {
    const uint32_t count = fixed[kThenCount];
    return count > kThenMax ? kThenMax : count;
}

bool KillMatches(const uint8_t* then, uint16_t mobId) {
    const uint16_t named = U16(then + kThenMob);
    if (named == mobId) return true;
    const uint8_t column = then[kThenSpecies];
    return column < 4 && g_MobDataBox.mdb_IsSameSpecies(named, mobId, column) != 0;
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
        const uint8_t* record = quests.DoingRecord(i);
        if (record == nullptr || record[2] != QuestLevelHook::kStateDoing) continue;
        const CQuestData::Quest* quest = data.GetQuest(uint16_t(record[0] | record[1] << 8));
        if (quest == nullptr || quest->fixed.size() < kThen + kThenSize * kThenMax) continue;
        const uint32_t count = ThenCount(quest->fixed.data());
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* then = quest->fixed.data() + kThen + kThenSize * k;
            if (then[kThenType] == kDropItem && U16(then + kThenID) == itemID) return 1;
        }
    }
    return 0;
}

uint32_t GetSuccessItemCount(const uint8_t* fixed, uint16_t itemID) {
    uint32_t need = 0;
    for (uint32_t i = 0; i < kEndItemMax; ++i) {
        const uint8_t* goal = fixed + kEndItem + kEndItemSize * i;
        if (goal[0] == 1 && U16(goal + 2) == itemID) need += U16(goal + 4);
    }
    return need;
}

int QuestActionDropItem(const uint8_t* fixed, const uint8_t* then, uint64_t have,
                        bool (*drop)(void* context, uint16_t itemID), void* context) {
    const uint16_t item = U16(then + kThenID);
    const uint32_t need = GetSuccessItemCount(fixed, item);
    if (have >= need) return 0;
    if (g_QuestDropDraw(1000000) >= U32(then + kThenRate)) return 0;
    const uint32_t r = g_QuestDropDraw(1000000);
    const uint32_t lowest = U32(then + kThenMin), highest = U32(then + kThenMax32);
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
        const uint8_t* record = quests.DoingRecord(i);
        if (record == nullptr || record[2] != QuestLevelHook::kStateDoing) continue;
        const CQuestData::Quest* quest = gQuestData.GetQuest(uint16_t(record[0] | record[1] << 8));
        if (quest == nullptr || quest->fixed.size() < CQuestData::kFixedSize) continue;
        const uint8_t* fixed = quest->fixed.data();
        if ((fixed[kType] == kRaidQuest) != inRaid) continue;
        const uint32_t count = ThenCount(fixed);
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* then = fixed + kThen + kThenSize * k;
            if (then[kThenUse] != 1 || then[kThenType] != kDropItem || !KillMatches(then, mobId)) continue;
            const uint64_t have = ItemDestroy::sp_GetItemInvenLot(static_cast<OrvelObjectClass::OrvelPlayer&>(player),
                                                                  U16(then + kThenID));
            dropped += QuestActionDropItem(fixed, then, have, &DropBeside, &place);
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

void InstallKillDrops() { GroundItem::TheQuestKillDrops() = &QuestKillDropsOfSide; }

} // namespace QuestDropHook
