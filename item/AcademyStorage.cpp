/*
 * Keeps this zone's copies of guild reward storages in step with the database and with the other
 * zones. An opening asks the database for the contents and the world manager for the player's
 * grade; the list answer fills the shared element and gives the player its slot. Money requests
 * only reserve the change in the player's lock list; the held copy moves when the database
 * answers. That change then goes round the zone ring, where each zone passes the record on,
 * applies it to its own copy and tells the members present. An element lives until the last player
 * here who has it open releases it.
 */
#include "item/AcademyStorage.h"

#include <cstring>
#include <limits>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemListMaker.h"
#include "item/ItemStorage.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"

namespace GuildAcademyRewardStorage {

// The static is built at the first call, and every caller after that shares the same pool.
GuildAcademyRewardStorageManager& TheAcademyStorages() {
    static GuildAcademyRewardStorageManager m;
    return m;
}

namespace {

using OrvelObjectClass::OrvelPlayer;

// kWithdrawDone and kDepositDone serve twice: they are compared with the database's answer and
// then sent on to the player. kGradeValid is only compared with what the world manager sends. A
// failure reported by the database reaches the player as kRefused, whatever its own code was.
enum AcademyCode : uint16_t {
    kContents = 6104,
    kNoRecordFree = 6105,
    kNoStorageGuild = 6106,
    kGradeValid = 6016,
    kWithdrawDone = 6112,
    kWithdrawBusy = 6113,
    kWithdrawMode = 6114,
    kWithdrawNotHeld = 6115,
    kWithdrawNothing = 6116,
    kWithdrawNoRight = 6117,
    kRefused = 6120,
    kDepositDone = 6560,
    kDepositBusy = 6561,
    kDepositMode = 6562,
    kDepositNotHeld = 6563,
    kDepositNothing = 6564,
};

// Modes 1, 2 and 6.
constexpr uint32_t kAcademyMoneyModes = 70;
// The sum of the packed fields below: 1+2+4+4 for the origin, 1+1+1+1 for the flags and cell, 20
// for the name, then 2+8+8, which makes 53.
constexpr int kChangeBytes = 53;
constexpr int kCells = ItemGuildAcademyRewardStorage::kCapacity;

#pragma pack(push, 1)
// Copied byte for byte into the ring packets, so field order and size are the format between zones
// and cannot change in one zone alone. zone names the zone where the change began and is what
// stops the record. In kind, 2 is money, 0 empties the cell and 1 changes the lot in the cell.
struct AcademyStorageChangeRecord {
    uint8_t zone;
    uint16_t handle;
    uint32_t charNo;
    uint32_t guildNo;
    uint8_t tell;
    uint8_t source;
    uint8_t kind;
    uint8_t cell;
    uint8_t name[20];
    uint16_t itemId;
    uint64_t amount;
    uint64_t moneyAfter;
};
#pragma pack(pop)
// Fails the build when a field is added or resized without kChangeBytes, which the length check on
// ring packets relies on.
static_assert(sizeof(AcademyStorageChangeRecord) == kChangeBytes);

uint8_t AcademyZone() { return uint8_t(TheZoneServer().zs_MyServerInfo().zone); }
uint32_t AcademyCharNo(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// Tests the bit that belongs to the mode. With mask 70 (binary 1000110), mode 6 shifts it to 1 and
// passes, while mode 3 shifts it to 8, whose low bit is 0, and fails. The bound comes first
// because shifting a 32-bit value by 32 or more is undefined.
bool AcademyModeAllows(const Player& p, uint32_t mask) {
    const uint8_t mode = p.so_GetMode();
    return mode < 32 && (mask >> mode & 1u) != 0;
}

// Uses the same 38/110 head as a real list: the code, zero money and an item count of zero.
void AcademyContentRefusal(Player& p, uint16_t code) {
    PacketBuilder<32> out;
    PacketBuild b(out, 38, 110);
    const uint64_t none = 0;
    b.u16(code).bytes(&none, 8).u8(0);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "so_ply_GuildAcademyRewardStoreFill");
}

// command is 48 for a withdrawal and 50 for a deposit. money is what the storage holds afterwards,
// not the amount moved; the refusals pass 0.
void AcademyMoneyAnswer(Player& p, uint32_t command, uint64_t money, uint16_t code, const char* name) {
    PacketBuilder<32> out;
    PacketBuild b(out, 12, command);
    b.bytes(&money, 8).u16(code);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

// The storage guild's element held here; the player's open slot follows it.
GuildAcademyRewardStorageElement* HeldFor(Player& p) {
    ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(p);
    // Handing over the slot's address ties the lookup to the player: whatever slot it reports
    // becomes the one that release and the member walk check later.
    return TheAcademyStorages().garsm_FindStorage(StorageGuildOf(p), &st.academySlot);
}

// Carries the arguments of one walk through the void pointer. It points at the caller's record and
// packet and owns neither.
struct AcademyWalk {
    const AcademyStorageChangeRecord* record;
    ProtocolPacket* notice;
    int length;
    const char* tooLong;
};

// Called for each player in the zone. Members of the storage guild get the notice when tell is 1;
// those who also have the storage open get the changed cell redrawn. It returns true on every
// path, so no player ends the walk for the rest.
bool AcademyTellVisit(OrvelPlayer& p, void* context) {
    AcademyWalk& w = *static_cast<AcademyWalk*>(context);
    const AcademyStorageChangeRecord& r = *w.record;
    if (StorageGuildOf(p) != r.guildNo) return true;
    if (r.tell == 1) LinkHandlers::AppendReply(p, *w.notice, w.length, w.tooLong);
    const uint16_t slot = ItemStorage::StorageOf(p).academySlot;
    // Without an open storage there is nothing to redraw, and a money change (kind 2) touches no
    // cell.
    if (slot == GuildAcademyRewardStorageManager::kNoSlot || r.kind == 2) return true;
    const Name5& name = player::ObjectOps::Of(p).sp_GetCharName(p);
    // The record carries the name of the player who made the change; he is passed over here and
    // gets no cell update from this walk.
    if (std::memcmp(&name, r.name, 20) == 0) return true;
    GuildAcademyRewardStorageElement* e = TheAcademyStorages().garsm_Element(slot);
    // A slot number alone proves nothing, since a freed slot can be taken by another guild. The
    // guild number must match before the cell is shown.
    if (e == nullptr || !e->garse_IsGuild(r.guildNo)) {
        // His storage went: closed for him, and the others still hear.
        sp_GuildAcademyRewardStorageRelease(p);
        return true;
    }
    // The cell number may come from another zone's packet, so it is held below 72 before it
    // indexes the box.
    if (r.cell < kCells) PlayerMoney::sp_ChangeCell(p, r.cell, e->box.ib_Cell(r.cell).iic_Item, r.cell);
    return true;
}

// 38/115 (withdraw) or 38/117 (deposit) to the storage guild's members here.
void AcademyTell(const AcademyStorageChangeRecord& r, bool deposit) {
    PacketBuilder<64> out;
    PacketBuild b(out, 38, deposit ? 117 : 115);
    b.u8(r.source).u8(r.kind).bytes(r.name, 20).u16(r.itemId).u8(r.cell).bytes(&r.amount, 8).bytes(&r.moneyAfter, 8);
    // walk and out are locals, so the visitor may use their addresses only while this call runs.
    AcademyWalk walk{&r, &out, b.pb_Length(),
                     deposit ? "OrvelGuildAcademyRewardStorageDeposit::lid_Call"
                             : "OrvelGuildAcademyRewardStorageWithdraw::lid_Call"};
    WorldService::Get().som_ForEachPlayer(&AcademyTellVisit, &walk);
}

// garse_WithdrawAtOther / garse_DepositAtOther on the copy held here.
void AcademyApplyAtOther(const AcademyStorageChangeRecord& r, bool deposit) {
    // No player is involved in this lookup, so no slot is asked for. Without a copy here there is
    // nothing to correct: the next opening loads the contents from the database.
    GuildAcademyRewardStorageElement* e = TheAcademyStorages().garsm_FindStorage(r.guildNo, nullptr);
    if (e == nullptr) return;
    if (r.kind == 2) {
        if (!deposit) {
            e->money = r.moneyAfter;
        } else {
            // The sum stops at the largest 64-bit value instead of wrapping. With room for 5 more,
            // a deposit of 10 adds 5.
            const uint64_t room = std::numeric_limits<uint64_t>::max() - e->money;
            e->money += r.amount < room ? r.amount : room;
        }
        return;
    }
    ItemInventoryCell* cell = r.cell < kCells ? e->box.ib_MutableCell(r.cell) : nullptr;
    if (cell == nullptr) return;
    // Kind 0 says the cell was emptied. A cell already empty here has no item whose lot could
    // change, so it ends up cleared for any kind.
    if (r.kind == 0 || cell->iic_Item.ir_IsEmpty()) {
        cell->iic_Clear();
        return;
    }
    if (r.kind != 1) return;
    const uint64_t lot = cell->iic_GetLot();
    // The lot is changed on a copy, and the cell gets it back in one piece through iic_Store at
    // the end.
    ItemRecord item = cell->iic_Item;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
    if (!deposit) {
        // Taking the whole lot or more empties the cell, so no item is left with a lot of 0. From
        // a lot of 10, taking 4 leaves 6 and taking 10 clears it. The second test also clears the
        // cell for an amount beyond 32 bits.
        if (r.amount >= lot || r.amount > 0xFFFFFFFFu) {
            cell->iic_Clear();
            return;
        }
        kind.iac_SetLot(item, uint32_t(lot - r.amount));
    } else {
        const uint64_t sum = lot + r.amount;
        // The lot is stored in 32 bits, so a larger sum is capped: 4294967290 plus 10 becomes
        // 4294967295 and not 4.
        kind.iac_SetLot(item, sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(sum));
    }
    cell->iic_Store(item);
}

// A money change made here: round the ring and told here.
void AcademyMoneyChange(Player& p, const GuildAcademyRewardStorageElement& e, uint64_t amount, bool deposit) {
    // Call this after e.money has been changed, since moneyAfter is read from it and the receivers
    // of a withdrawal take that value as their new total.
    AcademyStorageChangeRecord r{};
    r.zone = AcademyZone();
    r.handle = p.so_GetHandle();
    r.charNo = AcademyCharNo(p);
    r.guildNo = e.guildNo;
    r.tell = 1;
    r.source = 0;
    r.kind = 2;
    r.cell = 0;
    const Name5& name = player::ObjectOps::Of(p).sp_GetCharName(p);
    std::memcpy(r.name, &name, 20);
    // Money has no item, so the id is filled with 0xFFFF; the cell number is likewise unused for
    // kind 2.
    r.itemId = 0xFFFF;
    r.amount = amount;
    r.moneyAfter = e.money;
    PacketBuilder<96> out;
    PacketBuild b(out, 38, deposit ? 116 : 114);
    b.bytes(&r, sizeof r);
    // The packet goes on to the next zone with this zone's number in it, and AcademyRing drops it
    // when it comes back. The members here are therefore told directly below and not by the ring.
    if (out.pp_SetPacketLen(b.pb_Length())) TheZoneNetwork().zoneConnect.zcs_Send(out, b.pb_Length());
    AcademyTell(r, deposit);
}

// Handles a change made in another zone. deposit selects the ring command, the direction of the
// change and the members' notice; the packet must hold the 2-byte command and the 53-byte record,
// 55 in all.
void AcademyRing(const NETCOMMAND* packet, int n, bool deposit, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 2 + kChangeBytes)) return;
    AcademyStorageChangeRecord r;
    // Copied out because the record starts 2 bytes into the packet, with no promise of alignment.
    std::memcpy(&r, reinterpret_cast<const uint8_t*>(packet) + 2, sizeof r);
    // Gone round the ring: dropped where it started.
    if (r.zone >= 10 || r.zone == AcademyZone()) return;
    PacketBuilder<96> out;
    PacketBuild b(out, 38, deposit ? 116 : 114);
    // The record is passed on unchanged. Putting this zone's number into it would keep the zone
    // where it began from recognising it, and it would not stop there.
    b.bytes(&r, sizeof r);
    if (out.pp_SetPacketLen(b.pb_Length())) TheZoneNetwork().zoneConnect.zcs_Send(out, b.pb_Length());
    AcademyApplyAtOther(r, deposit);
    AcademyTell(r, deposit);
}

// Names one element by guild and slot together and collects how many players here have it open.
struct AcademyDeactive {
    uint32_t guildNo;
    uint16_t slot;
    int count;
};

// Counts the closing player too, as his slot is still set while the walk runs.
bool OrvelGuildAcademyRewardStorageDeactive(OrvelPlayer& p, void* context) {
    AcademyDeactive& c = *static_cast<AcademyDeactive*>(context);
    if (StorageGuildOf(p) == c.guildNo && ItemStorage::StorageOf(p).academySlot == c.slot) ++c.count;
    return true;
}

#pragma pack(push, 1)
struct AcademyMoneyAck {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint64_t money;
    uint16_t code;
};
#pragma pack(pop)
// The answer is read by laying this struct over the packet: 2+2+4+2+8+2 makes 20 only while the
// packing holds.
static_assert(sizeof(AcademyMoneyAck) == 20);

} // namespace

// An academy number wins over the player's own guild: academyNo 7 with guildNo 3 gives 7. The
// result is 0 when there is no state or neither number is set, and callers must treat 0 as having
// no storage.
uint32_t StorageGuildOf(const Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    if (s == nullptr) return 0;
    return s->academyNo != 0 ? s->academyNo : s->guildNo;
}

void sp_GuildAcademyRewardStorageRelease(Player& p) {
    ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(p);
    const uint32_t guild = StorageGuildOf(p);
    if (guild != 0 && st.academySlot != GuildAcademyRewardStorageManager::kNoSlot) {
        GuildAcademyRewardStorageElement* e = TheAcademyStorages().garsm_Element(st.academySlot);
        // Guards against touching an element that by now belongs to a guild other than the
        // player's.
        if (e != nullptr && e->garse_IsGuild(guild)) {
            AcademyDeactive c{guild, st.academySlot, 0};
            WorldService::Get().som_ForEachPlayer(&OrvelGuildAcademyRewardStorageDeactive, &c);
            // The count includes the player himself, so 1 means he is the last and the element is
            // freed, while 2 means somebody else still needs it.
            if (c.count < 2) {
                e->inUse = false;
                TheAcademyStorages().garsm_Free(st.academySlot);
            }
        }
    }
    // Must come after the walk: with the slot cleared first, the player would not count himself
    // and an element still used by one other member would be freed. The slot and the flags are
    // reset even when no element was found.
    st.academySlot = GuildAcademyRewardStorageManager::kNoSlot;
    std::memset(st.academyOpen, 0, sizeof st.academyOpen);
}

void sp_NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_OPEN_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const uint32_t guild = StorageGuildOf(p);
    if (guild == 0) return AcademyContentRefusal(p, kNoStorageGuild);
    ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(p);
    // The grade of an earlier opening must not carry over. Until the world manager answers the
    // request sent below, withdrawals are refused.
    st.academyGradeKnown = false;
    st.academyGrade = 0;
    PacketBuilder<32> db;
    PacketBuild b(db, 13, 130);
    // The client's type byte goes out with the request; the open type is taken from the list
    // answer, not remembered here.
    b.u16(p.so_GetHandle()).u32(AcademyCharNo(p)).u32(guild).u8(PacketField<uint8_t>(packet, 2));
    if (LinkHandlers::SetLength(db, b.pb_Length(), name)) GameDBLinks().sls_SendPacket(db);
    PacketBuilder<16> wm;
    PacketBuild g(wm, 38, 112);
    g.u16(p.so_GetHandle()).u32(AcademyCharNo(p));
    if (LinkHandlers::SetLength(wm, g.pb_Length(), name)) WorldManagerLinks().sls_SendPacket(wm);
}

void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_LIST_ACK";
    FUNCTION_TRACE(name);
    // Command, handle, character number, money, open type and item count make 18 bytes: money
    // starts at 8, the type is at 16, the count at 17 and the items follow.
    constexpr int kHead = 2 + 2 + 4 + 8 + 1 + 1;
    if (!PacketHasLength(name, n, kHead)) return;
    // The answer comes later than the request, so the handle and the character number must both
    // still fit the same player.
    Player* p = LinkHandlers::PresentSameCharacter(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // Worked out again because the player's guild may have changed since he asked.
    const uint32_t guild = StorageGuildOf(*p);
    if (guild == 0) return AcademyContentRefusal(*p, kNoStorageGuild);
    ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(*p);
    // Another member may already have the storage open here; then that element is shared and
    // refilled, and no second one is taken for the guild.
    GuildAcademyRewardStorageElement* e = HeldFor(*p);
    if (e == nullptr) {
        const uint16_t slot = TheAcademyStorages().garsm_TakeFreeSlot();
        e = TheAcademyStorages().garsm_Element(slot);
        // With all the elements taken, the slot handed back leads to no element, and the player is
        // refused without his slot being touched.
        if (e == nullptr) return AcademyContentRefusal(*p, kNoRecordFree);
        st.academySlot = slot;
        e->guildNo = guild;
    }
    e->inUse = true;
    // garse_StoreItem
    const int count = PacketField<uint8_t>(packet, 17);
    // Every list answer replaces the contents and the money, so an opening also brings the copy
    // back in line with the database for those already using it.
    e->box.ib_clear();
    e->box.ib_Initializetotal(count, reinterpret_cast<const uint8_t*>(packet) + kHead, n - kHead,
                              ItemBoxType::GuildAcademyReward);
    e->money = PacketField<uint64_t>(packet, 8);
    PacketBuilder<> out;
    PacketBuild b(out, 38, 110);
    b.u16(kContents).bytes(&e->money, 8).u8(0);
    int at = b.pb_Length();
    uint8_t* data = reinterpret_cast<uint8_t*>(out.pp_Data());
    int written = 0;
    for (int slot = 0; slot < kCells; ++slot) {
        const ItemRecord& item = e->box.ib_Cell(slot).iic_Item;
        if (item.ir_IsEmpty()) continue;
        // A record that does not fit gives a negative size; it is left out, and neither the
        // position nor the count moves.
        const int size = ItemListBlock::PutRecord(item, uint16_t(slot), data + at, int(out.pp_Capacity()) - at);
        if (size < 0) continue;
        at += size;
        ++written;
    }
    // Byte 12 is the count written as 0 above, after 2 bytes of command, 2 of code and 8 of money.
    // It can only be filled in now that the records actually written are known.
    data[12] = uint8_t(written);
    // Items lost in loading or in writing are reported, but the player still gets the list that
    // could be built.
    if (written != count)
        g_Assert.ac_AssertFail(
            "GuildAcademyRewardStorage::GuildAcademyRewardStorageElement::garse_StoreItem : ItemNumber not match",
            count - written);
    LinkHandlers::AppendReply(*p, out, at, name);
    const uint8_t openType = PacketField<uint8_t>(packet, 16);
    // The type indexes the open flags, of which the close command knows 0, 1 and 2.
    if (openType > 2) {
        g_Assert.ac_AssertFail("so_ply_GuildAcademyRewardStoreFill : nOpenType Error", openType);
        return;
    }
    st.academyOpen[openType] = 1;
}

void wms_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_GRADE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 11)) return;
    const int32_t charNo = PacketField<int32_t>(packet, 4);
    // Any other code leaves academyGradeKnown false, which withdrawals treat as having no right.
    if (PacketField<uint16_t>(packet, 8) != kGradeValid || charNo == -1) return;
    Player* p = LinkHandlers::PresentByCharNo(uint32_t(charNo));
    if (p == nullptr) return;
    ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(*p);
    st.academyGrade = PacketField<uint8_t>(packet, 10);
    st.academyGradeKnown = true;
}

// Takes a grade sent with a guild number and no result code. That guild must be the player's own
// guildNo, and an absent player or a mismatch is reported, whereas the grade answer above passes
// over such cases quietly.
void wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD(const NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 11)) return;
    Player* p = LinkHandlers::PresentByCharNo(PacketField<uint32_t>(packet, 2));
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD - orvelobject null",
                               PacketField<int32_t>(packet, 2));
        return;
    }
    const PlayerState* s = PlayerState::Of(*p);
    if (s == nullptr || s->guildNo != PacketField<uint32_t>(packet, 6)) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_ACADEMY_REWARDSTORAGE_GRADE_INFO_CMD - guild number",
                               int(PacketField<uint32_t>(packet, 6)));
        return;
    }
    ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(*p);
    st.academyGrade = PacketField<uint8_t>(packet, 10);
    st.academyGradeKnown = true;
}

void sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const uint8_t type = PacketField<uint8_t>(packet, 2);
    if (type >= 3) {
        g_Assert.ac_AssertFail("sp_NC_GUILD_ACADEMY_REWARD_STORAGE_CLOSE_CMD : nCloseType Error", type);
        return;
    }
    ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(p);
    st.academyOpen[type] = 0;
    // The same storage can be open in up to three ways at once. With types 0 and 1 open, closing 0
    // keeps the element and closing 1 then releases it.
    if (st.academyOpen[0] == 0 && st.academyOpen[1] == 0 && st.academyOpen[2] == 0)
        sp_GuildAcademyRewardStorageRelease(p);
}

void sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    if (!AcademyModeAllows(p, kAcademyMoneyModes)) return AcademyMoneyAnswer(p, 48, 0, kWithdrawMode, name);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A busy lock list means an earlier item or money operation is still pending, so a second one
    // cannot be started on the same money.
    if (locks == nullptr || locks->icl_IsBusy()) return AcademyMoneyAnswer(p, 48, 0, kWithdrawBusy, name);
    GuildAcademyRewardStorageElement* e = HeldFor(p);
    if (e == nullptr) return AcademyMoneyAnswer(p, 48, 0, kWithdrawNotHeld, name);
    const ItemStorage::PlayerStorage& st = ItemStorage::StorageOf(p);
    // This opening's grade must have come, and be 0.
    if (!st.academyGradeKnown || st.academyGrade != 0) return AcademyMoneyAnswer(p, 48, 0, kWithdrawNoRight, name);
    uint64_t amount = PacketField<uint64_t>(packet, 2);
    // A request for nothing gets no answer. An amount that becomes 0 through the limits below is
    // answered with kWithdrawNothing.
    if (amount == 0) return;
    const PlayerState* s = PlayerState::Of(p);
    const uint64_t carried = s != nullptr ? s->Money() : 0;
    // The amount is cut down, not refused: asking for 800 from a storage of 500 takes 500. The
    // next line does the same for what the player can still carry without his total wrapping.
    if (amount > e->money) amount = e->money;
    if (amount > std::numeric_limits<uint64_t>::max() - carried) amount = std::numeric_limits<uint64_t>::max() - carried;
    if (amount == 0) return AcademyMoneyAnswer(p, 48, 0, kWithdrawNothing, name);
    ItemDB::Request r(p, 1, name, {{12, 48}, kWithdrawBusy});
    if (!r.Ok()) return;
    PacketBuild b(r.Packet(), 13, 133);
    b.u16(p.so_GetHandle()).u32(AcademyCharNo(p)).u16(r.LockIndex()).u32(e->guildNo).bytes(&amount, 8);
    if (!r.Send(b.pb_Length())) return;
    // The change is parked with the lock as two 32-bit halves and a sign, +1 for money coming to
    // the player. It takes effect only when the answer applies this lock; the storage's copy is
    // not touched here.
    r.Locks().icl_StoreMoney(r.LockIndex(), uint32_t(amount), uint32_t(amount >> 32), +1);
    r.Done();
}

// Follows the withdrawal step by step, but asks for no grade: a player who holds the storage may
// put money in.
void sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    if (!AcademyModeAllows(p, kAcademyMoneyModes)) return AcademyMoneyAnswer(p, 50, 0, kDepositMode, name);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) return AcademyMoneyAnswer(p, 50, 0, kDepositBusy, name);
    GuildAcademyRewardStorageElement* e = HeldFor(p);
    if (e == nullptr) return AcademyMoneyAnswer(p, 50, 0, kDepositNotHeld, name);
    uint64_t amount = PacketField<uint64_t>(packet, 2);
    const PlayerState* s = PlayerState::Of(p);
    const uint64_t carried = s != nullptr ? s->Money() : 0;
    // Limited by what the player carries, then by the room left in the storage. Without a player
    // state carried is 0, so the answer is kDepositNothing; a request for 0 ends there too.
    if (amount > carried) amount = carried;
    if (amount > std::numeric_limits<uint64_t>::max() - e->money) amount = std::numeric_limits<uint64_t>::max() - e->money;
    if (amount == 0) return AcademyMoneyAnswer(p, 50, 0, kDepositNothing, name);
    ItemDB::Request r(p, 1, name, {{12, 50}, kDepositBusy});
    if (!r.Ok()) return;
    PacketBuild b(r.Packet(), 13, 135);
    b.u16(p.so_GetHandle()).u32(AcademyCharNo(p)).u16(r.LockIndex()).u32(e->guildNo).bytes(&amount, 8);
    if (!r.Send(b.pb_Length())) return;
    // The sign is -1 because the money leaves the player.
    r.Locks().icl_StoreMoney(r.LockIndex(), uint32_t(amount), uint32_t(amount >> 32), -1);
    r.Done();
}

void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_GuildAcademyRewardStorageWithdrawAck";
    FUNCTION_TRACE(name);
    const AcademyMoneyAck* in = PacketLayout<AcademyMoneyAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    if (in->code != kWithdrawDone) {
        // The reserved change is given up with the lock, so the player's money stays as it was.
        ItemDB::Free(*p, in->lockIndex);
        return AcademyMoneyAnswer(*p, 48, 0, kRefused, name);
    }
    // The database moved the money: the player gets it even when the
    // storage went from this zone meanwhile.
    ItemDB::Apply(*p, in->lockIndex, "OrvelObjectClass::OrvelPlayer::so_ply_GuildAcademyRewardStorageWithdrawAck : ");
    GuildAcademyRewardStorageElement* e = HeldFor(*p);
    if (e == nullptr) return AcademyMoneyAnswer(*p, 48, 0, kWithdrawDone, name);
    // The copy here may hold less than the database moved, so the result stops at 0: 100 less 150
    // gives 0 and does not wrap.
    e->money = e->money > in->money ? e->money - in->money : 0;
    AcademyMoneyAnswer(*p, 48, e->money, kWithdrawDone, name);
    // Comes after the subtraction because the record sent to the other zones carries e->money as
    // the new total.
    AcademyMoneyChange(*p, *e, in->money, false);
}

void gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_GuildAcademyRewardStorageDepositAck";
    FUNCTION_TRACE(name);
    const AcademyMoneyAck* in = PacketLayout<AcademyMoneyAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    if (in->code != kDepositDone) {
        ItemDB::Free(*p, in->lockIndex);
        return AcademyMoneyAnswer(*p, 50, 0, kRefused, name);
    }
    // Settles the reserved change before the storage is looked up, so the player's side is
    // complete even if the copy is no longer held here.
    ItemDB::Apply(*p, in->lockIndex, name);
    GuildAcademyRewardStorageElement* e = HeldFor(*p);
    if (e == nullptr) return AcademyMoneyAnswer(*p, 50, 0, kDepositDone, name);
    // Adds no more than fits in 64 bits, the same limit AcademyApplyAtOther uses for deposits in
    // the other zones.
    const uint64_t room = std::numeric_limits<uint64_t>::max() - e->money;
    e->money += in->money < room ? in->money : room;
    AcademyMoneyAnswer(*p, 50, e->money, kDepositDone, name);
    AcademyMoneyChange(*p, *e, in->money, true);
}

void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG(const NETCOMMAND* packet, int n) {
    AcademyRing(packet, n, false, "ZoneListenSession::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_RNG");
}

void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG(const NETCOMMAND* packet, int n) {
    AcademyRing(packet, n, true, "ZoneListenSession::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_RNG");
}

} // namespace GuildAcademyRewardStorage
