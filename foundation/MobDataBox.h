#pragma once
// The monster tables: eleven binary tables whose rows belong together by
// monster id, checked against each other at start and indexed by monster id
// and by index name. Monster AI, spawning, combat, quests and logs read the
// entries; they are read-only once loaded.
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "foundation/BTree.h"
#include "foundation/DataBoxLoad.h"
#include "foundation/DataBoxRows.h"
#include "foundation/DataReader.h"

class MobResistTable;

class MobDataBox {
public:
    static constexpr uint16_t kNoMob = 0xFFFF;
    static constexpr uint16_t kNoSkill = 0xFFFF;
    // The number of abnormal states: the index of none (the dictionary
    // checks that its count is the same).
    static constexpr uint32_t kNoAbState = 792;
    static constexpr uint32_t kUnknownType = 33;

    struct WeaponSlot {
        const MobWeapon* weapon = nullptr;
        uint16_t skillIndex = kNoSkill;
        uint32_t abStateIndex = kNoAbState;
    };

    struct MobEntry {
        const MobInfo* info = nullptr;
        const MobInfoServer* server = nullptr;
        std::unique_ptr<WeaponSlot[]> weapons;
        uint32_t weaponCount = 0;
        const MobSpecies* species = nullptr;
        uint16_t resistance = 0xFFFF;  // MobResistTable index
        const QuestSpecies* questSpecies = nullptr;
        const MobKillAnnounce* killAnnounce = nullptr;
        const MobKillLog* killLog = nullptr;
        uint32_t lifeTime = 0;
        uint8_t flags = 0;  // bits 0 and 1 are set at run time by their users
        const MobRegenAni* regenAni = nullptr;
        int32_t groupState = -1;
    };

    // A group's row with the index its state name resolved to at load.
    struct GroupStateRow {
        const GroupAbState* row = nullptr;
        uint32_t abStateIndex = kNoAbState;
    };
    using GroupStateMap = std::multimap<int32_t, GroupStateRow>;
    using GroupStateRange = std::pair<GroupStateMap::const_iterator, GroupStateMap::const_iterator>;

    static constexpr const char* kRoot = "../9Data/Orvel/";

    MobDataBox() = default;
    MobDataBox(const MobDataBox&) = delete;
    MobDataBox& operator=(const MobDataBox&) = delete;

    // Start-up forms: any failure stops the server with the box's texts.
    bool mdb_Load();
    bool mdb_SkillStore(const BTree& skillNames, const BTree& abStateNames);

    // The same steps answering the stop text (null when loaded). The
    // resistance names are looked up in resists.
    DataBoxStop mdb_TryLoad(const char* root = kRoot);
    DataBoxStop mdb_TryLoad(const char* root, const MobResistTable& resists);
    DataBoxStop mdb_TrySkillStore(const BTree& skillNames, const BTree& abStateNames);

    // The entry of a monster id; null for an id without a MobInfo row.
    const MobEntry* operator[](uint32_t id) const;
    // The monster id of an index name; kNoMob when unknown.
    uint16_t mdb_IndexFromName(const char* name) const;
    // Size of arrays indexed by monster id.
    uint32_t mdb_GetIDCount() const { return maxID_ + 1; }
    uint32_t mdb_GetRowCount() const { return rowCount_; }

    // Walk of every monster in MobInfo order.
    bool mdb_FirstIndex(uint32_t& cursor) const {
        cursor = 0;
        return cursor < rowCount_;
    }
    bool mdb_NextIndex(uint32_t& cursor) const { return ++cursor < rowCount_; }
    uint16_t mdb_IndexToMobID(uint32_t cursor) const;

    // Whether an attacker of an identity (0 to 3) may attack monsters of the id.
    bool mdb_CanIKill(uint16_t id, uint32_t identity) const;
    // The MobInfo type column; kUnknownType for an unknown id or kNoMob.
    uint32_t mdb_GetType(uint16_t id) const;
    // The first species position (0 to 3) at which both MobSpecies rows hold
    // the same name; -1 when none.
    int32_t mdb_SameSpeciesIndex(uint16_t a, uint16_t b) const;
    // QuestSpecies comparison at one position: 0xFF00 when an id is kNoMob,
    // 0xFF01 when a == b, else 1 for the same name and 0 otherwise. Callers
    // test the low byte.
    uint32_t mdb_IsSameSpecies(uint16_t a, uint16_t b, uint32_t position) const;

    // The rows of a group as an ordered multimap range (first node at or above
    // the group, first node above it).
    GroupStateRange mdb_GroupStateRange(int32_t group) const;
    const GroupStateMap& mdb_GroupStates() const { return groups_; }

    // Run-time flags of an entry (bits 0 and 1).
    void mdb_SetFlags(uint16_t id, uint8_t flags);

private:
    MobEntry* Entry(uint32_t id) const;
    void Clear();
    DataBoxStop ReadTables(const char* root);
    DataBoxStop CheckCounts();
    DataBoxStop BuildEntries();
    DataBoxStop StoreWeapons(const BTree& skillNames, const BTree& abStateNames);
    DataBoxStop StoreGroups(const BTree& abStateNames);
    DataBoxStop StoreRegenAnimations();

    BinaryDataBox<MobInfo> mobInfo_;
    BinaryDataBox<MobInfoServer> mobInfoServer_;
    BinaryDataBox<MobWeapon> mobWeapon_;
    BinaryDataBox<MobSpecies> mobSpecies_;
    BinaryDataBox<QuestSpecies> questSpecies_;
    BinaryDataBox<MobKillAnnounce> killAnnounce_;
    BinaryDataBox<MobKillLog> killLog_;
    BinaryDataBox<MobLifeTime> lifeTime_;
    BinaryDataBox<MobKillAble> killAble_;
    BinaryDataBox<MobRegenAni> regenAni_;
    BinaryDataBox<GroupAbState> groupAbState_;

    std::unique_ptr<MobEntry[]> entries_;
    uint32_t rowCount_ = 0;
    uint32_t maxID_ = 0;
    BTree names_;
    GroupStateMap groups_;
};

extern MobDataBox g_MobDataBox;
