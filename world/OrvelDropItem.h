#pragma once
// An item lying on the ground: one item record, where it lies, who may take
// it (the loot owner) and two deadlines, the end of the owner's window and
// the end of its life. Its location is inside its ground-item brief record
// (7/10); its facing is the shared default.
#include <cstdint>

#include "foundation/ItemDataBox.h"
#include "foundation/Names.h"
#include "world/BriefRecords.h"
#include "world/OrvelObject.h"

namespace OrvelObjectClass {
class OrvelDropItem;
}

// The loot owner: one player, a party (with its designated looter), a raid
// (the same) or nobody. Whether it names nobody is told by the id alone.
struct OrvelMultiTypeHandle {
    enum Kind : int32_t { Player = 0, Party = 1, Raid = 2, None = 3 };
    int32_t kind = None;
    int32_t id = -1;      // character, party or raid number; -1 nobody
    int32_t looter = -1;  // parties and raids: the designated looter's character number

    void SetNone() { kind = None, id = -1, looter = -1; }
    bool IsNone() const { return id == -1; }
    bool IsIndividual() const { return kind == Player; }
    // A null player leaves the handle as it is.
    void SetPlayer(const OrvelObjectClass::OrvelObject* player);
    void SetCharacter(int32_t charNo) { kind = Player, id = charNo, looter = -1; }
    void SetParty(int32_t party, int32_t looterCharNo) { kind = Party, id = party, looter = looterCharNo; }
    void SetRaid(int32_t raid, int32_t looterCharNo) { kind = Raid, id = raid, looter = looterCharNo; }
    int32_t GetLooter() const { return kind == Party || kind == Raid ? looter : -1; }

    // Whether the object of a handle still counts for the loot dice.
    bool IsMember(uint16_t handle) const;
    // Whether a player may pick an item of this owner.
    bool IsCanItemPick(OrvelObjectClass::OrvelObject* player, const ItemDataBox::ItemEntry* entry,
                       const OrvelObjectClass::OrvelDropItem* item) const;
};

// The loot type (0-3) a party's or raid's setting gives an item by its grade.
namespace party {
struct CLooting;
}
int32_t CLooting_GetItemLootingTypeConVert(const party::CLooting& looting, const ItemInfo* row);

namespace OrvelObjectClass {

using ItemBriefPacket = BriefPacketBuffer<BriefRecord::Item::kSize, BriefRecord::Item::kX>;

// The loot dice an item carries while its party or raid rolls for it: the
// timer, the participants' {handle, roll} (the list ends at the first
// handle 0xFFFF) and the group whose dice mark it set.
struct LootDiceState {
    static constexpr int kEntries = 20;
    static constexpr uint16_t kFree = 0xFFFF;
    enum Mark : uint8_t { NoMark = 0, PartyMark = 1, RaidMark = 2 };
    struct Entry {
        uint16_t handle = kFree;
        uint16_t roll = 0;  // 0 undecided, 1-100 rolled, 0xFFFE passed
    };
    bool active = false;
    uint32_t periodTicks = 0;
    uint8_t mark = NoMark;
    uint16_t markNo = 0xFFFF;
    Entry entries[kEntries];

    void Reset() { *this = LootDiceState{}; }
};

// The 111-byte item record: registration number, then the item id and its
// attribute bytes (item id 0xFFFF: the item is gone).
struct DropItemRecord {
    static constexpr int kRecordSize = 111;
    static constexpr int kItemDataSize = 103;
    uint8_t regNo[8] = {};
    uint8_t item[kItemDataSize] = {};

    uint16_t ItemID() const { return uint16_t(item[0] | item[1] << 8); }
    // Registration number all ones, the rest zero, item id 0xFFFF.
    void Clear();
};
static_assert(sizeof(DropItemRecord) == DropItemRecord::kRecordSize);

class OrvelDropItem : public OrvelObject {
public:
    static constexpr uint16_t kPlaced = 769;
    static constexpr uint16_t kFailed = 773;

    OrvelDropItem() { SetLocationRecord(brief_.bpb_MakeLocation<LocationRecord>()); }

    uint8_t so_ObjectType() const override { return ObjectKind::DropItem; }
    // A reserved item is on the map but shown to nobody.
    uint8_t so_BriefSightClass() const override { return reserved_ ? 0 : 2; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::DropItem, index); }
    uint8_t so_CollisionClass() const override { return 2; }
    LocationRecord* so_LoginLocation() override { return so_GetLocation(); }
    // The map the item lies on (its drop location), else the one it is on.
    Name3 so_LoginMapName() const override;
    void so_ResetToMapCenter(int code) override {
        (void)code;
        MoveToMapCenter();
    }
    // The 111-byte record (DropItemRecord).
    void* so_itemview() override { return &record_; }
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;
    // The loot dice: when the game is due (0: none), and its two ends.
    void sdi_SetDiceTick(uint32_t tick) { diceAt_ = tick; }
    uint32_t sdi_DiceTick() const { return diceAt_; }
    LootDiceState& sdi_Dice() { return dice_; }
    const LootDiceState& sdi_Dice() const { return dice_; }
    // Shown again to every player in sight (each with his own may-loot bit).
    void sdi_ShowAgain() { Show(); }
    void sdi_DiceClear();
    void sdi_DiceResult();
    // An item freed while its dice holds its group's mark lets the group go.
    void so_UnlinkFromLists() override {
        if (dice_.mark != LootDiceState::NoMark) sdi_DiceClear();
        OrvelObject::so_UnlinkFromLists();
    }
    uint16_t so_itempicked() override;
    // Leaves the map at its next routine: the item is gone. A reserved item
    // waits for its drop's answer and stays.
    void so_RetrateFromMap() override {
        if (!reserved_) so_itempicked();
    }
    void so_CopyBriefRecord(uint8_t* buffer) override;
    void so_SendMyBriefInfo(OrvelPlayer* player) override;

    // Puts the item record on the ground beside the dropper: 769 placed,
    // 773 not (no map, no item data, no free cell; nothing shown). The
    // record is the 111-byte item record.
    uint16_t sdi_Drop(ObjectHandle own, OrvelObject* dropper, const uint8_t* record,
                      const OrvelMultiTypeHandle& owner, uint8_t questDrop);
    // A drop waiting for the database: the record takes its place on the map
    // now (769) but is shown to nobody, may not be looted and does not age;
    // 773 as sdi_Drop. sdi_Reveal then shows it where it was reserved (its
    // deadlines from now), so a confirmed drop always lands.
    uint16_t sdi_Reserve(ObjectHandle own, OrvelObject* dropper, const uint8_t* record,
                         const OrvelMultiTypeHandle& owner);
    bool sdi_IsReserved() const { return reserved_; }
    bool sdi_Reveal();
    // Both deadlines again from now, from the item's server row.
    void sd_DropTimeReStart();
    bool so_drpitm_CanLooting(OrvelObject* player) const;
    // Sets or clears the may-loot bit of the brief record for one receiver.
    void so_drpitm_CanLootingBitSet(OrvelObject* receiver);
    bool so_drpitm_IsIndividualType() const { return owner_.IsIndividual(); }
    void so_drpitm_SetQuestDrop(uint8_t flag) { questDrop_ = flag; }
    uint8_t so_drpitm_IsQuestDrop() const { return questDrop_; }

    DropItemRecord& sdi_Record() { return record_; }
    const DropItemRecord& sdi_Record() const { return record_; }
    uint8_t* sdi_BriefRecord() { return brief_.bpb_Record(); }
    const OrvelMultiTypeHandle& sdi_Owner() const { return owner_; }
    void sdi_SetOwner(const OrvelMultiTypeHandle& owner) { owner_ = owner; }
    // The owner's number: a character, party or raid; -1 for nobody.
    int32_t sdi_GetOwner() const { return owner_.id; }
    int32_t sdi_GetParty() const { return owner_.kind == OrvelMultiTypeHandle::Party ? owner_.id : -1; }
    // One player (party -1) or a party with no looter.
    void sdi_SetOwner(int32_t character, int32_t party) {
        if (party != -1)
            owner_.SetParty(party, -1);
        else if (character != -1)
            owner_.SetCharacter(character);
        else
            owner_.SetNone();
    }
    uint32_t sdi_OwnerOnlyUntil() const { return ownerWindowEnd_; }
    uint32_t sdi_LifeUntil() const { return vanishTick_; }
    void sdi_SetTimes(uint32_t ownerOnlyUntil, uint32_t lifeUntil) {
        ownerWindowEnd_ = ownerOnlyUntil, vanishTick_ = lifeUntil;
    }
    const Name3& sdi_DropMap() const { return dropMap_; }

private:
    // Steps shared by sdi_Drop and sdi_Reserve: the record on the map.
    uint16_t Place(ObjectHandle own, OrvelObject* dropper, const uint8_t* record, const OrvelMultiTypeHandle& owner,
                   uint8_t questDrop);
    void Show();
    // Owner-window end and vanish tick from the item's server row.
    void SetDeadlines(const ItemInfoServer* server);

    ItemBriefPacket brief_{7, 10};
    DropItemRecord record_;
    OrvelMultiTypeHandle owner_;
    uint32_t ownerWindowEnd_ = 0;
    uint32_t vanishTick_ = 0;
    Name3 dropMap_;
    LocationRecord dropPoint_;
    uint8_t questDrop_ = 0;
    uint32_t diceAt_ = 0;
    bool reserved_ = false;
    LootDiceState dice_;
};

} // namespace OrvelObjectClass
