/*
 * Brings a dead player back to life and links it to where it should stand, on its own map or in
 * its revive town. sp_ReviveReqProcess runs the whole path: it checks mode and map, puts the
 * revive off while an item operation runs, clears the death state, picks map and point, revives in
 * place and links last. The deadline in PlayerState ties it to sp_ReviveTimeCome, which tells
 * whether a dead player's time has come. Sending a player to town and reviving an NPC are separate
 * entry points.
 */
#include "player/Revive.h"

#include <cstdio>
#include <cstring>

#include "abstate/AbstateService.h"
#include "command/CommandService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "item/ItemService.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "social/SocialService.h"
#include "world/FieldContainer.h"
#include "world/BriefInfoExchange.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

namespace Revive {

namespace {

constexpr uint8_t kModeAlive = 1;
constexpr uint8_t kModeDead = 3;
constexpr uint8_t kReviveLinkDepartment = 4;
constexpr uint16_t kReviveLinkCommand = 79;
constexpr uint8_t kMoveLinkDepartment = 6;
constexpr uint16_t kMoveLinkCommand = 9;
constexpr int kTournamentTeams = 4;

Name3 NameAt(const uint8_t* bytes) {
    Name3 n;
    std::memcpy(n.fn_Bytes, bytes, 12);
    return n;
}

const uint8_t* FieldRowOf(const Name3& map) {
    // A 12-byte name may fill its field without a terminator; the thirteenth zero byte supplies
    // one for the lookup.
    char name[13] = {};
    std::memcpy(name, map.fn_Bytes, 12);
    return ZoneFields().fc_FindMapIDClient(name);
}

LocationRecord RowPoint(const uint8_t* row, uint32_t i) {
    if (i >= uint32_t(FieldListRow::kMaxRevivePoints)) i = 0;
    return {int32_t(FieldListRow::ReviveX(row, int(i))), int32_t(FieldListRow::ReviveY(row, int(i)))};
}

// A random point index below the selector; 0 for 0 or 1 and for 4 or more.
uint32_t PickPoint(const uint8_t* row) {
    const uint8_t selector = row[FieldListRow::kRevivePointCount];
    if (selector < 2) return 0;
    const uint32_t i = g_RandomTable.rt_TableRandom(selector);
    return i >= uint32_t(FieldListRow::kMaxRevivePoints) ? 0 : i;
}

void MakeLink(MapLinkRecord* link, const Name3& clientMap, const Name3& map, LocationRecord point) {
    *link = MapLinkRecord{};
    link->mlr_SetClientMap(clientMap);
    link->mlr_SetMap(map);
    link->mlr_SetPoint(point.x, point.y);
    link->mlr_SetTrailing(0);
}

void TownLink(MapLinkRecord* link) {
    const Name3 town(kTownMap);
    MakeLink(link, town, town, {kTownX, kTownY});
}

// The tournament's team point replaces the chosen one.
void TournamentPoint(FieldMap& map, Player& player, const uint8_t* row, LocationRecord* point) {
    SocialService& social = SocialService::Get();
    if (!social.gt_IsTournamentMap(&map)) return;
    const int team = social.gt_ReviveTeam(&map, player);
    // A negative team keeps the point chosen so far; 0 to 3 take the row's point of that index; 4
    // and up are reported and fall back to point 0.
    if (team < 0) return;
    if (team >= kTournamentTeams) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_ReviveReqProcess : Guild Map Revive Point Low", team);
        *point = RowPoint(row, 0);
        return;
    }
    *point = RowPoint(row, uint32_t(team));
}

} // namespace

uint16_t ReviveItemID() {
    const uint16_t* ids = g_ItemDataBox.idb_GetSpecialID();
    return ids != nullptr ? ids[kReviveItemSpecial] : 0xFFFF;
}

// The product is formed in 64 bits because 307 times a max HP of 14,000,000 already exceeds 32
// bits. The shift divides by 1024 and drops the rest: 1000 gives 307000 >> 10 = 299.
uint32_t ReviveHP(uint32_t maxHP) { return uint32_t(uint64_t(maxHP) * 307 >> 10); }

void KingdomQuestTeamPoint(const FieldMap& map, const Player& player, LocationRecord* point) {
    const int32_t handle = map.fm_GetKQHandle();
    if (handle < 0) return;
    const int team = script::ObjectOps::Of(player).kqpil_Team(player);
    if (team != 0 && team != 1) return;
    // The script writes into locals, so a refused query cannot leave a half-changed point.
    int32_t x = 0, y = 0;
    if (script::service().kqe_TeamRevivePoint(handle, team, &x, &y)) *point = {x, y};
}

bool ReviveHere(int32_t allowance, uint32_t knockDowns, bool tournament) {
    // The comparison is strict and made in 64 bits, so a negative allowance never passes as a huge
    // unsigned number. An allowance of 3 revives here after 2 knock-downs but not after 3.
    return (allowance != 0 && int64_t(allowance) > int64_t(knockDowns)) || tournament;
}

void sp_ClearDeathBookkeeping(Player& player) {
    if (PlayerState* s = PlayerState::Of(player)) {
        // Zero means no deadline, which is what sp_ReviveTimeCome tests for.
        s->earliestReviveTick = 0;
        s->selfRevive = 0;
        s->selfReviveRate = 0;
        s->skillReviveOffer = 0;
    }
    abstate::ObjectOps::Of(player).as_ReleaseItemShelter(player);
}

void sp_ReviveInPlace(Player& player) {
    command::service().sp_SetNoAdmin(player);
    player.so_SetMode(kModeAlive);
    player.so_ClearDeadFlag();
    if (PlayerState* s = PlayerState::Of(player)) {
        s->SetHP(ReviveHP(points::MaxHP(player)));
        points::sp_SendHPinform(player);
    }
    abstate::ObjectOps::Of(player).as_RecoverDeathShelter(player);
}

bool sp_ReviveTimeCome(const Player& player) {
    const PlayerState* s = PlayerState::Of(player);
    // The signed difference survives a clock wrap: a deadline of 0xFFFFFFF0 seen at tick 0x10
    // gives 32, so the time has come, where a plain unsigned comparison would say it has not.
    return s != nullptr && player.so_GetMode() == kModeDead && s->earliestReviveTick != 0 &&
           int32_t(ServerTick::Now() - s->earliestReviveTick) >= 0;
}

void sp_ReviveReqProcess(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ReviveReqProcess");
    FieldMap* map = dynamic_cast<FieldMap*>(player.so_GetFieldMap());
    if (player.so_GetMode() != kModeDead || map == nullptr) return;
    // The revive ends in a link, which an item operation in flight (a ride
    // item saved at the death) refuses: the player would stand revived and
    // unlinked. He stays dead and the routine revives him once it is done.
    if (item::ObjectOps::Of(player).icl_IsBusy(player) != 0) {
        // The deadline is set to now so that sp_ReviveTimeCome soon holds. The low bit keeps it
        // from being 0, which would mean no deadline; an even tick such as 1000 becomes 1001, one
        // tick later.
        if (PlayerState* s = PlayerState::Of(player)) s->earliestReviveTick = ServerTick::Now() | 1u;
        return;
    }
    sp_ClearDeathBookkeeping(player);

    char mapText[13] = {};
    std::memcpy(mapText, map->fm_Name.fn_Bytes, 12);
    int32_t allowance = 0;
    bool stay = false;
    if (map->fm_GetKQHandle() >= 0 && !script::service().kqe_ReviveNumber(map->fm_GetKQHandle(), &allowance, &stay)) {
        // Whatever a failed query left in the outputs is discarded, so the player counts as having
        // no allowance.
        allowance = 0;
        stay = false;
    }
    Logs::KQLog << "Revive Ready[" << mapText << "/" << int(allowance) << "]" << TextLog::endl;
    const uint32_t knockDowns = script::ObjectOps::Of(player).kqpil_KnockDownCount(player);
    SocialService& social = SocialService::Get();
    const bool tournament = social.gt_IsTournamentMap(map);
    const bool here = ReviveHere(allowance, knockDowns, tournament);

    MapLinkRecord link;
    const uint8_t* row = FieldRowOf(map->fm_Name);
    if (!here) {
        Logs::KQLog << "Revive City[" << int(knockDowns) << "]" << TextLog::endl;
        if (row == nullptr) {
            // Without a row the player would stay dead for good: the town takes it.
            TownLink(&link);
        } else {
            const Name3 town = NameAt(row + FieldListRow::kReviveMap);
            LocationRecord point = RowPoint(row, PickPoint(row));
            TournamentPoint(*map, player, row, &point);
            MakeLink(&link, town, town, point);
        }
    } else {
        Logs::KQLog << "Revive Here[" << int(knockDowns) << "]" << TextLog::endl;
        const Name3 rowMap = row != nullptr ? NameAt(row + FieldListRow::kName) : Name3{};
        const int32_t id = row != nullptr ? g_MapDataBox.mdb_IDFromName(rowMap) : -1;
        const MapInfo* info = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
        // A missing row leaves id at -1 and info null, so both failures end here. Past this test
        // row is known to be non-null, which the other branch relies on.
        if (info == nullptr) {
            TownLink(&link);
        } else {
            LocationRecord point = *player.so_GetLocation();
            // With stay set the player keeps the place where it lies. Otherwise the point is
            // settled in steps, a later one replacing the earlier: the row's random point or the
            // map's default, then the tournament's, then the quest team's.
            if (!stay) {
                if (row[FieldListRow::kRevivePointCount] >= 2)
                    point = RowPoint(row, PickPoint(row));
                else
                    point = {int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info))};
                TournamentPoint(*map, player, row, &point);
                KingdomQuestTeamPoint(*map, player, &point);
            }
            MakeLink(&link, map->fm_Name, rowMap, point);
        }
        if (tournament) social.gt_MasterRevive(map, player);
    }

    // A look a tent or the like replaced comes back with the life.
    player::ObjectOps::Of(player).sp_RestoreNormalLook(player);
    sp_ReviveInPlace(player);
    item::ObjectOps::Of(player).so_CloseTradeMenu(player);
    player.so_LinkTo(link, kReviveLinkDepartment, kReviveLinkCommand);
}

void sp_2Veskar(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_2Veskar");
    const FieldMapBase* map = player.so_GetFieldMap();
    if (map == nullptr) return;
    MapLinkRecord link;
    const uint8_t* row = FieldRowOf(map->fm_Name);
    if (row == nullptr) {
        TownLink(&link);
    } else {
        // Two steps when possible: if map A returns to B and B has a row that returns to C, the
        // link goes to C at point 0 of B's row. Without a row for B it goes to B, at point 0 of
        // A's row.
        if (const uint8_t* town = FieldRowOf(NameAt(row + FieldListRow::kReviveMap))) row = town;
        const Name3 name = NameAt(row + FieldListRow::kReviveMap);
        MakeLink(&link, name, name, RowPoint(row, 0));
    }
    player.so_LinkTo(link, kMoveLinkDepartment, kMoveLinkCommand);
}

void so_NPCRevive(OrvelObjectClass::OrvelObject& npc, OrvelObjectClass::OrvelObject& op) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelNPC::so_NPCRevive");
    if (npc.so_ObjectType() != ObjectKind::NPC) return;
    char text[64];
    // The text is built before the mode changes, as it reads the old mode from the NPC.
    std::snprintf(text, sizeof text, "Changed from %d to %d", int(npc.so_GetMode()), int(kNPCAliveMode));
    player::ObjectOps::Of(op).so_ply_Notice(op, text);
    npc.so_SetMode(kNPCAliveMode);
    if (npc.so_GetFieldMap() != nullptr) OrvelObjectClass::so_mob_RegenComplete(&npc);
}

} // namespace Revive
