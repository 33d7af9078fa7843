/*
 * Stores guild records in a fixed pool of slots and answers war questions from them. A new record
 * takes a slot from free_, joins order_ and is indexed in first_; gz_Remove undoes all three, and
 * they must change together or lookups reach the wrong entry. The world manager's list answer
 * fills the pool, its make command adds one guild and applies the founding money, and its delete
 * command clears the guild from the players before the entry goes. War is recorded on the entries
 * themselves, so a guild without one is never at war here.
 */
#include "social/GuildZone.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "item/ItemDB.h"
#include "item/ItemStorage.h"
#include "server/ServerLinkSet.h"
#include "social/GuildPlayer.h"
#include "social/PartyPlayer.h"
#include "world/MapClusterManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"

CGuildZone g_GuildZone;

namespace {

constexpr uint64_t kFoundingMoney = 1000000;
constexpr int32_t kGuildOwner = 1;

// Wire fields may sit at any address, so the value is copied out rather than read through a cast
// pointer.
uint32_t GuildZoneRead32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

} // namespace

// The pool gets its full size once and is not resized afterwards, so pointers into it stay valid
// memory even while guilds come and go.
CGuildZone::CGuildZone() : entries_(kEntries) { gz_Reset(); }

void CGuildZone::gz_Reset() {
    listRequested_ = 0;
    for (GUILD_ZONE_LIST& e : entries_) e = GUILD_ZONE_LIST{};
    free_.clear();
    // Pushed from high to low so that back() hands out slot 0 first. Later on, a slot freed by
    // gz_Remove is the next one taken.
    for (int i = kEntries - 1; i >= 0; --i) free_.push_back(uint16_t(i));
    order_.clear();
    first_.clear();
}

// The pointer names a slot, not a guild: after gz_Remove the same slot may hold another guild, so
// it should not be kept.
CGuildZone::GUILD_ZONE_LIST* CGuildZone::FindGuildZone(uint32_t guildNo) {
    auto at = first_.find(guildNo);
    return at != first_.end() ? &entries_[at->second] : nullptr;
}

// A war is written as warState and enemy only on the guild that started it, so both entries are
// checked. After StartWar(7, 9), IsWarGuild(9, 7) finds nothing on 9 and matches on 7. The first
// guild must have an entry, or the answer is false at once.
bool CGuildZone::IsWarGuild(uint32_t a, uint32_t b) {
    const GUILD_ZONE_LIST* ea = FindGuildZone(a);
    if (ea == nullptr) return false;
    if (ea->warState == kAtWar && ea->enemy == b) return true;
    const GUILD_ZONE_LIST* eb = FindGuildZone(b);
    return eb != nullptr && eb->warState == kAtWar && eb->enemy == a;
}

bool CGuildZone::gz_IsAtWar(uint32_t guildNo) {
    const GUILD_ZONE_LIST* e = FindGuildZone(guildNo);
    return e != nullptr && (e->warState == kAtWar || e->attackedBy != 0);
}

// Both guilds must be known before either is changed. The attacked side gets only attackedBy,
// which leaves its own warState and enemy free for a war it started itself.
int CGuildZone::StartWar(uint32_t a, uint32_t b) {
    GUILD_ZONE_LIST* ea = FindGuildZone(a);
    GUILD_ZONE_LIST* eb = FindGuildZone(b);
    if (ea == nullptr || eb == nullptr) return 0;
    ea->warState = kAtWar;
    ea->enemy = b;
    eb->attackedBy = a;
    return 1;
}

// With warState 0, IsWarGuild no longer matches this entry, whatever number enemy now holds.
int CGuildZone::EndWar(uint32_t guildNo, uint32_t value) {
    GUILD_ZONE_LIST* e = FindGuildZone(guildNo);
    if (e == nullptr) return 0;
    e->enemy = value;
    e->warState = 0;
    return 1;
}

void CGuildZone::ClearWar() {
    for (uint16_t slot : order_) {
        entries_[slot].warState = 0;
        entries_[slot].attackedBy = 0;
    }
}

// The record must have kWireBytes readable bytes; callers check that. A guild that is already
// listed gets a second entry, but emplace leaves the index on the earlier one, which goes on
// answering lookups.
int CGuildZone::AddGuildZone(const uint8_t* record) {
    if (free_.empty()) {
        g_Assert.ac_AssertFail("CGuildZone::ClearWar : Guild Buffer Full.", gz_Count());
        return 0;
    }
    const uint16_t slot = free_.back();
    free_.pop_back();
    GUILD_ZONE_LIST& e = entries_[slot];
    // The packed struct begins with the wire layout, so the 49 bytes land straight in its fields.
    // The two zone fields lie beyond them and are set by hand.
    std::memcpy(static_cast<void*>(&e), record, kWireBytes);
    e.attackedBy = 0;
    e.slot = slot;
    order_.push_back(slot);
    const uint32_t guildNo = e.guildNo;
    first_.emplace(guildNo, slot);
    return 1;
}

// Called once the removed slot is out of order_, so the scan can only find a remaining duplicate.
// If there is one, it becomes the guild's answer; otherwise the guild is no longer indexed.
void CGuildZone::Reindex(uint32_t guildNo) {
    first_.erase(guildNo);
    for (uint16_t slot : order_)
        if (entries_[slot].guildNo == guildNo) {
            first_.emplace(guildNo, slot);
            return;
        }
}

bool CGuildZone::gz_Remove(uint32_t guildNo) {
    GUILD_ZONE_LIST* e = FindGuildZone(guildNo);
    if (e == nullptr) return false;
    // Copied now because wiping the entry sets its slot back to kNoSlot.
    const uint16_t slot = e->slot;
    for (auto at = order_.begin(); at != order_.end(); ++at)
        if (*at == slot) {
            order_.erase(at);
            break;
        }
    *e = GUILD_ZONE_LIST{};
    free_.push_back(slot);
    Reindex(guildNo);
    return true;
}

int CGuildZone::Send_NC_GUILD_ZONE_LIST_REQ() {
    if (listRequested_ != 0) return 1;
    PacketBuilder<8> out;
    PacketBuild b(out, 29, 70);
    b.u8(0);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("CGuildZone::Send_NC_GUILD_ZONE_LIST_REQ : Packet Too Long", b.pb_Length());
        return 1;
    }
    // Asked again at the next confirmation when no link could carry it.
    if (WorldManagerLinks().sls_SendPacket(out)) listRequested_ = 1;
    return 1;
}

// The body is a flag byte, a 16-bit count and records of 49 bytes. With n 101, (101 - 3) / 49
// leaves room for 2 records, so a count of 5 is cut to 2. Bit 0 of the flags starts the list
// afresh; without it the records are added to those already held.
int CGuildZone::Recv_NC_GUILD_ZONE_LIST_ACK(const uint8_t* body, int n) {
    if (n < 3) return 1;
    const uint8_t flags = body[0];
    uint16_t count;
    std::memcpy(&count, body + 1, 2);
    // Only the records that came whole.
    const int whole = (n - 3) / kWireBytes;
    if (count > whole) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_ZONE_LIST_ACK : Short packet", count, n);
        count = uint16_t(whole);
    }
    if (flags & 1) {
        for (uint16_t slot : order_) {
            entries_[slot] = GUILD_ZONE_LIST{};
            free_.push_back(slot);
        }
        order_.clear();
        first_.clear();
        // The lowest slot is taken first again.
        free_.clear();
        for (int i = kEntries - 1; i >= 0; --i) free_.push_back(uint16_t(i));
    }
    for (int i = 0; i < count; ++i) AddGuildZone(body + 3 + i * kWireBytes);
    return 1;
}

// The body is the founder's character number followed by one guild record. The entry is added
// first and stays even when the founder is not found here or the money step fails.
int CGuildZone::Recv_NC_GUILD_ZONE_MAKE_CMD(const uint8_t* body, int n) {
    if (n < 4 + kWireBytes) return 0;
    const int32_t founderNo = int32_t(GuildZoneRead32(body));
    if (AddGuildZone(body + 4) == 0) return 0;
    OrvelObjectClass::OrvelPlayer* founder = party::PlayerByCharNo(founderNo);
    if (founder == nullptr) return 1;
    guild::sp_SetGuildRegNum(*founder, GuildZoneRead32(body + 4));
    if (InventoryLocking::InventoryCellLockList* l = ItemDB::LockListOf(*founder)) {
        // The index is kept because icl_AdvanceIndex runs before icl_Apply_N_Free, which must be
        // given the cell that was just stored.
        const uint16_t index = l->icl_NextIndex();
        bool applied = false;
        if (l->icl_Reserve(1)) {
            const bool stored = l->icl_StoreMoney(index, uint32_t(kFoundingMoney), 0, -1);
            l->icl_AdvanceIndex();
            l->icl_Unreserve();
            applied = stored && l->icl_Apply_N_Free(*founder, index, 0);
        }
        if (!applied) g_Assert.ac_AssertFail("CGuildZone::Recv_NC_GUILD_ZONE_MAKE_CMD :", index);
    }
    guild::so_ply_BroadcastGuildInfo(*founder);
    return 1;
}

namespace {

struct DissolveWalk {
    uint32_t guildNo;
};

// Guild and academy membership are tested separately, since either number may be the dissolved
// guild's. The storage is released while the player still carries the guild number.
bool DissolveVisit(OrvelObjectClass::OrvelPlayer& p, void* context) {
    const uint32_t gone = static_cast<DissolveWalk*>(context)->guildNo;
    if (guild::sp_GetGuildRegNum(p) == gone) {
        ItemStorage::sp_GuildStorageRelease(p);
        guild::sp_SetGuildRegNum(p, 0);
        guild::so_ply_BroadcastGuildInfo(p);
    }
    if (guild::sp_GetAcademyRegNum(p) == gone) {
        guild::sp_SetAcademyRegNum(p, 0);
        guild::so_ply_BroadcastGuildInfo(p);
    }
    return true;
}

} // namespace

// The guild's dungeon is deleted even when no entry is held for the guild. The entry itself goes
// last, so it can still be found while the players are being updated.
int CGuildZone::Recv_NC_GUILD_ZONE_DELETE_CMD(const uint8_t* body, int n) {
    if (n < 4) return 0;
    const uint32_t guildNo = GuildZoneRead32(body);
    MapClusterManager::g_ClusterManager.cm_DeleteDungeon(kGuildOwner, int32_t(guildNo));
    if (FindGuildZone(guildNo) == nullptr) return 0;
    DissolveWalk walk{guildNo};
    WorldService::Get().som_ForEachPlayer(&DissolveVisit, &walk);
    gz_Remove(guildNo);
    return 1;
}
