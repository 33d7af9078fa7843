/*
 * Keeps one gamble object's host, gamers and seats, and the manager that builds dice tables from
 * NPCs, runs them and finds them again. Host and gamers are held as a handle plus a second
 * identity, so a lookup can tell when the object at the handle is no longer the one recorded.
 * Gamers fill the list from index 0 without gaps, and the ranking uses the same index to ask a
 * dice table for a gamer's wins. The ranking is kept between requests and rebuilt only when marked
 * as changed.
 */
#include "house/GambleObject.h"
#include "house/SlotMachine.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbstateService.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "house/GambleDiceTaiSai.h"
#include "house/GambleTables.h"
#include "mob/NPCManager.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "world/ObjectBroadcast.h"
#include "foundation/MobDataBox.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

uint32_t CGambleObject::CharNoOf(const Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

bool CGambleObject::go_SetHost(Object* host) {
    if (host == nullptr) return false;
    hostHandle_ = uint16_t(host->so_OwnHandle());
    hostRegNo_ = host->so_GetRegistNumber();
    hasHost_ = true;
    return true;
}

// Yields null before a host is set, and also when the handle now leads to an object with another
// regist number, so callers must test the result on every use.
OrvelObject* CGambleObject::go_GetHost() const {
    if (!hasHost_) return nullptr;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(hostHandle_);
    return o != nullptr && o->so_GetRegistNumber() == hostRegNo_ ? o : nullptr;
}

// Drops the earlier gamers too. With capacity 0 the list stays empty and go_Enter_Player refuses
// everyone.
bool CGambleObject::go_MakeGamerList(uint8_t capacity) {
    gamerCapacity_ = capacity;
    gamerCount_ = 0;
    gamers_.assign(capacity, GamerRef{});
    return true;
}

void CGambleObject::go_MakeSeatList(uint8_t count) {
    seats_.assign(count, kFreeSeat);
    seatCursor_ = 0;
}

// Searches round robin from the cursor, trying every seat at most once: with 4 seats and the
// cursor at 3 the order is 3, 0, 1, 2. The seat found is not marked as taken here.
bool CGambleObject::go_FindEmptySeat(uint8_t* seat) {
    if (seat == nullptr || seats_.empty()) return false;
    const uint8_t n = uint8_t(seats_.size());
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t at = seatCursor_ < n ? seatCursor_ : 0;
        // Moves on before the test, so the next search starts behind the seat just handed out.
        seatCursor_ = uint8_t((at + 1) % n);
        if (seats_[at] == kFreeSeat) {
            *seat = at;
            return true;
        }
    }
    return false;
}

const CGambleObject::GamerRef* CGambleObject::go_GetGamerRef(int index) const {
    if (index < 0 || index >= gamerCount_ || size_t(index) >= gamers_.size()) return nullptr;
    return &gamers_[size_t(index)];
}

OrvelPlayer* CGambleObject::go_GetGamer(int index) const {
    const GamerRef* r = go_GetGamerRef(index);
    if (r == nullptr) return nullptr;
    // The object at the handle must still be that character.
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(r->handle);
    // The kind must be tested before the cast, since the handle may lead to an object that is not
    // a player.
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player) return nullptr;
    auto* p = static_cast<OrvelPlayer*>(o);
    return CharNoOf(*p) == r->charNo ? p : nullptr;
}

OrvelPlayer* CGambleObject::go_FindGamerByCharNo(uint32_t charNo) const {
    int i = 0;
    return go_GetGamerIndexByCharNo(charNo, &i) ? go_GetGamer(i) : nullptr;
}

// Looks only at the list, so a gamer whose player object is gone is still found. The index is left
// untouched when nothing matches.
bool CGambleObject::go_GetGamerIndexByCharNo(uint32_t charNo, int* index) const {
    for (int i = 0; i < gamerCount_; ++i)
        if (gamers_[size_t(i)].charNo == charNo) return *index = i, true;
    return false;
}

bool CGambleObject::go_GetGamerIndexByHandle(uint16_t handle, int* index) const {
    for (int i = 0; i < gamerCount_; ++i)
        if (gamers_[size_t(i)].handle == handle) return *index = i, true;
    return false;
}

// Both character number and handle must match; the same character under another handle does not
// count as this gamer.
bool CGambleObject::go_GetGamerIndex(const Player& p, int* index) const {
    int i = 0;
    if (!go_GetGamerIndexByCharNo(CharNoOf(p), &i) || gamers_[size_t(i)].handle != uint16_t(p.so_OwnHandle()))
        return false;
    *index = i;
    return true;
}

void CGambleObject::SetFullMark(bool on) {
    OrvelObject* host = go_GetHost();
    if (host == nullptr) return;
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*host);
    if (on) {
        // The bit is set only after the state itself took hold, so the two stay in step.
        if (ops.so_SetAbstateByIndex(*host, kFullMarkState, 1)) ops.so_SetAbstateBit(*host, kFullMarkState);
    } else if (ops.so_IsAbstateActive(*host, kFullMarkState)) {
        ops.asl_AbstateReset(*host, kFullMarkState);
        ops.so_ResetAbstateBit(*host, kFullMarkState);
    }
}

bool CGambleObject::go_Enter_Player(Player& p) {
    if (gamers_.empty() || gamerCount_ >= gamerCapacity_ || gamers_[gamerCount_].used) return false;
    gamers_[gamerCount_] = GamerRef{uint16_t(p.so_OwnHandle()), CharNoOf(p), true};
    ++gamerCount_;
    // The mark goes on when the last place fills: with capacity 8, as the count goes from 7 to 8.
    if (go_UseFullMark() && gamerCount_ == gamerCapacity_) SetFullMark(true);
    return true;
}

bool CGambleObject::go_RemoveGamerAt(int index) {
    if (index < 0 || index >= gamerCount_) return false;
    // Closes the gap and keeps the order: removing index 1 from A, B, C, D leaves A, C, D. Later
    // gamers move down by one, so indexes and GamerRef pointers taken earlier no longer fit.
    for (int i = index; i + 1 < gamerCount_; ++i) gamers_[size_t(i)] = gamers_[size_t(i) + 1];
    gamers_[size_t(gamerCount_) - 1] = GamerRef{};
    --gamerCount_;
    // A place is free now. Without an active mark this does nothing, so it needs no test of
    // go_UseFullMark.
    SetFullMark(false);
    return true;
}

bool CGambleObject::go_Out_Player(Player& p) {
    int i = 0;
    return go_GetGamerIndex(p, &i) && go_RemoveGamerAt(i);
}

void CGambleObject::go_PlayerAction(Player& p, uint32_t gameType, const uint32_t* events, int count) {
    if (events == nullptr || count <= 0) return;
    int pick = 0;
    // The remainder keeps the pick inside the events: a draw of 5 with 3 events gives index 2.
    // Above 100 events the first one is used.
    if (count >= 1 && count <= 100) pick = g_RandomTable.rt_TableRandom(count) % count;
    uint32_t code = 0;
    if (!gamble_tables::EventCode(gameType, events[pick], &code)) return;
    PacketBuilder<32> out;
    PacketBuild b(out, 47, 30);
    b.u16(uint16_t(p.so_OwnHandle())).u32(code);
    if (LinkHandlers::SetLength(out, b.pb_Length(), "CGambleObject::go_PlayerAction"))
        ObjectBroadcast_InView(p, out, b.pb_Length(), true);
}

GambleHouseManager::GambleHouseManager() = default;
GambleHouseManager::~GambleHouseManager() = default;

void GambleHouseManager::ghm_Clear() {
    // Goes first because it holds bare pointers to tables that diceTables_ owns.
    games_.clear();
    diceTables_.clear();
    clusters_.clear();
    rankChanged_ = false;
    rankCount_ = 0;
}

bool GambleHouseManager::ghm_AddGame(OrvelObject& npc, uint32_t mobType) {
    if (mobType == 23) {
        auto table = std::make_unique<CGambleDiceTaiSaiObject>();
        // A table that fails to start is destroyed here, before either list knows it.
        if (!table->go_Init(&npc)) return false;
        // The bare pointer must be taken before the move empties the owner; the table itself keeps
        // its address.
        games_.push_back(table.get());
        diceTables_.push_back(std::move(table));
        return true;
    }
    // Type 26: the slot machines make their own clusters (slot_machine::sm_Init).
    return true;
}

bool GambleHouseManager::ghm_Init() {
    FUNCTION_TRACE("GambleHouseManager::ghm_Init");
    for (uint32_t i = 0; i < g_NPCManager.nm_Count(); ++i) {
        const NPCEntry& e = g_NPCManager.nm_Entry(i);
        // An entry without a row ends the scan as a success, whereas a missing or non-NPC object
        // is merely skipped.
        if (e.row == nullptr) return true;
        OrvelObject* npc = g_OrvelObjectManager.som_GetObject(e.handle);
        if (npc == nullptr || npc->so_ObjectType() != ObjectKind::NPC) continue;
        // The monster-info type (the 32-bit column), not the side type.
        const uint32_t type = g_MobDataBox.mdb_GetType(npc->so_GetMobID());
        if (type != 23 && type != 26) continue;
        if (!ghm_AddGame(*npc, type)) return false;
    }
    return true;
}

void GambleHouseManager::ghm_Routine() {
    for (CGambleObject* g : games_) g->go_Routine();
    slot_machine::sm_Routine();
}

CGambleObject* GambleHouseManager::ghm_FindByHandle(uint16_t handle) const {
    // The host is checked as well, because a matching handle alone could by now belong to another
    // object.
    for (CGambleObject* g : games_)
        if (g->go_GetHostHandle() == handle && g->go_GetHost() != nullptr) return g;
    return nullptr;
}

OrvelPlayer* GambleHouseManager::ghm_FindGamer(uint32_t charNo) const {
    for (CGambleObject* g : games_)
        if (OrvelPlayer* p = g->go_FindGamerByCharNo(charNo)) return p;
    return nullptr;
}

// Kind 1 searches the dice tables, kind 2 the clusters. Unlike ghm_FindGamer, it does not need the
// player object to exist.
CGambleObject* GambleHouseManager::ghm_FindGame(uint32_t charNo, uint32_t kind) const {
    int index = 0;
    if (kind == 1) {
        for (const auto& t : diceTables_)
            if (t->go_GetGamerIndexByCharNo(charNo, &index)) return t.get();
    } else if (kind == 2) {
        for (const auto& c : clusters_)
            if (c->go_GetGamerIndexByCharNo(charNo, &index)) return c.get();
    }
    return nullptr;
}

uint32_t GambleHouseManager::ghm_GetGameCount(uint32_t kind) const {
    return kind == 1 ? uint32_t(diceTables_.size()) : kind == 2 ? uint32_t(clusters_.size()) : 0;
}

CGambleObject* GambleHouseManager::ghm_GetGame(uint32_t kind, uint32_t index) const {
    if (kind == 1 && index < diceTables_.size()) return diceTables_[index].get();
    if (kind == 2 && index < clusters_.size()) return clusters_[index].get();
    return nullptr;
}

// Needs room in out for kRankMax entries. Without dice tables the changed flag stays set, so the
// next request tries again.
uint16_t GambleHouseManager::ghm_GetCurrentRank(RankEntry* out, uint8_t* count) {
    if (rankChanged_) {
        if (diceTables_.empty()) {
            rankCount_ = 0;
            *count = 0;
            return 9891;
        }
        std::vector<RankEntry> all;
        for (const auto& t : diceTables_) {
            for (int i = 0; i < t->go_GetGamerCount(); ++i) {
                OrvelPlayer* p = t->go_GetGamer(i);
                const uint32_t* wins = t->GDTSO_GetTotalWinCnt2(i);
                // Gamers whose object is gone are left out of the ranking.
                if (p == nullptr || wins == nullptr) continue;
                RankEntry e;
                const Name5& name = player::ObjectOps::Of(*p).sp_GetCharName(*p);
                std::memcpy(e.name, name.fn_Bytes, sizeof e.name);
                e.wins = *wins;
                all.push_back(e);
            }
        }
        // Most wins come first; the stable sort keeps equal gamers in table order, then list
        // order.
        std::stable_sort(all.begin(), all.end(), [](const RankEntry& a, const RankEntry& b) { return a.wins > b.wins; });
        rankCount_ = uint8_t(std::min<size_t>(all.size(), kRankMax));
        std::copy(all.begin(), all.begin() + rankCount_, rank_);
        rankChanged_ = false;
    }
    std::copy(rank_, rank_ + rankCount_, out);
    *count = rankCount_;
    return 9888;
}
