// The academy storage's item changes around the zone ring: an item moved
// between a storage cell and another cell (38/132) and an academy reward
// taken out of the storage (38/133, made here from the database's 38/108).
// Each is passed on first, applied to the copy held here and told to the
// storage guild's members (38/115, 38/117 and the cells).
#include <cstring>
#include <limits>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/AcademyStorage.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemStorage.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"

namespace GuildAcademyRewardStorage {

namespace {

using OrvelObjectClass::OrvelPlayer;

constexpr int kAcademyCells = ItemGuildAcademyRewardStorage::kCapacity;
constexpr uint16_t kRewardGiven = 6304;

#pragma pack(push, 1)
// One cell as the mover saw it before the change; a copy is compared with this before it is
// altered.
struct AcademyMoveSide {
    uint64_t regNo;
    uint16_t itemId;
    uint16_t cell;
    uint32_t lot;
};
// A move on its way round the zones. zone is where it began, a and b are the two cells before the
// change, and item is the record to store, normally in b. Kind 2 splits, 3 merges, 4 exchanges,
// and any other value is a plain move.
struct AcademyItemMoveRecord {
    uint8_t zone;
    uint16_t handle;
    uint32_t charNo;
    uint32_t guildNo;
    uint8_t tell;
    uint8_t name[20];
    uint8_t kind;
    AcademyMoveSide a, b;
    ItemRecord item;
};
// A paid reward, followed in the packet by count entries. The copy takes moneyAfter over as its
// balance instead of subtracting money.
struct AcademyRewardHead {
    uint8_t zone;
    uint16_t handle;
    uint32_t charNo;
    uint32_t guildNo;
    uint8_t name[20];
    uint64_t money;
    uint64_t moneyAfter;
    uint8_t count;
};
// Kind 0 takes the whole cell, and lot must equal what it holds; any other kind takes lot out of a
// larger stack.
struct AcademyRewardEntry {
    uint8_t kind;
    uint16_t itemId;
    uint16_t cell;
    uint32_t lot;
};
#pragma pack(pop)
// The records are copied to and from packets byte for byte, so these sizes are the format the
// zones share; the 9-byte entry is also how the game database sends them.
static_assert(sizeof(AcademyItemMoveRecord) == 176);
static_assert(sizeof(AcademyRewardHead) == 48);
static_assert(sizeof(AcademyRewardEntry) == 9);

uint8_t AcademyRingZone() { return uint8_t(TheZoneServer().zs_MyServerInfo().zone); }

// A cell word of this storage (box type 0) names a slot below 72.
bool InAcademy(uint16_t cell) { return cell < 1024; }
// -1 stands for a cell outside this storage, such as the inventory side of a move; callers then
// skip that side.
int AcademySlotOf(uint16_t cell) { return InAcademy(cell) && cell < kAcademyCells ? cell : -1; }
bool InInventory(uint16_t cell) { return ItemCellLocation::icl_Box(cell) == ItemBoxType::Inventory; }

uint32_t AcademyLotOf(const ItemRecord& r) {
    return r.ir_IsEmpty() ? 0 : ItemAttributeClassContainer::Get()[r.ir_ItemID].iac_GetLot(r);
}
bool AcademyStacks(uint16_t id) {
    return id != ItemRecord::kNoItem && ItemAttributeClassContainer::Get().iacc_MaxLot(id) > 1;
}
void AcademySetLot(ItemInventoryCell& cell, uint32_t lot) {
    ItemRecord item = cell.iic_Item;
    ItemAttributeClassContainer::Get()[item.ir_ItemID].iac_SetLot(item, lot);
    cell.iic_Store(item);
}

// garse_CellMatches: the cell holds exactly the side's item and lot.
bool garse_CellMatches(const ItemInventoryCell& cell, const AcademyMoveSide& side) {
    // A side without an item only asks for an empty cell; its number and lot are not compared.
    if (side.itemId == ItemRecord::kNoItem) return cell.iic_Item.ir_IsEmpty();
    return cell.iic_Item.ir_RegNo == side.regNo && cell.iic_Item.ir_ItemID == side.itemId &&
           AcademyLotOf(cell.iic_Item) == side.lot;
}

// 38/115 or 38/117 to one member.
void AcademyNotice(OrvelPlayer& p, bool deposit, uint8_t source, uint8_t detail, const uint8_t name[20], uint16_t id,
                   uint8_t cell, uint64_t first, uint64_t second, const char* who) {
    // Both notices share one layout. detail is 1 for a stacking item, 0 for a single one and 2 for
    // money, when first is the amount and second the balance after it.
    PacketBuilder<64> out;
    PacketBuild b(out, 38, deposit ? 117 : 115);
    b.u8(source).u8(detail).bytes(name, 20).u16(id).u8(cell).bytes(&first, 8).bytes(&second, 8);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), who);
}

// A member other than the actor with the storage open: the storage he holds
// open, or null after releasing it when it went or is another guild's.
GuildAcademyRewardStorageElement* OpenCopyOf(OrvelPlayer& p, uint32_t guild, const uint8_t actor[20]) {
    const uint16_t slot = ItemStorage::StorageOf(p).academySlot;
    if (slot == GuildAcademyRewardStorageManager::kNoSlot) return nullptr;
    const Name5& name = player::ObjectOps::Of(p).sp_GetCharName(p);
    if (std::memcmp(&name, actor, 20) == 0) return nullptr;
    GuildAcademyRewardStorageElement* e = TheAcademyStorages().garsm_Element(slot);
    if (e == nullptr || !e->garse_IsGuild(guild)) {
        sp_GuildAcademyRewardStorageRelease(p);
        return nullptr;
    }
    return e;
}

// Sends the cell as the copy holds it now, so the change must already be applied. A cell outside
// the storage is skipped.
void AcademyRefresh(OrvelPlayer& p, GuildAcademyRewardStorageElement& e, uint16_t cell) {
    const int slot = AcademySlotOf(cell);
    if (slot >= 0) PlayerMoney::sp_ChangeCell(p, uint16_t(slot), e.box.ib_Cell(slot).iic_Item, uint16_t(slot));
}

// --- 38/132 ---

void garse_ItemInfoZoneRngAtOther(GuildAcademyRewardStorageElement& e, const AcademyItemMoveRecord& r) {
    // Applies a move to the copy held here. Each side is a storage cell or null, so a move between
    // the storage and an inventory touches one cell and a move inside the storage touches two.
    const int sa = AcademySlotOf(r.a.cell), sb = AcademySlotOf(r.b.cell);
    ItemInventoryCell* ca = sa >= 0 ? e.box.ib_MutableCell(sa) : nullptr;
    ItemInventoryCell* cb = sb >= 0 ? e.box.ib_MutableCell(sb) : nullptr;
    // A copy that does not hold what the mover saw is read again at the next opening.
    if ((ca != nullptr && !garse_CellMatches(*ca, r.a)) || (cb != nullptr && !garse_CellMatches(*cb, r.b))) {
        e.inUse = false;
        return;
    }
    const uint32_t itemLot = AcademyLotOf(r.item);
    switch (r.kind) {
    // A stack of 50 split by an item of 20 leaves 30 in a and puts the 20 in b. The lot is checked
    // before either cell is written, as the subtraction is unsigned.
    case 2:  // split
        if (ca != nullptr) {
            if (r.a.lot < itemLot) return void(e.inUse = false);
            AcademySetLot(*ca, r.a.lot - itemLot);
        }
        if (cb != nullptr) cb->iic_Store(r.item);
        return;
    // Lots of 30 and 80 merged into an item of 100 leave 10 in a. The sum is 64 bits wide so that
    // two 32-bit lots cannot wrap.
    case 3: {  // merge to the maximum
        const uint64_t sum = uint64_t(r.a.lot) + r.b.lot;
        if (ca != nullptr) {
            if (sum < itemLot) return void(e.inUse = false);
            AcademySetLot(*ca, uint32_t(sum - itemLot));
        }
        if (cb != nullptr) cb->iic_Store(r.item);
        return;
    }
    // With both cells in the storage, b's former item goes to a and the record's item to b. With
    // only one there, the record's item goes into that one.
    case 4:  // exchange
        if (ca != nullptr && cb != nullptr) {
            const ItemRecord formerB = cb->iic_Item;
            ca->iic_Store(formerB);
            cb->iic_Store(r.item);
        } else if (ca != nullptr) {
            ca->iic_Store(r.item);
        } else if (cb != nullptr) {
            cb->iic_Store(r.item);
        }
        return;
    default:
        if (ca != nullptr) ca->iic_Clear();
        if (cb != nullptr) cb->iic_Store(r.item);
        return;
    }
}

struct ItemInfoWalk {
    const AcademyItemMoveRecord* record;
};

// Runs once per player and passes over those whose storage guild is not the record's. Notices go
// to the guild's members, refreshed cells only to those with the storage open, the actor excepted.
bool OrvelGuildAcademyRewardStorageItemInfo(OrvelPlayer& p, void* context) {
    const AcademyItemMoveRecord& r = *static_cast<ItemInfoWalk*>(context)->record;
    if (StorageGuildOf(p) != r.guildNo) return true;
    const char* who = "OrvelGuildAcademyRewardStorageItemInfo::lid_Call";
    // A move inside the storage sends no notice, as nothing entered or left it; the cells are
    // still refreshed below.
    if (InInventory(r.a.cell) || InInventory(r.b.cell)) {
        const uint32_t itemLot = AcademyLotOf(r.item);
        // The notices tell how much moved. A split moves the new item's lot; a merge moves what b
        // gained, so 80 grown to 100 tells 20; an exchange tells each side's own lot; a plain move
        // tells a's.
        uint64_t lotA = r.a.lot, lotB = r.a.lot;
        if (r.kind == 2) lotA = lotB = itemLot;
        if (r.kind == 3) lotA = lotB = itemLot >= r.b.lot ? itemLot - r.b.lot : 0;
        if (r.kind == 4) lotB = r.b.lot;
        const uint16_t idA = r.kind == 4 ? r.a.itemId : r.item.ir_ItemID;
        const uint16_t idB = r.kind == 4 ? r.b.itemId : r.item.ir_ItemID;
        if (InAcademy(r.a.cell) || r.kind == 4)
            AcademyNotice(p, false, r.tell, AcademyStacks(idA) ? 1 : 0, r.name, idA, uint8_t(r.a.cell), lotA, 0, who);
        if (InAcademy(r.b.cell) || r.kind == 4)
            AcademyNotice(p, true, r.tell, AcademyStacks(idB) ? 1 : 0, r.name, idB, uint8_t(r.b.cell), lotB, 0, who);
    }
    if (GuildAcademyRewardStorageElement* e = OpenCopyOf(p, r.guildNo, r.name)) {
        AcademyRefresh(p, *e, r.a.cell);
        AcademyRefresh(p, *e, r.b.cell);
    }
    return true;
}

void TellItemInfo(const AcademyItemMoveRecord& r) {
    ItemInfoWalk walk{&r};
    WorldService::Get().som_ForEachPlayer(&OrvelGuildAcademyRewardStorageItemInfo, &walk);
}

// --- 38/133 ---

void garse_RewardInfoZoneRngAtOther(GuildAcademyRewardStorageElement& e, const AcademyRewardHead& h,
                                    const AcademyRewardEntry* entries) {
    e.money = h.moneyAfter;
    for (int i = 0; i < h.count; ++i) {
        const AcademyRewardEntry& en = entries[i];
        const int slot = AcademySlotOf(en.cell);
        ItemInventoryCell* cell = slot >= 0 ? e.box.ib_MutableCell(slot) : nullptr;
        if (cell == nullptr || cell->iic_Item.ir_ItemID != en.itemId) return;
        const uint32_t lot = AcademyLotOf(cell->iic_Item);
        if (en.kind == 0) {
            if (lot != en.lot) return;
            cell->iic_Clear();
        } else {
            // A part must be smaller than the stack: 20 taken from 50 leaves 30, while 50 from 50
            // has to come as kind 0.
            if (en.lot >= lot) return;
            AcademySetLot(*cell, lot - en.lot);
        }
    }
}

struct RewardWalk {
    const AcademyRewardHead* head;
    const AcademyRewardEntry* entries;
};

bool OrvelGuildAcademyRewardStorageRewardInfo(OrvelPlayer& p, void* context) {
    const RewardWalk& w = *static_cast<RewardWalk*>(context);
    const AcademyRewardHead& h = *w.head;
    if (StorageGuildOf(p) != h.guildNo) return true;
    const char* who = "OrvelGuildAcademyRewardStorageRewardInfo::lid_Call";
    if (h.money != 0) AcademyNotice(p, false, 3, 2, h.name, 0, 0, h.money, h.moneyAfter, who);
    if (h.count != 0) {
        uint64_t sum = 0;
        // The entries are told as one: lots of 100 and 50 become 150 under the first entry's item
        // id. The count check above keeps entries[0] valid.
        for (int i = 0; i < h.count; ++i) sum += w.entries[i].lot;
        AcademyNotice(p, false, 3, AcademyStacks(w.entries[0].itemId) ? 1 : 0, h.name, w.entries[0].itemId, 0, sum, 0,
                      who);
    }
    if (GuildAcademyRewardStorageElement* e = OpenCopyOf(p, h.guildNo, h.name))
        for (int i = 0; i < h.count; ++i) AcademyRefresh(p, *e, w.entries[i].cell);
    return true;
}

// Used both by the zone that pays the reward and by the zones its record reaches. The copy is
// changed before the players are told, because the refresh reads its cells.
void ApplyAndTellReward(const AcademyRewardHead& h, const AcademyRewardEntry* entries) {
    if (GuildAcademyRewardStorageElement* e = TheAcademyStorages().garsm_FindStorage(h.guildNo, nullptr))
        garse_RewardInfoZoneRngAtOther(*e, h, entries);
    RewardWalk walk{&h, entries};
    WorldService::Get().som_ForEachPlayer(&OrvelGuildAcademyRewardStorageRewardInfo, &walk);
}

// A record that has gone round (this zone's, or no zone's) stops here;
// another goes on to the next zone first.
bool AcademyRingPassOn(const NETCOMMAND* packet, int n, uint8_t zone) {
    // False makes the caller drop the record. The zone that paid a reward has already applied it,
    // so applying it again on its return would take the items twice. A record from zone 1
    // therefore ends when it is back in zone 1.
    if (zone >= 10 || zone == AcademyRingZone()) return false;
    PacketBuilder<> out;
    if (n > int(out.pp_Capacity())) return false;
    // The bytes go on unchanged, so the zone field still names the origin.
    std::memcpy(out.pp_Data(), packet, size_t(n));
    if (out.pp_SetPacketLen(n)) TheZoneNetwork().zoneConnect.zcs_Send(out, n);
    return true;
}

} // namespace

// The bag of the storage this player has open, or null when that storage is not his storage
// guild's. The bag is part of the storage element and is not the caller's to free.
ItemBag* AcademyBoxOf(Player& p) {
    GuildAcademyRewardStorageElement* e = TheAcademyStorages().garsm_Element(ItemStorage::StorageOf(p).academySlot);
    return e != nullptr && e->garse_IsGuild(StorageGuildOf(p)) ? &e->box : nullptr;
}

void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG(const NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_ITEMINFO_RNG";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 2 + int(sizeof(AcademyItemMoveRecord)))) return;
    AcademyItemMoveRecord r;
    std::memcpy(&r, reinterpret_cast<const uint8_t*>(packet) + 2, sizeof r);
    // This comes before the search for a copy, so the record travels on even when this zone does
    // not hold the storage.
    if (!AcademyRingPassOn(packet, n, r.zone)) return;
    if (GuildAcademyRewardStorageElement* e = TheAcademyStorages().garsm_FindStorage(r.guildNo, nullptr))
        garse_ItemInfoZoneRngAtOther(*e, r);
    TellItemInfo(r);
}

// Only tells the players of this zone: it neither changes the copy nor passes the record on, so
// the copy must already hold the change.
void garsm_SendItemInfo2Member(const uint8_t* packet, int n) {
    if (packet == nullptr || n < 2 + int(sizeof(AcademyItemMoveRecord))) return;
    AcademyItemMoveRecord r;
    std::memcpy(&r, packet + 2, sizeof r);
    TellItemInfo(r);
}

void zls_NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG(const NETCOMMAND* packet, int n) {
    const char* name = "ZoneListenSession::zls_NC_GUILD_ACADEMY_REWARD_STORAGE_REWARDINFO_RNG";
    FUNCTION_TRACE(name);
    constexpr int kHead = 2 + int(sizeof(AcademyRewardHead));
    if (!PacketHasLength(name, n, kHead)) return;
    AcademyRewardHead h;
    std::memcpy(&h, reinterpret_cast<const uint8_t*>(packet) + 2, sizeof h);
    // The length is checked a second time because the entry count is only known from the head: two
    // entries need 50 + 18 = 68 bytes. A one-byte count cannot exceed the 255 entries below.
    if (!PacketHasLength(name, n, kHead + h.count * int(sizeof(AcademyRewardEntry)))) return;
    if (!AcademyRingPassOn(packet, n, h.zone)) return;
    AcademyRewardEntry entries[255];
    std::memcpy(entries, reinterpret_cast<const uint8_t*>(packet) + kHead, h.count * sizeof(AcademyRewardEntry));
    ApplyAndTellReward(h, entries);
}

// Handles the database's answer to a reward: it is checked, sent round the ring, applied and told
// in this zone, and last the money is added to the player's own.
void gds_NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "OrvelPlayer::so_ply_GuildAcademyRewardStorageRewardZoneRng";
    FUNCTION_TRACE("GameDBSession::gds_NC_GUILD_ACADEMY_DB_ACADEMY_REWARD_ACK");
    constexpr int kEntriesAt = 2 + 61;
    if (!PacketHasLength(name, n, kEntriesAt)) return;
    const uint8_t count = PacketField<uint8_t>(packet, 2 + 60);
    if (!PacketHasLength(name, n, kEntriesAt + count * int(sizeof(AcademyRewardEntry)))) return;
    OrvelPlayer* p = LinkHandlers::PresentSameCharacter(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint32_t guild = PacketField<uint32_t>(packet, 2 + 12);
    const uint64_t money = PacketField<uint64_t>(packet, 2 + 44);
    // The first failure stops the reward: nothing is paid for a refused one.
    const PlayerState* s = PlayerState::Of(*p);
    const char* refusal = nullptr;
    // The order matters: the database's result comes first, and the state is tested for null
    // before its academy number is compared.
    if (PacketField<uint16_t>(packet, 2 + 6) != kRewardGiven) refusal = "OrvelPlayer::so_ply_GuildAcademyRewardStorageRewardZoneRng - receive error";
    else if (money == 0 && count == 0) refusal = "OrvelPlayer::so_ply_GuildAcademyRewardStorageRewardZoneRng - reward null";
    else if (s == nullptr || s->academyNo == 0) refusal = "OrvelPlayer::so_ply_GuildAcademyRewardStorageRewardZoneRng - guildacademy member";
    else if (s->academyNo != guild) refusal = "OrvelPlayer::so_ply_GuildAcademyRewardStorageRewardZoneRng - guildacademy number";
    if (refusal != nullptr) {
        g_Assert.ac_AssertFail(refusal, int(guild));
        return;
    }
    AcademyRewardHead h{};
    h.zone = AcademyRingZone();
    h.handle = p->so_GetHandle();
    h.charNo = player::ObjectOps::Of(*p).sp_GetCharNo(*p);
    h.guildNo = guild;
    const Name5& who = player::ObjectOps::Of(*p).sp_GetCharName(*p);
    std::memcpy(h.name, &who, 20);
    h.money = money;
    h.moneyAfter = PacketField<uint64_t>(packet, 2 + 52);
    h.count = count;
    AcademyRewardEntry entries[255];
    std::memcpy(entries, reinterpret_cast<const uint8_t*>(packet) + kEntriesAt, count * sizeof(AcademyRewardEntry));
    PacketBuilder<> out;
    PacketBuild b(out, 38, 133);
    b.bytes(&h, sizeof h).bytes(entries, int(count * sizeof(AcademyRewardEntry)));
    if (out.pp_SetPacketLen(b.pb_Length())) TheZoneNetwork().zoneConnect.zcs_Send(out, b.pb_Length());
    // This zone has to apply the reward itself, since its own record is dropped when it comes
    // back.
    ApplyAndTellReward(h, entries);
    if (money != 0) {
        const uint64_t have = PlayerMoney::sp_GetMoney(*p);
        // The player's money stops at the largest 64-bit value instead of wrapping: with room for
        // 10, a reward of 25 adds 10.
        const uint64_t room = std::numeric_limits<uint64_t>::max() - have;
        PlayerMoney::sp_SetMoney(*p, have + (money < room ? money : room));
        PlayerMoney::so_ply_ChangeCen(*p);
    }
}

} // namespace GuildAcademyRewardStorage
