/*
 * Joins the monster tables into one entry per monster id, held in an array indexed by that id.
 * Loading has two phases. mdb_TryLoad reads the tables, checks that the four main ones match row
 * for row, and fills the entries and the name trie; mdb_TrySkillStore then adds weapons, group
 * states and regen animations, using the skill and state names its caller supplies. Entries point
 * into rows owned by the table readers, so they hold only until the next load.
 */
#include "foundation/MobDataBox.h"

#include <cstdio>
#include <new>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobResistTable.h"

MobDataBox g_MobDataBox;

namespace {

using namespace DataBoxField;

constexpr const char* kMobLoad = "MobDataBox::mdb_Load";
constexpr const char* kSkillStore = "MobDataBox::mdb_SkillStore";

// The root and the table's file name are joined as they are, with no separator added.
template <class T>
bool ReadMobTable(BinaryDataBox<T>& box, const char* root) {
    std::string path = std::string(root) + T::kFile;
    return box.bdb_TryReadData(path.c_str());
}

uint16_t MobInfoID(const MobInfo* r) { return U16(r, MobInfoField::kID); }
// This id is 32 bits wide while the other three are 16, so comparisons are made in 32 bits and a
// large server id cannot match by losing its high half.
uint32_t MobServerID(const MobInfoServer* r) { return U32(r, MobInfoServerField::kID); }
uint16_t SpeciesID(const MobSpecies* r) { return U16(r, MobSpeciesField::kID); }
uint16_t QuestSpeciesID(const QuestSpecies* r) { return U16(r, QuestSpeciesField::kID); }

} // namespace

bool MobDataBox::mdb_Load() {
    FUNCTION_TRACE("MobDataBox::mdb_Load");
    return DataBoxStopOnFailure(mdb_TryLoad(kRoot, g_MobResistTable));
}

bool MobDataBox::mdb_SkillStore(const BTree& skillNames, const BTree& abStateNames) {
    FUNCTION_TRACE("MobDataBox::mdb_SkillStore");
    return DataBoxStopOnFailure(mdb_TrySkillStore(skillNames, abStateNames));
}

DataBoxStop MobDataBox::mdb_TryLoad(const char* root) { return mdb_TryLoad(root, g_MobResistTable); }

// Checks the range only. An id that falls in a gap still gets an entry, one with null rows, so
// callers that need a real monster must test a row pointer as well.
MobDataBox::MobEntry* MobDataBox::Entry(uint32_t id) const {
    if (!entries_ || id > maxID_) return nullptr;
    return &entries_[id];
}

// Drops what is derived from the tables, not the tables themselves. The entries and groups hold
// row pointers, so this must come before the tables are read again.
void MobDataBox::Clear() {
    entries_.reset();
    rowCount_ = 0;
    maxID_ = 0;
    names_.bt_Init();
    groups_.clear();
}

DataBoxStop MobDataBox::ReadTables(const char* root) {
    // A table that does not load answers the reader's own stop, after its lines.
    constexpr const char* kReadFail = "BinaryDataBox<T>::bdb_ReadData";
    // Reading stops at the first table that fails; those after it are not tried.
    if (!ReadMobTable(mobInfo_, root) || !ReadMobTable(mobSpecies_, root) || !ReadMobTable(mobWeapon_, root) ||
        !ReadMobTable(mobInfoServer_, root) || !ReadMobTable(questSpecies_, root) || !ReadMobTable(killAnnounce_, root) ||
        !ReadMobTable(killLog_, root) || !ReadMobTable(lifeTime_, root) || !ReadMobTable(killAble_, root) ||
        !ReadMobTable(regenAni_, root) || !ReadMobTable(groupAbState_, root))
        return kReadFail;
    return nullptr;
}

// The four main tables must have equal row counts, because BuildEntries reads them with one shared
// row index. A mismatch always fails; the loop after it only helps to find the row where the
// tables part.
DataBoxStop MobDataBox::CheckCounts() {
    uint32_t infoCount = mobInfo_.dr_GetRecordCount();
    uint32_t serverCount = mobInfoServer_.dr_GetRecordCount();
    uint32_t speciesCount = mobSpecies_.dr_GetRecordCount();
    if (serverCount == infoCount && speciesCount == infoCount && questSpecies_.dr_GetRecordCount() == infoCount)
        return nullptr;
    g_Assert.ac_AssertFail("MobDataBox::mdb_Load : Mob number mismatch", 0);
    uint32_t common = infoCount < serverCount ? infoCount : serverCount;
    if (speciesCount < common) common = speciesCount;
    // Only the first differing row is logged. With info ids 1, 2, 3, server ids 1, 3 and species
    // ids 1, 2, 3, two rows are compared and the second logs 2/3/2.
    for (uint32_t i = 0; i < common; ++i) {
        uint32_t a = MobInfoID(mobInfo_.bdb_GetRow(i));
        uint32_t b = MobServerID(mobInfoServer_.bdb_GetRow(i));
        uint32_t c = SpeciesID(mobSpecies_.bdb_GetRow(i));
        if (a != b || a != c) {
            // Three ints of at most 11 characters, two slashes and the closing zero need 36 bytes.
            char ids[48];
            snprintf(ids, sizeof ids, "%d/%d/%d", int(a), int(b), int(c));
            g_Assert.ac_AssertFail("Conflict ", ids);
            break;
        }
    }
    return kMobLoad;
}

DataBoxStop MobDataBox::BuildEntries() {
    // A first pass finds the highest id, since the array is indexed by id and rows need not be
    // sorted.
    for (uint32_t i = 0; i < rowCount_; ++i) {
        uint16_t id = MobInfoID(mobInfo_.bdb_GetRow(i));
        if (id > maxID_) maxID_ = id;
    }
    // Ids 1, 2 and 9 give ten entries. An empty table still gives one, for id 0, with no rows in
    // it.
    entries_.reset(new (std::nothrow) MobEntry[maxID_ + 1]);
    if (!entries_) {
        g_Assert.ac_AssertFail("Memory leak for index in MobInfo.dat", int(maxID_ + 1));
        maxID_ = 0;
        return kMobLoad;
    }

    uint32_t announceCount = killAnnounce_.dr_GetRecordCount();
    uint32_t killLogCount = killLog_.dr_GetRecordCount();
    for (uint32_t i = 0; i < rowCount_; ++i) {
        const MobInfo* info = mobInfo_.bdb_GetRow(i);
        const MobInfoServer* server = mobInfoServer_.bdb_GetRow(i);
        const MobSpecies* species = mobSpecies_.bdb_GetRow(i);
        const QuestSpecies* quest = questSpecies_.bdb_GetRow(i);
        uint32_t id = MobInfoID(info);
        // Equal counts do not prove equal order, so row i must carry the same id in all four
        // tables.
        if (MobServerID(server) != id || SpeciesID(species) != id || QuestSpeciesID(quest) != id) {
            g_Assert.ac_AssertFail("MobDataBox::mdb_Load : DataOrder mismatch", int(id));
            return kMobLoad;
        }
        MobEntry& entry = entries_[id];
        // A new entry has null rows, so a filled one means that an earlier row had this id.
        if (entry.info || entry.server || entry.species || entry.questSpecies) {
            g_Assert.ac_AssertFail("Data duplicate in MobInfo.orv", int(id));
            return kMobLoad;
        }
        entry.info = info;
        entry.server = server;
        entry.species = species;
        entry.questSpecies = quest;
        // The first announce row with this id wins, and a monster without one keeps null. The kill
        // log search below works the same way.
        for (uint32_t k = 0; k < announceCount; ++k) {
            const MobKillAnnounce* row = killAnnounce_.bdb_GetRow(k);
            if (U32(row, MobKillAnnounceField::kID) == id) {
                entry.killAnnounce = row;
                break;
            }
        }
        for (uint32_t k = 0; k < killLogCount; ++k) {
            const MobKillLog* row = killLog_.bdb_GetRow(k);
            if (U32(row, MobKillLogField::kID) == id) {
                entry.killLog = row;
                break;
            }
        }
        // The name comes from the server row. The trie gives the monster id, which the life time,
        // weapon and regen steps use to find their entries.
        Name name(server, MobInfoServerField::kIndexName, MobInfoServerField::kIndexNameWidth);
        if (!DataBoxTrieInsert(names_, name, int32_t(id))) {
            g_Assert.ac_AssertFail("MobDataBox::mdb_Load : memory leak for BTree", int(id));
            return kMobLoad;
        }
    }
    return nullptr;
}

// The order matters: counts are checked before rows are paired, and the entries and name trie must
// exist before resistances and life times are attached. A failure after the row count is set
// clears the entries, names and groups, so lookups find nothing.
DataBoxStop MobDataBox::mdb_TryLoad(const char* root, const MobResistTable& resists) {
    FUNCTION_TRACE("MobDataBox::mdb_TryLoad");
    Clear();
    if (DataBoxStop stop = ReadTables(root)) return stop;
    if (DataBoxStop stop = CheckCounts()) return stop;
    // Set only once the counts agree, as BuildEntries and mdb_IndexToMobID use it as their row
    // limit.
    rowCount_ = mobInfo_.dr_GetRecordCount();
    if (DataBoxStop stop = BuildEntries()) {
        Clear();
        return stop;
    }

    for (uint32_t i = 0; i < rowCount_; ++i) {
        const MobInfoServer* server = mobInfoServer_.bdb_GetRow(i);
        // A monster without a resistance name is valid and keeps the entry's initial value; a name
        // that is given but unknown fails the load.
        if (IsNone(server, MobInfoServerField::kResistName)) continue;
        Name name(server, MobInfoServerField::kResistName, MobInfoServerField::kResistNameWidth);
        uint16_t index = resists.mrt_Find(name);
        if (index == MobResistTable::kNone) {
            DataBoxStop stop = MobResistTable::mrt_ReportUnknown(name);
            Clear();
            return stop;
        }
        if (MobEntry* entry = Entry(MobServerID(server))) entry->resistance = index;
    }

    uint32_t lifeCount = lifeTime_.dr_GetRecordCount();
    for (uint32_t i = 0; i < lifeCount; ++i) {
        const MobLifeTime* row = lifeTime_.bdb_GetRow(i);
        Name name(row, MobLifeTimeField::kMobName, MobLifeTimeField::kMobNameWidth);
        // A life time row whose monster is unknown is skipped without a stop. If a monster has
        // several rows, the last one counts.
        if (MobEntry* entry = Entry(mdb_IndexFromName(name))) entry->lifeTime = U16(row, MobLifeTimeField::kLifeTime);
    }
    return nullptr;
}

// Works in two passes, so that each monster gets one array of exact size: count the rows,
// allocate, then fill. Rows of one monster need not be adjacent. For rows A, B, A the counts are 2
// and 1, and A's slots keep table order.
DataBoxStop MobDataBox::StoreWeapons(const BTree& skillNames, const BTree& abStateNames) {
    uint32_t count = mobWeapon_.dr_GetRecordCount();
    for (uint32_t id = 0; entries_ && id <= maxID_; ++id) entries_[id].weaponCount = 0;

    // The weapon's monster name and id must agree: answers the entry or null.
    auto entryOf = [&](const MobWeapon* row) -> MobEntry* {
        uint32_t id = U32(row, MobWeaponField::kID);
        int32_t named = names_.bt_Find(Name(row, MobWeaponField::kMobName, MobWeaponField::kMobNameWidth));
        MobEntry* entry = named < 0 ? nullptr : Entry(uint32_t(named));
        // An unknown name gives no entry, and a known one must still lead to the id written in the
        // row.
        if (!entry || uint32_t(named) != id) {
            g_Assert.ac_AssertFail("MobDataBox::mdb_Load : Error in Monster Weapon", int(id));
            return nullptr;
        }
        return entry;
    };

    for (uint32_t i = 0; i < count; ++i) {
        MobEntry* entry = entryOf(mobWeapon_.bdb_GetRow(i));
        if (!entry) return kSkillStore;
        ++entry->weaponCount;
    }
    for (uint32_t id = 0; entries_ && id <= maxID_; ++id) {
        MobEntry& entry = entries_[id];
        entry.weapons.reset();
        if (entry.weaponCount > 0) {
            entry.weapons.reset(new (std::nothrow) WeaponSlot[entry.weaponCount]);
            if (!entry.weapons) {
                g_Assert.ac_AssertFail("MobDataBox::mdb_SkillStore : Memory leak for weapon", int(id));
                return kSkillStore;
            }
        }
        // The count starts again from zero to serve as the next free slot in the filling pass,
        // which brings it back to the full number.
        entry.weaponCount = 0;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const MobWeapon* row = mobWeapon_.bdb_GetRow(i);
        MobEntry* entry = entryOf(row);
        if (!entry) return kSkillStore;
        WeaponSlot& slot = entry->weapons[entry->weaponCount++];
        slot.weapon = row;

        // An unknown skill name is logged but does not stop the load; the slot then keeps
        // kNoSkill. Indexes from kNoSkill up are refused too, so a real skill cannot be taken for
        // that mark.
        slot.skillIndex = kNoSkill;
        if (!IsNone(row, MobWeaponField::kSkillName)) {
            Name skill(row, MobWeaponField::kSkillName, MobWeaponField::kSkillNameWidth);
            int32_t index = skillNames.bt_Find(skill);
            if (index < 0 || index >= kNoSkill)
                g_Assert.ac_AssertFail("MobDataBox::mdb_SkillStore : Invalid MobSkill Name", skill.c_str());
            else
                slot.skillIndex = uint16_t(index);
        }

        slot.abStateIndex = kNoAbState;
        Name abState(row, MobWeaponField::kAbStateName, MobWeaponField::kAbStateNameWidth);
        // An empty name or one starting with '-' means no state. Both bytes of the value are
        // zeroed so that a number left in the row has no effect.
        if (abState.c_str()[0] == 0 || abState.c_str()[0] == '-') {
            // The row is read in place from the reader's own buffer, which the box
            // owns and may write; the weapon's users read this value from the row.
            uint8_t* value = const_cast<uint8_t*>(row->raw) + MobWeaponField::kAbStateValue;
            value[0] = value[1] = 0;
        } else {
            int32_t index = abStateNames.bt_Find(abState);
            if (index < 0 || uint32_t(index) >= kNoAbState)
                g_Assert.ac_AssertFail("MobDataBox::mdb_SkillStore : Invalid AbState Name", abState.c_str());
            else
                slot.abStateIndex = uint32_t(index);
        }
    }
    return nullptr;
}

// Numbers the groups by first appearance and files each row under its group's number. Group names
// X, Y, X give 0, 1, 0. Here an unknown state name stops the load, unlike in the weapon table.
DataBoxStop MobDataBox::StoreGroups(const BTree& abStateNames) {
    groups_.clear();
    // First row of each group, by group number, to find a group by its name.
    std::map<int32_t, const GroupAbState*> firstOfGroup;
    uint32_t count = groupAbState_.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const GroupAbState* row = groupAbState_.bdb_GetRow(i);
        Name abState(row, GroupAbStateField::kAbStateName, GroupAbStateField::kAbStateNameWidth);
        int32_t index = abStateNames.bt_Find(abState);
        if (index < 0 || uint32_t(index) >= kNoAbState) {
            g_Assert.ac_AssertFail("MobDataBox::mdb_SkillStore : GroupAbState Invalid AbstateIDX", abState.c_str());
            return kSkillStore;
        }
        // The next unused number, kept unless an earlier group has the same name.
        int32_t group = int32_t(firstOfGroup.size());
        for (const auto& [number, first] : firstOfGroup) {
            if (SameName(first, GroupAbStateField::kGroupName, row, GroupAbStateField::kGroupName,
                         GroupAbStateField::kGroupNameWidth)) {
                group = number;
                break;
            }
        }
        // Does nothing when the number is already present, so the group's first row stays as the
        // one to compare names with.
        firstOfGroup.emplace(group, row);
        groups_.emplace(group, GroupStateRow{row, uint32_t(index)});
    }
    return nullptr;
}

// Ties regen rows to monsters, at most one for each. The old links are reset first, so a repeated
// skill store does not see its own earlier rows as duplicates.
DataBoxStop MobDataBox::StoreRegenAnimations() {
    for (uint32_t id = 0; entries_ && id <= maxID_; ++id) {
        entries_[id].regenAni = nullptr;
        entries_[id].groupState = -1;
    }
    uint32_t count = regenAni_.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const MobRegenAni* row = regenAni_.bdb_GetRow(i);
        Name mob(row, MobRegenAniField::kMobName, MobRegenAniField::kMobNameWidth);
        MobEntry* entry = Entry(mdb_IndexFromName(mob));
        if (!entry) {
            g_Assert.ac_AssertFail("MobDataBox::mdb_SkillStore : MobRegenAni Invalid MobIDX", mob.c_str());
            return kSkillStore;
        }
        if (entry->regenAni) {
            g_Assert.ac_AssertFail("MobDataBox::mdb_SkillStore : MobRegenAni Duplicate MobIDX", mob.c_str());
            return kSkillStore;
        }
        entry->regenAni = row;
        // Without a group name the monster keeps its animation row and a group state of -1.
        if (IsNone(row, MobRegenAniField::kGroupName)) continue;
        // Groups in number order: the multimap is ordered by number.
        for (const auto& [number, member] : groups_) {
            if (SameName(member.row, GroupAbStateField::kGroupName, row, MobRegenAniField::kGroupName,
                         GroupAbStateField::kGroupNameWidth)) {
                entry->groupState = number;
                break;
            }
        }
        // Still -1 after the search means that the named group has no rows, which stops the load.
        if (entry->groupState < 0) {
            Name group(row, MobRegenAniField::kGroupName, MobRegenAniField::kGroupNameWidth);
            g_Assert.ac_AssertFail("MobDataBox::mdb_SkillStore : MobRegenAni not exist GroupAbStateIDX",
                                   group.c_str());
            return kSkillStore;
        }
    }
    return nullptr;
}

// Needs a finished mdb_TryLoad for the entries and monster names. Groups come before regen
// animations, which look up their group numbers in groups_.
DataBoxStop MobDataBox::mdb_TrySkillStore(const BTree& skillNames, const BTree& abStateNames) {
    FUNCTION_TRACE("MobDataBox::mdb_TrySkillStore");
    if (DataBoxStop stop = StoreWeapons(skillNames, abStateNames)) return stop;
    if (DataBoxStop stop = StoreGroups(abStateNames)) return stop;
    return StoreRegenAnimations();
}

// The checked way to an entry: null for an id past the array or in a gap. The id is also compared
// with the one in the row, so a wrong link is logged and not handed out.
const MobDataBox::MobEntry* MobDataBox::operator[](uint32_t id) const {
    const MobEntry* entry = Entry(id);
    if (!entry || !entry->info) return nullptr;
    uint16_t rowID = MobInfoID(entry->info);
    if (rowID != id) {
        g_Assert.ac_AssertFail("MobDataBox::operator [] :Invalid mob index", int(id), int(rowID));
        return nullptr;
    }
    return entry;
}

// The trie's -1 and values that do not fit below kNoMob all become kNoMob, so the narrowing cannot
// turn them into another monster's id.
uint16_t MobDataBox::mdb_IndexFromName(const char* name) const {
    int32_t id = names_.bt_Find(name);
    return id < 0 || id >= kNoMob ? kNoMob : uint16_t(id);
}

// The cursor is a row position, not an id. Counting up from 0 until kNoMob comes back visits the
// monsters in table order and skips the gaps between ids.
uint16_t MobDataBox::mdb_IndexToMobID(uint32_t cursor) const {
    if (cursor >= rowCount_) return kNoMob;
    return MobInfoID(mobInfo_.bdb_GetRow(cursor));
}

// The monster's kill type selects a row and the identity a byte in it: type 1 with identity 2 asks
// for record 1 and reads its third identity byte. Identity 3 may kill any monster whose kill type
// is valid. No monster at all, kNoMob, is allowed.
bool MobDataBox::mdb_CanIKill(uint16_t id, uint32_t identity) const {
    if (id == kNoMob) return true;
    const MobEntry* entry = (*this)[id];
    // An id without a monster has no kill type to allow anything.
    if (!entry) return false;
    uint32_t killType = U32(entry->server, MobInfoServerField::kKillType);
    if (killType > 2) {
        g_Assert.ac_AssertFail("MobDataBox::mdb_CanIKill : Invalid MobKillType", int(id));
        return false;
    }
    const MobKillAble* row = killAble_.bd_RecordOrDefault(killType);
    if (identity <= 2) return U8(row, MobKillAbleField::kIdentity0 + identity) != 0;
    if (identity == 3) return true;
    // An identity above 3 is logged and still allowed, while a bad kill type above is refused.
    g_Assert.ac_AssertFail("MobDataBox::mdb_CanIKill : Unknown identity", int(identity));
    return true;
}

uint32_t MobDataBox::mdb_GetType(uint16_t id) const {
    if (id == kNoMob) return kUnknownType;
    const MobEntry* entry = (*this)[id];
    return entry ? U32(entry->info, MobInfoField::kType) : kUnknownType;
}

// Answers the first position at which both monsters have the same species name, or -1. Names are
// compared only at equal positions: wolf in a's first place and b's second is no match. Places
// where a has no name are passed over, so two blanks do not count as kinship.
int32_t MobDataBox::mdb_SameSpeciesIndex(uint16_t a, uint16_t b) const {
    if (a == kNoMob || b == kNoMob) return -1;
    const MobEntry* ea = Entry(a);
    const MobEntry* eb = Entry(b);
    if (!ea || !eb || !ea->species || !eb->species) return -1;
    for (uint32_t k = 0; k < MobSpeciesField::kNameCount; ++k) {
        size_t offset = MobSpeciesField::kName + k * MobSpeciesField::kNameWidth;
        if (IsNone(ea->species, offset)) continue;
        if (SameName(ea->species, offset, eb->species, offset, MobSpeciesField::kNameWidth)) return int32_t(k);
    }
    return -1;
}

// Two answers lie outside plain yes and no: 0xFF00 when either id is kNoMob, tested first so that
// two kNoMob ids do not count as equal, and 0xFF01 for the same monster. Otherwise 1 means that
// the quest species names at this position, 0 to 3, are equal, and 0 that they are not or cannot
// be compared.
uint32_t MobDataBox::mdb_IsSameSpecies(uint16_t a, uint16_t b, uint32_t position) const {
    if (a == kNoMob || b == kNoMob) return 0xFF00;
    if (a == b) return 0xFF01;
    if (position > 3) return 0;
    const MobEntry* ea = Entry(a);
    const MobEntry* eb = Entry(b);
    if (!ea || !eb || !ea->questSpecies || !eb->questSpecies) return 0;
    size_t offset = QuestSpeciesField::kName + position * QuestSpeciesField::kNameWidth;
    if (IsNone(ea->questSpecies, offset)) return 0;
    return SameName(ea->questSpecies, offset, eb->questSpecies, offset, QuestSpeciesField::kNameWidth) ? 1 : 0;
}

// The range is half open. For an unknown group both bounds are the same place, so a loop over it
// runs zero times.
MobDataBox::GroupStateRange MobDataBox::mdb_GroupStateRange(int32_t group) const {
    return {groups_.lower_bound(group), groups_.upper_bound(group)};
}

// An id without a monster is ignored. The flags live in the entry, not in the table row, so the
// next load discards them.
void MobDataBox::mdb_SetFlags(uint16_t id, uint8_t flags) {
    if (MobEntry* entry = Entry(id); entry && entry->info) entry->flags = flags;
}
