#pragma once
// What monsters drop. "ItemDropTable.txt" (table "ItemGroup") gives each
// monster up to 100 drop lists, one per boss value, of 45 entries naming a
// drop group with a chance per million; "ItemDropGroup.txt" fills the drop
// groups with items. A death rolls each entry of the list of the monster's
// boss value: a per-mille roll by the killer's level above the monster, then
// a per-million roll against the entry's rate scaled by the drop rates.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/DataBoxLoad.h"

class OrvelScript;
struct OrvelMultiTypeHandle;
struct ItemRecord;
namespace OrvelObjectClass {
class OrvelObject;
}

namespace ItemDropFromMob {

using Object = OrvelObjectClass::OrvelObject;

// Layout of an "ItemGroup" row (one drop list) and of its 29-byte entries.
namespace ListRow {
constexpr int kSize = 1564;
constexpr int kFilter = 0, kFilterWidth = 33;
constexpr int kMobName = 33, kMobNameWidth = 33;
constexpr int kSum16a = 66, kSum16b = 68, kAbstateNum = 70, kSum32a = 71, kSum32b = 75, kSum32c = 79;
constexpr int kEntries = 155, kEntryCount = 45, kEntrySize = 29;
constexpr int kChecksum = 1560;
// Within an entry.
constexpr int kGroup = 0, kGroupWidth = 20, kRate = 20, kUpgradeLow = 24, kUpgradeHigh = 25, kKind = 26,
              kRemaining = 27;
} // namespace ListRow

// Layout of an "ItemDropGroup" row.
namespace GroupRow {
constexpr int kSize = 100;
constexpr int kGroup = 0, kGroupWidth = 20, kItem = 20, kItemWidth = 40, kLotLow = 60, kLotHigh = 62;
constexpr int kSumFrom = 60, kSumWords = 18, kChecksum = 96;
} // namespace GroupRow

// The four rates of one death (per mille, signed).
struct DropRates {
    int32_t bonus = 0;        // the killer's item-drop rate - 1000
    int32_t firstChance = 0;  // level term + bonus
    int32_t placeRate = 0;    // the map's rate (+200 by the connection place)
    int32_t stateBonus = 0;   // the killer's drop-rate states
};

// The draws of the two rolls and of the new item's kind (n: 1000 or
// 1,000,000); tests replace it.
extern uint32_t (*g_DropDraw)(uint32_t n);
// The default: the WELL generator.
uint32_t WellDropDraw(uint32_t n);

using GroupName = std::array<char, 20>;
GroupName MakeGroupName(const char* text, size_t width);

class DropItemListInGroup {
public:
    static constexpr int kMaxItems = 100;
    struct Item {
        uint16_t id = 0xFFFF;
        uint8_t row[GroupRow::kSize] = {};
    };
    explicit DropItemListInGroup(const GroupName& name) : name_(name) {}

    // The item of an index name, or every item of the item group of that
    // name; a group past 100 items answers the exit name (logged).
    DataBoxStop dilig_AppendItem(const char* name, const uint8_t* row);
    void dilig_Drop(Object& killer, Object& monster, const OrvelMultiTypeHandle& owner, int lotMultiplier,
                    uint8_t lowest, uint8_t highest) const;
    // The item record dilig_Drop would put down for item i (false: nothing drops).
    bool dilig_MakeItem(size_t i, Object& monster, int lotMultiplier, uint8_t lowest, uint8_t highest,
                        ItemRecord* out) const;
    const std::vector<Item>& dilig_Items() const { return items_; }
    const GroupName& dilig_Name() const { return name_; }

private:
    DataBoxStop Append(uint16_t id, const uint8_t* row);
    GroupName name_;
    std::vector<Item> items_;
};

class DropIndexCluster;

class DropItemListForSpecies {
public:
    static constexpr uint32_t kLists = 100;
    DataBoxStop dilfs_Store(uint32_t abstateNum, const uint8_t* row);
    void dilfs_ItemDrop(const DropIndexCluster& cluster, const GroupName& group, Object& killer, Object& monster,
                        const OrvelMultiTypeHandle& owner, int lotMultiplier);
    void dilfs_Drop(const DropIndexCluster& cluster, uint8_t* list, const GroupName& group, Object& killer,
                    Object& monster, const OrvelMultiTypeHandle& owner, const DropRates& rates, int lotMultiplier);
    void dilfs_DropByRate(const DropIndexCluster& cluster, int entry, uint8_t* list, Object& killer, Object& monster,
                          const DropRates& rates, const OrvelMultiTypeHandle& owner, int lotMultiplier);
    uint8_t* dilfs_List(uint32_t abstateNum) const {
        return abstateNum < kLists ? lists_[abstateNum].get() : nullptr;
    }

private:
    std::unique_ptr<uint8_t[]> lists_[kLists];
};

class DropIndexCluster {
public:
    // Start-up: stops the server on any error.
    void dic_Load(const char* worldName);
    // The same steps answering the exit name (null when loaded).
    DataBoxStop dic_TryLoad(const char* worldName);
    // Loading from documents already read (tests).
    DataBoxStop dic_LoadDocuments(OrvelScript& table, OrvelScript& groups);

    void dic_ItemDrop(Object* killer, uint16_t mobId, Object& monster, const OrvelMultiTypeHandle& owner,
                      int lotMultiplier);

    // The drop rates a killer brings to a monster's death.
    static DropRates dic_Rates(Object& killer, Object& monster);
    // t = rate x (bonus + place + state) / 1000, without overflow.
    static int64_t dic_Threshold(uint32_t rate, const DropRates& rates);

    const DropItemListInGroup* dic_FindGroup(const GroupName& name) const;
    DropItemListForSpecies* dic_Species(uint16_t mobId) {
        return mobId < species_.size() ? &species_[mobId] : nullptr;
    }
    size_t dic_GroupCount() const { return groups_.size(); }
    void dic_Clear();

private:
    // Names ordered as five signed 32-bit little-endian words.
    struct NameOrder {
        bool operator()(const GroupName& a, const GroupName& b) const;
    };
    DataBoxStop LoadLists(OrvelScript& table);
    DataBoxStop LoadGroups(OrvelScript& groups);

    std::vector<DropItemListForSpecies> species_;
    std::map<GroupName, DropItemListInGroup, NameOrder> groups_;
};

extern DropIndexCluster g_DropIndexCluster;

} // namespace ItemDropFromMob
