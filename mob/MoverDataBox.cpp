/*
 * Loads the five mover tables and joins them into one entry per mover id. Raw rows are decoded
 * into vectors, and the entries point into those vectors and, for skills, into the raw files
 * themselves. MoverMain is linked first because the other tables name their mover by text, which
 * is resolved through the name index it fills. The item and skill boxes must be loaded beforehand,
 * since food, ride items and use skills are looked up there. A failed load leaves no entries
 * behind.
 */
#include "mob/MoverDataBox.h"

#include <cstring>
#include <string>

#include "combat/SkillDataBox.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"

MoverDataBox g_MoverDataBox;

namespace mover {

namespace {

using DataBoxField::U16;
using DataBoxField::U32;
// Copies a fixed-width field that may fill all 32 bytes without a terminator; the 33rd byte of
// Text supplies it.
void TextAt(Text& t, const uint8_t* r, int at) {
    std::memcpy(t.s, r + at, kTextWidth);
    t.s[kTextWidth] = 0;
}

} // namespace

MainRow DecodeMain(const MoverMain& row) {
    MainRow m;
    m.id = U32(row.raw, 0);
    TextAt(m.name, row.raw, 4);
    m.castMs = U32(row.raw, 36);
    m.coolMs = U32(row.raw, 40);
    m.runSpeed = U16(row.raw, 44);
    m.walkSpeed = U16(row.raw, 46);
    m.term = U16(row.raw, 48);
    m.seats = row.raw[50];
    return m;
}

AbilityRow DecodeAbility(const MoverAbility& row) {
    AbilityRow a;
    TextAt(a.name, row.raw, 0);
    a.level = row.raw[32];
    a.hp = U32(row.raw, 33);
    // Points into the raw row instead of copying, so the decoded row is valid only while the
    // file's data stays loaded. The 24 bytes end at 61, where the next text begins.
    a.parameters = row.raw + 37;
    TextAt(a.resist, row.raw, 61);
    a.ability = U32(row.raw, 93);
    return a;
}

HungerRow DecodeHunger(const MoverHG& row) {
    HungerRow h;
    TextAt(h.name, row.raw, 0);
    TextAt(h.food, row.raw, 32);
    h.feed = U16(row.raw, 64);
    h.maxHunger = U16(row.raw, 66);
    h.intervalMs = U16(row.raw, 70);
    h.decrease = U16(row.raw, 72);
    return h;
}

ItemRow DecodeItem(const MoverItem& row) {
    ItemRow i;
    TextAt(i.name, row.raw, 0);
    TextAt(i.item, row.raw, 32);
    return i;
}

} // namespace mover

namespace {

// The error line with its value, answered as the load's error.
const char* Error(const char* text, const std::string& value) {
    g_Assert.ac_AssertFail(text, value.c_str());
    return text;
}
const char* Error(const char* text, int value) {
    g_Assert.ac_AssertFail(text, value);
    return text;
}

template <class Row>
bool TryRead(BinaryDataBox<Row>& box) {
    return box.bdb_TryReadData((std::string(DataRoot()) + Row::kFile).c_str());
}

} // namespace

void MoverDataBox::mvdb_Load() {
    FUNCTION_TRACE("MoverDataBox::mvdb_Load");
    if (mvdb_TryLoad() != nullptr) g_Assert.ac_AssertExit("MoverDataBox::mvdb_Load");
}

void MoverDataBox::Clear() {
    main_.clear();
    ability_.clear();
    hunger_.clear();
    item_.clear();
    entries_.clear();
    moverNames_.bt_Init();
    itemNames_.bt_Init();
    foodItems_.clear();
    rideItems_.clear();
    foodSkill_ = rideSkill_ = 0xFFFF;
}

const char* MoverDataBox::mvdb_TryLoad() {
    // Emptied before the files are read again, so no entry is left pointing at raw rows of the
    // previous load.
    Clear();
    if (!TryRead(mainFile_)) return "MoverMain.orv";
    if (!TryRead(abilityFile_)) return "MoverAbility.orv";
    if (!TryRead(hgFile_)) return "MoverHG.orv";
    if (!TryRead(itemFile_)) return "MoverItem.orv";
    if (!TryRead(useSkillFile_)) return "MoverUseSkill.orv";
    const char* error = Link();
    // Link can stop halfway with some entries filled; clearing makes the lookups answer null
    // instead of serving a partial table.
    if (error != nullptr) Clear();
    return error;
}

const char* MoverDataBox::Link() {
    // Decoded rows are kept in vectors sized once, so the entries may point at them.
    main_.reserve(mainFile_.dr_GetRecordCount());
    ability_.reserve(abilityFile_.dr_GetRecordCount());
    hunger_.reserve(hgFile_.dr_GetRecordCount());
    item_.reserve(itemFile_.dr_GetRecordCount());

    uint32_t largest = 0;
    bool any = false;
    // The first pass finds the largest id and rejects null rows, which lets the second pass
    // dereference each row unchecked.
    for (uint32_t i = 0; i < mainFile_.dr_GetRecordCount(); ++i) {
        const MoverMain* row = mainFile_.bdb_GetRow(i);
        if (row == nullptr) return Error("MoverMain Data defblock", int(i));
        const uint32_t id = mover::DecodeMain(*row).id;
        if (!any || id > largest) largest = id;
        any = true;
    }
    // An id far past what a table holds is a broken table, not an allocation.
    if (any && largest > 0xFFFFu) return Error("Memory leak for index in MoverMain", int(largest));
    // Ids index the vector directly, so ids 1, 2 and 7 give 8 entries, and those without a row
    // keep a null main.
    if (any) entries_.resize(size_t(largest) + 1);

    for (uint32_t i = 0; i < mainFile_.dr_GetRecordCount(); ++i) {
        main_.push_back(mover::DecodeMain(*mainFile_.bdb_GetRow(i)));
        const mover::MainRow& m = main_.back();
        if (entries_[m.id].main != nullptr) return Error("Data duplicate in MoveMain.orv", int(m.id));
        if (m.seats > mover::kMaxSeats) return Error("MoverMain Data defblock", int(m.id));
        entries_[m.id].main = &m;
        moverNames_.bt_Insert(m.name.s, int32_t(m.id));
    }

    for (uint32_t i = 0; i < abilityFile_.dr_GetRecordCount(); ++i) {
        const MoverAbility* row = abilityFile_.bdb_GetRow(i);
        if (row == nullptr) return Error("MoverAbility Data defblock", int(i));
        ability_.push_back(mover::DecodeAbility(*row));
        const mover::AbilityRow& a = ability_.back();
        // A negative answer means no MoverMain row has this name.
        const int32_t id = moverNames_.bt_Find(a.name.s);
        if (id < 0) return Error("Data duplicate in MoverAbility.orv invalid mover", a.name.s);
        if (entries_[size_t(id)].ability != nullptr) return Error("Data duplicate in MoverAbility.orv not null", a.name.s);
        entries_[size_t(id)].ability = &a;
    }

    // The skill is required only when the table has rows; an empty table loads without it and the
    // id stays 0xFFFF.
    if (hgFile_.dr_GetRecordCount() != 0) {
        const SkillDataIndex* skill = g_SkillDataBox.GetSkillIndexByName("UseSkill");
        if (skill == nullptr) return Error("Food skill null", "UseSkill");
        foodSkill_ = skill->sdi_ID();
    }
    for (uint32_t i = 0; i < hgFile_.dr_GetRecordCount(); ++i) {
        const MoverHG* row = hgFile_.bdb_GetRow(i);
        if (row == nullptr) return Error("MoverMain Data defblock", int(i));
        hunger_.push_back(mover::DecodeHunger(*row));
        mover::HungerRow& h = hunger_.back();
        const int32_t id = moverNames_.bt_Find(h.name.s);
        if (id < 0) return Error("Data duplicate in MoverHG.orv invalid mover", h.name.s);
        if (entries_[size_t(id)].hunger != nullptr) return Error("Data duplicate in MoverHG.orv not null", h.name.s);
        // A food of "-" means none: the item id stays 0xFFFF and nothing joins the food list. A
        // real name must resolve to an item.
        if (std::strcmp(h.food.s, "-") != 0) {
            h.foodItem = g_ItemDataBox.idb_IndexFromName(h.food.s);
            if (h.foodItem == 0xFFFF) return Error("Data duplicate in MoverHG.orv invalid food item", h.food.s);
            foodItems_.push_back(h.foodItem);
        }
        entries_[size_t(id)].hunger = &h;
    }

    if (itemFile_.dr_GetRecordCount() != 0) {
        const SkillDataIndex* skill = g_SkillDataBox.GetSkillIndexByName("UseRide");
        if (skill == nullptr) return Error("Ride skill null", "UseRide");
        rideSkill_ = skill->sdi_ID();
    }
    for (uint32_t i = 0; i < itemFile_.dr_GetRecordCount(); ++i) {
        const MoverItem* row = itemFile_.bdb_GetRow(i);
        if (row == nullptr) return Error("MoverMain Data defblock", int(i));
        item_.push_back(mover::DecodeItem(*row));
        mover::ItemRow& it = item_.back();
        const int32_t id = moverNames_.bt_Find(it.name.s);
        if (id < 0) return Error("Data duplicate in MoverItem.orv", it.name.s);
        if (entries_[size_t(id)].item != nullptr) return Error("Data duplicate in MoverItem.orv", it.name.s);
        it.itemId = g_ItemDataBox.idb_IndexFromName(it.item.s);
        if (it.itemId == 0xFFFF) return Error("Data duplicate in MoverItem.orv invalid mover item", it.item.s);
        // Maps the ride item's name to the mover's id, not to the item's, so mvdb_GetMoverMain can
        // go straight to the entry.
        itemNames_.bt_Insert(it.item.s, id);
        rideItems_.push_back(it.itemId);
        entries_[size_t(id)].item = &it;
    }

    for (uint32_t i = 0; i < useSkillFile_.dr_GetRecordCount(); ++i) {
        const MoverUseSkill* row = useSkillFile_.bdb_GetRow(i);
        if (row == nullptr) return Error("MoverMain Data defblock", int(i));
        mover::Text name;
        // The Text starts zeroed, so the byte after the 32 copied ones ends the string.
        std::memcpy(name.s, row->raw, mover::kTextWidth);
        const int32_t id = moverNames_.bt_Find(name.s);
        if (id < 0) return Error("Data duplicate in MoveMain.orv", name.s);
        // Unlike the other tables, a mover may have several rows here; they are kept in file order
        // as pointers into useSkillFile_.
        entries_[size_t(id)].skills.push_back(row);
    }
    return nullptr;
}

// An id inside the range but without a MoverMain row still gets an entry, so callers must check
// its main and other pointers for null.
const mover::Entry* MoverDataBox::mvdb_GetMover(int64_t id) const {
    if (id < 0 || uint64_t(id) >= entries_.size()) return nullptr;
    return &entries_[size_t(id)];
}

const mover::Entry* MoverDataBox::mvdb_GetMoverMain(const char* rideItemName) const {
    if (rideItemName == nullptr) return nullptr;
    // A name that isn't found gives a negative id, which mvdb_GetMover turns into null.
    return mvdb_GetMover(itemNames_.bt_FindBounded(rideItemName, mover::kTextWidth));
}

uint8_t MoverDataBox::mvdb_RideKindOfItem(uint16_t itemId) const {
    if (itemId == 0xFFFF) return mover::kRideNone;
    const char* name = g_ItemDataBox.idb_GetIndexName(itemId);
    // Zero counts as found, because 0 is a valid mover id.
    return name != nullptr && itemNames_.bt_FindBounded(name, mover::kTextWidth) >= 0 ? mover::kRideMover : mover::kRideNone;
}
