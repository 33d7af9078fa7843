// The guild storages this zone holds: their 300 list slots, the opening
// (29/145, 13/115, 29/159), closing and release, the tokens the world
// manager spends and the announcement of every change to the guild's
// members here and on the next zone of the ring (29/147, 29/148).
#include <cstring>
#include <limits>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemListMaker.h"
#include "item/ItemStorage.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneNetwork.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"

namespace GuildStorage {

GuildStorageManager& TheGuildStorages() {
    static GuildStorageManager m;
    return m;
}

// Reuses the guild's element when there is one. A newly taken one gets its guild number and in-use
// mark here, but its box, money and tokens are not filled.
GuildStorageElement& GuildStorageManager::gsm_Open(uint32_t guildNo) {
    if (GuildStorageElement* e = gsm_FindStorage(guildNo, nullptr)) return *e;
    const uint16_t slot = gsm_TakeFreeSlot();
    GuildStorageElement& e = *pool_.At(slot == kNoSlot ? 0 : slot);
    e.guildNo = guildNo;
    e.gse_SetInUse();
    return e;
}

namespace {

constexpr int kRecordBytes = 44;

#pragma pack(push, 1)
// The change record as it travels between zones. Packing is what makes it 44 bytes: 1 + 2 + 4 + 4
// + 1 + 1 + 1 + 20 + 2 + 8. With padding the fields after zone would shift and the bytes copied
// from a packet would be misread.
struct GuildStorageWithdrawRecord {
    uint8_t zone;
    uint16_t handle;
    uint32_t charNo;
    uint32_t guildNo;
    // 2 means the storage's money changed; any other value is handled as an item change.
    uint8_t kind;
    uint8_t cell;
    uint8_t detail;
    uint8_t name[20];
    uint16_t value;
    // For kind 2 the storage's new money total. For an item change it is a lot: the cell's whole
    // new lot when detail is 1, otherwise the amount taken out.
    uint64_t money;
};
#pragma pack(pop)
static_assert(sizeof(GuildStorageWithdrawRecord) == kRecordBytes);

// What the walk hands to each player through its void pointer. Record and packet point into the
// caller's stack frame, so the struct is good only while som_ForEachPlayer runs.
struct WithdrawWalk {
    const GuildStorageWithdrawRecord* record;
    ProtocolPacket* packet;
    int length;
    int told;
};

uint32_t GuildOfMember(const OrvelObjectClass::OrvelPlayer& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr ? s->guildNo : 0;
}

// Handles one player of the walk: a member of the record's guild gets the packet, and one with the
// storage open also gets the changed cell. It returns true on every path, so one member's failure
// does not end the walk.
bool OrvelGuildStorageWithdraw(OrvelObjectClass::OrvelPlayer& p, void* context) {
    WithdrawWalk& w = *static_cast<WithdrawWalk*>(context);
    const GuildStorageWithdrawRecord& r = *w.record;
    if (GuildOfMember(p) != r.guildNo) return true;
    if (!LinkHandlers::AppendReply(p, *w.packet, w.length, "OrvelGuildStorageWithdraw::lid_Call")) return true;
    ++w.told;
    const uint16_t slot = ItemStorage::StorageOf(p).guildSlot;
    if (slot == GuildStorageManager::kNoSlot) return true;
    const Name5& name = player::ObjectOps::Of(p).sp_GetCharName(p);
    // The member named in the record is told of the change, but his cell is not sent again.
    if (std::memcmp(&name, r.name, 20) == 0) return true;
    GuildStorageElement* e = TheGuildStorages().gsm_Element(slot);
    if (e == nullptr || !e->gse_IsGuild(r.guildNo)) {
        // His storage went: closed for him, and the walk goes on for the others.
        ItemStorage::sp_GuildStorageRelease(p);
        return true;
    }
    // The box type sits above the low ten bits and the cell number within them: cell 5 gives type
    // * 1024 + 5.
    const uint16_t cell = uint16_t(ItemBoxType::GuildStorage << 10 | r.cell);
    // The item is read from the element at this moment, so the element must already hold the
    // change when the walk starts.
    PlayerMoney::sp_ChangeCell(p, cell, e->box.ib_Cell(r.cell).iic_Item, cell);
    return true;
}

} // namespace

int GuildStorageManager::gsm_SendWithdraw2Member(const uint8_t* record, int n) {
    if (record == nullptr || n < kRecordBytes) return 0;
    GuildStorageWithdrawRecord r;
    std::memcpy(&r, record, sizeof r);
    // The walk indexes the box with this cell number, so one out of range stops here, before
    // anyone is told.
    if (r.cell >= ItemGuildStorage::kCapacity) return 0;
    PacketBuilder<64> out;
    PacketBuild b(out, 29, 148);
    b.u8(r.kind).u8(r.detail).bytes(r.name, 20).u16(r.value).u8(r.cell).bytes(&r.money, 8);
    WithdrawWalk walk{&r, &out, b.pb_Length(), 0};
    WorldService::Get().som_ForEachPlayer(&OrvelGuildStorageWithdraw, &walk);
    return walk.told;
}

} // namespace GuildStorage

namespace ItemStorage {

namespace {

using GuildStorage::GuildStorageElement;
using GuildStorage::GuildStorageManager;
using GuildStorage::TheGuildStorages;
using OrvelObjectClass::OrvelPlayer;

enum GuildStorageCode : uint16_t {
    kContents = 4672,
    kNoRecordFree = 4673,
    kNoGuild = 4674,
    kGradeValid = 3137,
};

constexpr int kMaxCell = ItemGuildStorage::kCapacity;

uint8_t OwnZone() { return uint8_t(TheZoneServer().zs_MyServerInfo().zone); }

// 29/146 with a code alone: no money, tokens or items.
void GuildContentRefusal(OrvelPlayer& p, uint16_t code) {
    PacketBuilder<32> out;
    PacketBuild b(out, 29, 146);
    const uint64_t none = 0;
    b.u16(code).bytes(&none, 8).bytes(&none, 8).u8(0);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::so_ply_GuildStoreFill");
}

struct DeactiveCount {
    uint32_t guildNo;
    uint16_t slot;
    int count;
};

// Counts the guild's players who have the same slot open, so that the release can tell whether
// somebody else still uses the element.
bool OrvelGuildStorageDeactive(OrvelPlayer& p, void* context) {
    DeactiveCount& c = *static_cast<DeactiveCount*>(context);
    if (GuildNo(p) == c.guildNo && StorageOf(p).guildSlot == c.slot) ++c.count;
    return true;
}

// gse_StoreItem: the answer's items (count of them in the n bytes at items),
// money and tokens into the element, then 29/146 4672 with what it holds.
void gse_StoreItem(GuildStorageElement& e, OrvelPlayer& p, uint64_t money, uint64_t tokens, int count,
                   const uint8_t* items, int n) {
    const char* name = "GuildStorage::GuildStorageElement::gse_StoreItem";
    // The box is emptied first, so items from an earlier opening do not stay beside the fresh
    // list.
    e.box.ib_clear();
    e.box.ib_Initializetotal(count, items, n, ItemBoxType::GuildStorage);
    e.money = money;
    e.tokens = tokens;
    PacketBuilder<> out;
    PacketBuild b(out, 29, 146);
    b.u16(kContents).bytes(&money, 8).bytes(&tokens, 8).u8(0);
    int at = b.pb_Length();
    uint8_t* data = reinterpret_cast<uint8_t*>(out.pp_Data());
    int written = 0;
    // Goes through all cells rather than the first count of them, since items may lie with gaps
    // between. An item PutRecord cannot write is left out of the packet and of the count.
    for (int slot = 0; slot < kMaxCell; ++slot) {
        const ItemRecord& item = e.box.ib_Cell(slot).iic_Item;
        if (item.ir_IsEmpty()) continue;
        const int size = ItemListBlock::PutRecord(item, uint16_t(ItemBoxType::GuildStorage << 10 | slot), data + at,
                                                  int(out.pp_Capacity()) - at);
        if (size < 0) continue;
        at += size;
        ++written;
    }
    // The count byte was written as 0 and is filled in now. It lies at 20, after command (2), code
    // (2), money (8) and tokens (8). A difference is only logged: with 5 items announced and 4
    // written, the packet goes out with 4 and the log gets 1.
    data[20] = uint8_t(written);
    if (written != count)
        g_Assert.ac_AssertFail("GuildStorage::GuildStorageElement::gse_StoreItem : ItemNumber not match",
                               count - written);
    LinkHandlers::AppendReply(p, out, at, name);
}

} // namespace

void sp_GuildStorageRelease(Player& p) {
    PlayerStorage& st = StorageOf(p);
    const uint32_t guild = GuildNo(p);
    if (guild != 0 && st.guildSlot != GuildStorageManager::kNoSlot) {
        GuildStorageElement* e = TheGuildStorages().gsm_Element(st.guildSlot);
        if (e != nullptr) {
            // His slot is still set during the walk, so he counts himself: 1 means nobody else has
            // the element open and it can be closed, 2 or more keeps it. Clearing guildSlot before
            // the walk would spoil the count.
            DeactiveCount c{guild, st.guildSlot, 0};
            WorldService::Get().som_ForEachPlayer(&OrvelGuildStorageDeactive, &c);
            // Another guild's element at his slot is not his to close.
            if (c.count < 2 && e->gse_IsGuild(guild)) e->gse_ClearInUse();
        }
    }
    // Cleared on every path, also for a player who no longer has a guild.
    st.guildSlot = GuildStorageManager::kNoSlot;
}

// Asks two servers: the game database for the contents (13/113) and the world manager for the
// withdrawal grade (29/158). The answers come separately, so neither handler may count on the
// other having run.
void sp_NC_GUILD_STORAGEOPEN_REQ(Player& p) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_STORAGEOPEN_REQ";
    FUNCTION_TRACE(name);
    const uint32_t guild = GuildNo(p);
    if (guild == 0) return GuildContentRefusal(p, kNoGuild);
    // This opening's grade must come before anything is taken out.
    ForgetGuildGrade(p);
    PacketBuilder<32> db;
    PacketBuild b(db, 13, 113);
    b.u16(p.so_GetHandle()).u32(CharNo(p)).u32(guild);
    if (LinkHandlers::SetLength(db, b.pb_Length(), name)) GameDBLinks().sls_SendPacket(db);
    PacketBuilder<16> wm;
    PacketBuild g(wm, 29, 158);
    g.u16(p.so_GetHandle()).u32(CharNo(p));
    if (LinkHandlers::SetLength(wm, g.pb_Length(), name)) WorldManagerLinks().sls_SendPacket(wm);
}

void gds_NC_ITEMDB_GUILD_STORAGE_LIST_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_GUILD_STORAGE_LIST_ACK";
    FUNCTION_TRACE(name);
    // Command 2, handle 2, character number 4, money 8, tokens 8 and item count 1 make 25 bytes;
    // the item list follows them.
    constexpr int kHead = 2 + 2 + 4 + 8 + 8 + 1;
    if (!PacketHasLength(name, n, kHead)) return;
    OrvelPlayer* p = LinkHandlers::PresentSameCharacter(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // Asked again, since he may have lost his guild while the database was answering.
    const uint32_t guild = GuildNo(*p);
    if (guild == 0) return GuildContentRefusal(*p, kNoGuild);
    // so_ply_GuildStoreFill
    PlayerStorage& st = StorageOf(*p);
    uint16_t slot = GuildStorageManager::kNoSlot;
    GuildStorageElement* e = TheGuildStorages().gsm_FindStorage(guild, &slot);
    if (e == nullptr) {
        // With no slot free gsm_Element gives null and he is refused with 4673, before his own
        // slot has been touched.
        slot = TheGuildStorages().gsm_TakeFreeSlot();
        e = TheGuildStorages().gsm_Element(slot);
        if (e == nullptr) return GuildContentRefusal(*p, kNoRecordFree);
        e->guildNo = guild;
    }
    e->gse_SetInUse();
    st.guildSlot = slot;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(packet);
    // An element that was already open for other members is refilled too, so the database's
    // contents replace what it held.
    gse_StoreItem(*e, *p, PacketField<uint64_t>(packet, 8), PacketField<uint64_t>(packet, 16),
                  PacketField<uint8_t>(packet, 24), bytes + kHead, n - kHead);
}

void wms_NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_STORAGE_WITHDRAW_GRADE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 11)) return;
    const int32_t charNo = PacketField<int32_t>(packet, 4);
    // On any other code nothing is set, and the grade stays forgotten as the opening request left
    // it.
    if (PacketField<uint16_t>(packet, 8) != kGradeValid || charNo == -1) return;
    OrvelPlayer* p = LinkHandlers::PresentByCharNo(uint32_t(charNo));
    if (p == nullptr) return;
    SetGuildWithdrawGrade(*p, PacketField<uint8_t>(packet, 10));
}

void wms_NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD(const NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_WORLD_USE_GUILD_TOKEN_CMD";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 22)) return;
    const uint32_t guild = PacketField<uint32_t>(packet, 2);
    GuildStorageElement* e = TheGuildStorages().gsm_FindStorage(guild, nullptr);
    if (e == nullptr || !e->gse_IsGuild(guild)) return;
    const uint64_t spent = PacketField<uint64_t>(packet, 6), left = PacketField<uint64_t>(packet, 14);
    uint64_t tokens = e->tokens < spent ? 0 : e->tokens - spent;
    // The world manager's remaining count wins over the local sum: with 100 held, 30 spent and 65
    // left, 70 becomes 65.
    if (left != tokens) tokens = left;
    e->tokens = tokens;
}

void zls_NC_GUILD_STORAGEWITHDRAW_RNG(const NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_GUILD_STORAGEWITHDRAW_RNG";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 2 + GuildStorage::kRecordBytes)) return;
    const uint8_t* record = reinterpret_cast<const uint8_t*>(packet) + 2;
    GuildStorage::GuildStorageWithdrawRecord r;
    std::memcpy(&r, record, sizeof r);
    // A record that has come round the ring to the zone that made it ends here; gsm_SendChange has
    // already told that zone's members.
    if (r.zone >= 10 || r.zone == OwnZone()) return;
    if (r.cell >= kMaxCell) {
        g_Assert.ac_AssertFail("ZoneListenSession::zls_NC_GUILD_STORAGEWITHDRAW_RNG : Invalid cell", r.cell);
        return;
    }
    // The copy held here follows the change first.
    if (GuildStorageElement* e = TheGuildStorages().gsm_FindStorage(r.guildNo, nullptr)) {
        if (r.kind == 2) {
            e->money = r.money;
        } else if (ItemInventoryCell* cell = e->box.ib_MutableCell(r.cell)) {
            const uint32_t lot = uint32_t(r.money);
            if (r.detail == 1) {
                ItemRecord item = cell->iic_Item;
                // The cell gets a different item, so the record is cleared first; otherwise the
                // old item's number and attributes would stay on the new id.
                if (item.ir_ItemID != r.value) {
                    item.ir_Clear();
                    item.ir_ItemID = r.value;
                }
                if (ItemRow::ir_Exists(r.value)) ItemAttributeClassContainer::Get()[r.value].iac_SetLot(item, lot);
                cell->iic_Store(item);
            } else if (cell->iic_Item.ir_ItemID != r.value || r.money > cell->iic_GetLot()) {
                // What left is not what this copy holds: the next opening reads it again.
                e->gse_ClearInUse();
            } else if (lot >= cell->iic_GetLot()) {
                // Larger amounts were caught by the comparison above, made on the full 64 bits, so
                // this is an exact emptying. From a lot of 50, taking 50 clears the cell, taking
                // 20 leaves 30, and 60 takes the copy out of use.
                cell->iic_Clear();
            } else {
                ItemRecord item = cell->iic_Item;
                ItemAttributeClassContainer::Get()[r.value].iac_SetLot(item, cell->iic_GetLot() - lot);
                cell->iic_Store(item);
            }
        }
    }
    TheGuildStorages().gsm_SendWithdraw2Member(record, n - 2);
}

// For a change made in this zone: the packet is a command word followed by the 44-byte record, and
// goes to the next zone and then to the members here. The caller's element must already carry the
// change, as nothing here updates it.
void gsm_SendChange(ProtocolPacket& packet, int n) {
    if (!packet.pp_SetPacketLen(n)) return;
    TheZoneNetwork().zoneConnect.zcs_Send(packet, n);
    TheGuildStorages().gsm_SendWithdraw2Member(reinterpret_cast<const uint8_t*>(packet.pp_Data()) + 2, n - 2);
}

} // namespace ItemStorage
