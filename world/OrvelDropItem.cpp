/*
 * Runs an item lying on the ground, from its drop through its pick-up rights to its release. Place
 * checks the input, copies the record, sets the deadlines, marks the item on the map and fills its
 * brief; sdi_Drop then shows it at once, while sdi_Reserve keeps it hidden until sdi_Reveal marks
 * it again and shows it. so_drpitm_CanLooting asks the owner handle, which weighs the character,
 * party or raid and the group's loot setting. The reserved_ flag must be right before any marking.
 */
#include "world/OrvelDropItem.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ServerTick.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/PacketContainer.h"
#include "social/SocialService.h"
#include "world/AxialListIterator.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

namespace R = BriefRecord::Item;
using OrvelObjectClass::OrvelDropItem;
using OrvelObjectClass::OrvelObject;

namespace {

constexpr uint16_t kNoGroup = 0xFFFF;

bool IsPlayerObject(const OrvelObject* o) { return o != nullptr && o->so_ObjectType() == ObjectKind::Player; }

int32_t CharNoOf(const OrvelObject& player) { return int32_t(player::ObjectOps::Of(player).sp_GetCharNo(player)); }
uint16_t PartyOf(const OrvelObject& o) { return player::ObjectOps::Of(o).so_GetPartyNo(o); }
uint16_t RaidOf(const OrvelObject& o) { return player::ObjectOps::Of(o).so_GetRaidNo(o); }

// A duration of the server row (ms) as ticks from now; unsigned 32-bit as the row holds it.
uint32_t TicksFromNow(const ItemInfoServer* server, size_t column) {
    const uint32_t ms = DataBoxField::U32(server, column);
    // One tick is 100 ms: 30000 ms gives 300 ticks, and a remainder below 100 ms is dropped. The
    // duration must not exceed 429,496,729 ms, or the product wraps in 32 bits.
    return ServerTick::Now() + ms * 10u / 1000u;
}

// The loot type of an item for a party's or raid's setting; quest drops are always 0.
int32_t LootTypeFor(const party::CLooting& looting, const ItemDataBox::ItemEntry* entry, const OrvelDropItem* item) {
    if (item->so_drpitm_IsQuestDrop() == 1) return 0;
    return CLooting_GetItemLootingTypeConVert(looting, entry->info);
}

// Types 0, 1 and 3 let every member pick; type 2 only the looter; others are refused.
bool ByLootType(int32_t type, int32_t looter, const OrvelObject& player, const char* refusal) {
    if (type < 0 || type > 3) {
        g_Assert.ac_AssertFail(refusal, 0);
        return false;
    }
    if (type == 2) return CharNoOf(player) == looter;
    return true;
}

} // namespace

// Picks the group's setting by item grade: grade 3 reads type[3], while grades 2 and 5 share
// type[2]. Grade 4, a missing row and an unknown grade give 0, which ByLootType treats as open to
// every member.
int32_t CLooting_GetItemLootingTypeConVert(const party::CLooting& looting, const ItemInfo* row) {
    if (row == nullptr) {
        g_Assert.ac_AssertFail("CLooting::GetItemLootingTypeConVert Paramater NULL ", 0);
        return 0;
    }
    // Tested ahead of the grade, so such a row gives 0 whatever the group has set.
    if (DataBoxField::U32(row, ItemInfoField::kType) == 3) return 0;
    const uint32_t grade = DataBoxField::U32(row, ItemInfoField::kGrade);
    switch (grade) {
    case 0: return looting.type[0];
    case 1: return looting.type[1];
    case 2:
    case 5: return looting.type[2];
    case 3: return looting.type[3];
    case 4: return 0;
    default:
        g_Assert.ac_AssertFail("CLooting::GetItemLootingTypeConVert undefine GradeType ", int(grade));
        return 0;
    }
}

void OrvelMultiTypeHandle::SetPlayer(const OrvelObject* player) {
    // A null player leaves the handle as it was.
    if (player == nullptr) return;
    SetCharacter(CharNoOf(*player));
}

bool OrvelMultiTypeHandle::IsMember(uint16_t handle) const {
    const OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    // A handle that no longer resolves to an object is no member.
    if (o == nullptr) return false;
    const uint16_t raid = RaidOf(*o), party = PartyOf(*o);
    // With no owner set, an object outside both raid and party is refused.
    if (IsNone() && raid == kNoGroup && party == kNoGroup) return false;
    if (kind == Raid) return raid != kNoGroup && int32_t(raid) == id;
    if (kind == Party) return int32_t(party) == id;
    return true;
}

bool OrvelMultiTypeHandle::IsCanItemPick(OrvelObject* player, const ItemDataBox::ItemEntry* entry,
                                         const OrvelDropItem* item) const {
    if (!IsPlayerObject(player) || entry == nullptr) return false;
    // An ownerless item is open to any player, so this answer comes before the item itself is
    // needed.
    if (IsNone()) return true;
    // LootTypeFor reads the item's quest mark, so the group branches cannot do without it.
    if (item == nullptr) return false;
    const uint16_t raid = RaidOf(*player);
    if (kind == Raid && raid != kNoGroup) {
        if (int32_t(raid) != id) return false;
        const party::CLooting* setting = SocialService::Get().rd_GetLooting(raid);
        const party::CLooting fresh;
        // A raid with no stored setting is judged by a default-built CLooting.
        return ByLootType(LootTypeFor(setting ? *setting : fresh, entry, item), looter, *player,
                          "OrvelMultiTypeHandle::IsCanItemPick Not Find Raid Loot Type");
    }
    if (kind == Party) {
        const uint16_t party = PartyOf(*player);
        const party::PartyRecord& record = SocialService::Get().pm_GetParty(party);
        if (int32_t(party) != id) return false;
        return ByLootType(LootTypeFor(record.looting, entry, item), looter, *player,
                          "OrvelMultiTypeHandle::IsCanItemPick Not Find Party Loot Type");
    }
    // For a character owner, id holds the character number written by SetPlayer.
    return id == CharNoOf(*player);
}

namespace OrvelObjectClass {

void DropItemRecord::Clear() {
    std::memset(regNo, 0xFF, sizeof regNo);
    std::memset(item, 0, sizeof item);
    // These two bytes make the item number 0xFFFF, which sdi_Reveal takes as an empty record.
    item[0] = 0xFF;
    item[1] = 0xFF;
}

Name3 OrvelDropItem::so_LoginMapName() const {
    // The map remembered by Place wins; before a first drop the base class answers.
    return dropMap_.fn_IsEmpty() ? OrvelObject::so_LoginMapName() : dropMap_;
}

// Drops the owner and the item data but leaves the map marking and the deadlines alone.
uint16_t OrvelDropItem::so_itempicked() {
    owner_.SetNone();
    record_.Clear();
    return 0xFFFF;
}

void OrvelDropItem::so_CopyBriefRecord(uint8_t* buffer) {
    BriefRecord::Put16(brief_.bpb_Record(), R::kHandle, so_GetHandle());
    std::memcpy(buffer, brief_.bpb_Record(), R::kSize);
}

void OrvelDropItem::so_SendMyBriefInfo(OrvelPlayer* player) {
    if (player == nullptr)
        return;
    BriefRecord::Put16(brief_.bpb_Record(), R::kHandle, so_GetHandle());
    player->so_GetPacketSink()->pcb_Append(player, brief_.bpb_Packet());
}

// Both deadlines count from the current tick. server must not be null; the callers check it first.
void OrvelDropItem::SetDeadlines(const ItemInfoServer* server) {
    ownerWindowEnd_ = TicksFromNow(server, ItemInfoServerField::kOwnerWindowMs);
    vanishTick_ = TicksFromNow(server, ItemInfoServerField::kGroundLifeMs);
}

void OrvelDropItem::sd_DropTimeReStart() {
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[record_.ItemID()];
    if (entry == nullptr || entry->server == nullptr) {
        g_Assert.ac_AssertFail("OrvelDropItem::sd_DropTimeReStart : No Item Data", 0);
        return;
    }
    SetDeadlines(entry->server);
}

bool OrvelDropItem::so_drpitm_CanLooting(OrvelObject* player) const {
    // A reserved item is refused to everyone, its owner included, until sdi_Reveal.
    if (reserved_) return false;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[record_.ItemID()];
    if (!owner_.IsCanItemPick(player, entry, this)) return false;
    // A quest drop needs a second yes, from the player's scripts, on top of the owner check.
    if (questDrop_ != 1) return true;
    return script::ObjectOps::Of(*player).IsQuestDropItem(*player, record_.ItemID()) == 1;
}

// One brief record serves all receivers, so the bit answers for the last one asked and must be set
// anew for each. The other flag bits are kept.
void OrvelDropItem::so_drpitm_CanLootingBitSet(OrvelObject* receiver) {
    uint8_t& flags = brief_.bpb_Record()[R::kFlags];
    const bool may = so_drpitm_CanLooting(receiver);
    flags = uint8_t(may ? flags | R::kLootBit : flags & ~R::kLootBit);
}

// The two input checks return before any field changes, but a failed marking comes after the
// owner, record, position and deadlines were overwritten.
uint16_t OrvelDropItem::Place(ObjectHandle own, OrvelObject* dropper, const uint8_t* record,
                              const OrvelMultiTypeHandle& owner, uint8_t questDrop) {
    if (dropper == nullptr || record == nullptr || dropper->so_GetFieldMap() == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelDropItem::so_ItemDrop : Dropper have no map", 0);
        return kFailed;
    }
    uint16_t itemID;
    // The item number sits at bytes 8 and 9 of the raw record; copying it avoids an unaligned
    // read.
    std::memcpy(&itemID, record + 8, 2);
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[itemID];
    if (entry == nullptr || entry->server == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelDropItem::so_ItemDrop : No Item Data", 0);
        return kFailed;
    }
    diceAt_ = 0;  // a fresh item holds no dice game, and releases no mark
    dice_.Reset();
    owner_ = owner;
    dropMap_ = dropper->so_GetFieldMap()->fm_Name;
    dropPoint_ = *dropper->so_GetLocation();
    *so_GetLocation() = dropPoint_;
    std::memcpy(&record_, record, sizeof record_);
    SetDeadlines(entry->server);
    if (so_MapMarking(0) != 0) return kFailed;

    uint32_t a, b;
    dropper->so_GetDimension(&a, &b);
    so_SetDimension(a, b);
    so_GetFieldState()->layer = dropper->so_GetFieldState()->layer;
    questDrop_ = questDrop;
    // Marking may settle the item on another point than the dropper's, so the final position is
    // read back, and the brief below uses it too.
    dropPoint_ = *so_GetLocation();

    uint8_t* brief = brief_.bpb_Record();
    BriefRecord::Put16(brief, R::kHandle, own);
    BriefRecord::Put16(brief, R::kItemID, itemID);
    BriefRecord::Put32(brief, R::kX, uint32_t(so_GetLocationX()));
    BriefRecord::Put32(brief, R::kY, uint32_t(so_GetLocationY()));
    BriefRecord::Put16(brief, R::kDropper, dropper->so_GetHandle());
    // Starts without the loot bit, which so_drpitm_CanLootingBitSet sets for a given receiver.
    brief[R::kFlags] = 0;
    return kPlaced;
}

// Walks the range around the item's location, so it must follow a successful marking.
void OrvelDropItem::Show() {
    so_AllOfRange_Class0(g_ScanSerial.sc_Next(), so_GetLocation(), 0, nullptr, &OrvelObject::so_drpitm_BriefInfo,
                         false, kNoObject);
}

uint16_t OrvelDropItem::sdi_Drop(ObjectHandle own, OrvelObject* dropper, const uint8_t* record,
                                 const OrvelMultiTypeHandle& owner, uint8_t questDrop) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelDropItem::so_ItemDrop");
    // Cleared before Place, because a flag left from an earlier reservation would have the item
    // marked as hidden.
    reserved_ = false;
    const uint16_t result = Place(own, dropper, record, owner, questDrop);
    if (result == kPlaced) Show();
    return result;
}

uint16_t OrvelDropItem::sdi_Reserve(ObjectHandle own, OrvelObject* dropper, const uint8_t* record,
                                    const OrvelMultiTypeHandle& owner) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelDropItem::sdi_Reserve");
    // Hidden from the placing on: the map's lists keep the sight class they
    // are given when the item is put on them.
    reserved_ = true;
    const uint16_t result = Place(own, dropper, record, owner, 0);
    if (result != kPlaced) {
        // Undone on failure, so sdi_Reveal cannot act on an item that was not placed.
        reserved_ = false;
        return result;
    }
    // Place has just set ordinary deadlines, so this must come after it; the highest tick value
    // holds until sdi_Reveal restarts both.
    ownerWindowEnd_ = vanishTick_ = 0xFFFFFFFFu;
    return kPlaced;
}

bool OrvelDropItem::sdi_Reveal() {
    FUNCTION_TRACE("OrvelObjectClass::OrvelDropItem::sdi_Reveal");
    // Refuses an item that was not reserved, or whose record so_itempicked has emptied.
    if (!reserved_ || record_.ItemID() == 0xFFFF) return false;
    // Cleared before the new marking, which fixes the sight class in the map's lists.
    reserved_ = false;
    sd_DropTimeReStart();
    // Put on the lists again at the very point it holds, now with the
    // sight class of a shown item; the point was taken, so no search.
    FieldMap* map = ZoneFields().fc_FindFieldMap(so_LoginMapName());
    so_Unmark(0, false, 0);
    // On failure reserved_ stays cleared, so a second call returns false at the first check.
    if (map == nullptr || map->fm_Marking(this, 25, 0, 1) != 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelDropItem::sdi_Reveal : Fail mark", record_.ItemID());
        return false;
    }
    Show();
    return true;
}

} // namespace OrvelObjectClass
