/*
 * Turns the rows of two data tables into gathering entries and recipes, and answers questions
 * about them without changing a player or an inventory. Each load copies its rows, hands them to a
 * build step that resolves item names, and replaces the old entries only when the whole build
 * succeeded, so the item table has to be ready first. Recipes are kept sorted by skill, which the
 * binary search relies on. The planning functions work on a plain list of cells: the product's
 * place is chosen first, and its slot is then barred when the raws are picked.
 */
#include "itemfeature/GatherProduce.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "combat/SkillDataBox.h"
#include "combat/SkillNames.h"
#include "combat/skill/CharaterSkillList.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "server/StartupLoad.h"

namespace GatherProduce {

// Both start empty, and until they are loaded the gathering check answers kNoTool and the recipe
// search null.
GatherTable g_GatherTable;
RecipeBook g_RecipeBook;

namespace {

// Copies the bytes out instead of casting the pointer, because columns need not be aligned: the
// product lot, for one, is a 32-bit value at offset 130.
template <class T>
T GatherRowValue(const uint8_t* row, int at) {
    T v;
    std::memcpy(&v, row + at, sizeof v);
    return v;
}

// A name column, terminated within its width.
std::string GatherRowName(const uint8_t* row, int at, int width) {
    // A name that fills its column has no terminator, so the length is bounded by the width.
    const char* text = reinterpret_cast<const char*>(row + at);
    return std::string(text, strnlen(text, size_t(width)));
}

// "-" and an empty column name nothing.
bool NamesNothing(const std::string& name) { return name.empty() || name == "-"; }

// An empty column and a name the lookup doesn't know both come back as kNoItem, so a caller that
// must tell them apart has to test the name itself, as the raws in rb_Build do.
uint16_t ItemOrNone(const ItemNameLookup& items, const std::string& name) {
    return NamesNothing(name) ? kNoItem : items(name.c_str());
}

uint16_t ItemDataBoxLookup(const char* name) { return g_ItemDataBox.idb_IndexFromName(name); }

} // namespace

// --- the gathering table ---

void GatherTable::gt_Load() {
    const char* name = "GatherProduce::GatherTable::gt_Load";
    FUNCTION_TRACE(name);
    BinaryDataBox<Gather> rows;
    startup::ReadTableOrStop(rows, "Gather.orv");
    const uint32_t count = rows.dr_GetRecordCount();
    std::vector<Gather> copy(count);
    for (uint32_t i = 0; i < count; ++i) copy[i] = *rows.bdb_GetRow(i);
    // The names are entered from entries_, so the build has to come first.
    if (!gt_Build(copy.data(), count, &ItemDataBoxLookup))
        startup::Stop("GatherProduce::GatherTable::gt_Load : Memory leak", int(count), name);
    // Gathering skills are found by name like other skills.
    for (const GatherEntry& e : entries_)
        if (!SkillDataBoxNames::EnterField(e.name, e.id, SkillDataBoxNames::kActive))
            startup::Stop("GatherProduce::GatherTable::gt_Load : Memory leak", int(e.id), name);
}

bool GatherTable::gt_Build(const Gather* rows, uint32_t count, const ItemNameLookup& items) {
    // Built aside and moved in at the end, so a false return leaves the earlier entries in place.
    std::vector<GatherEntry> built;
    try {
        built.reserve(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* row = rows[i].raw;
        GatherEntry e;
        e.id = GatherRowValue<uint16_t>(row, GatherColumn::kId);
        const std::string name = GatherRowName(row, GatherColumn::kName, GatherColumn::kNameWidth);
        // e.name is zeroed and one byte longer than the column, so even a full 32-byte name stays
        // terminated.
        std::memcpy(e.name, name.data(), name.size());
        e.kind = GatherRowValue<int32_t>(row, GatherColumn::kKind);
        // The three tool names lie 32 bytes apart, at offsets 38, 70 and 102.
        for (int t = 0; t < 3; ++t)
            e.tools[t] = ItemOrNone(
                items, GatherRowName(row, GatherColumn::kTool0 + t * GatherColumn::kToolStride, GatherColumn::kNameWidth));
        built.push_back(e);
    }
    entries_ = std::move(built);
    return true;
}

uint16_t GatherTable::gt_Check(int32_t kind, const std::function<bool(uint16_t)>& has, uint16_t* tool) const {
    *tool = kNoItem;
    for (const GatherEntry& e : entries_) {
        if (e.kind != kind) continue;
        // The walk goes on after a missing tool so that a later held one can still be reported.
        // With tools A and B and only B held, the entry fails but *tool becomes B, and it stays B
        // even when a later entry passes.
        bool all = true;
        for (uint16_t t : e.tools) {
            if (t == kNoItem) continue;
            if (has(t)) {
                if (*tool == kNoItem) *tool = t;
            } else {
                all = false;
            }
        }
        if (all) return kDone;
    }
    return kNoTool;
}

// --- the recipe book ---

void RecipeBook::rb_Load() {
    const char* name = "GatherProduce::RecipeBook::rb_Load";
    FUNCTION_TRACE(name);
    BinaryDataBox<Produce> rows;
    startup::ReadTableOrStop(rows, "Produce.orv");
    const uint32_t count = rows.dr_GetRecordCount();
    std::vector<Produce> copy(count);
    for (uint32_t i = 0; i < count; ++i) copy[i] = *rows.bdb_GetRow(i);
    // A failed build ends here through the assert's exit, with the failure text that rb_Build
    // returned.
    if (const char* failure = rb_Build(copy.data(), count, &ItemDataBoxLookup)) {
        g_Assert.ac_AssertExit(failure);
    }
}

const char* RecipeBook::rb_Build(const Produce* rows, uint32_t count, const ItemNameLookup& items) {
    namespace C = ProduceColumn;
    std::vector<Recipe> built;
    try {
        built.reserve(count);
    } catch (const std::bad_alloc&) {
        g_Assert.ac_AssertFail("GatherProduce::RecipeBook::rb_Load : Memory leak", int(count));
        return "GatherProduce::RecipeBook::rb_Load : Memory leak";
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* row = rows[i].raw;
        Recipe r;
        r.skillId = GatherRowValue<uint16_t>(row, C::kSkill);
        // An unresolved product doesn't fail the build. The recipe stays in the book with kNoItem,
        // and the production cast request refuses it later.
        r.product = ItemOrNone(items, GatherRowName(row, C::kProduct, C::kNameWidth));
        r.productLot = GatherRowValue<uint32_t>(row, C::kProductLot);
        for (int k = 0; k < kRawSlots; ++k) {
            // Name and lot share one stride of 36 bytes: slot 2 has its name at 134 + 72 = 206 and
            // its lot at 166 + 72 = 238.
            const std::string raw = GatherRowName(row, C::kRaw0 + k * C::kRawStride, C::kNameWidth);
            if (NamesNothing(raw)) continue;
            const uint16_t id = items(raw.c_str());
            // Unlike a product, an unknown raw fails the whole table, since leaving the slot empty
            // would make the recipe cheaper than its row says.
            if (id == kNoItem) {
                g_Assert.ac_AssertFail("GatherProduce::RecipeBook::rb_Load : Invalid Raw", raw.c_str());
                return "GatherProduce::RecipeBook::rb_Load : Invalid Raw";
            }
            r.raws[k].item = id;
            r.raws[k].lot = GatherRowValue<uint32_t>(row, C::kRawLot0 + k * C::kRawStride);
        }
        r.field = GatherRowValue<int32_t>(row, C::kField);
        r.masteryGain = GatherRowValue<uint32_t>(row, C::kMasteryGain);
        r.requiredField = GatherRowValue<int32_t>(row, C::kRequiredField);
        r.requiredMastery = GatherRowValue<uint32_t>(row, C::kRequiredMastery);
        built.push_back(r);
    }
    // A stable sort keeps rows with the same skill in table order, so rb_Find returns the first of
    // them.
    std::stable_sort(built.begin(), built.end(),
                     [](const Recipe& a, const Recipe& b) { return a.skillId < b.skillId; });
    recipes_ = std::move(built);
    return nullptr;
}

const Recipe* RecipeBook::rb_Find(uint16_t skillId) const {
    // Finds the first recipe whose skill isn't below the wanted one. That may be a different skill
    // or the end, so both are tested before the pointer is given out.
    auto at = std::lower_bound(recipes_.begin(), recipes_.end(), skillId,
                               [](const Recipe& r, uint16_t id) { return r.skillId < id; });
    return at != recipes_.end() && at->skillId == skillId ? &*at : nullptr;
}

uint16_t RecipeBook::rb_PreProduceCheck(const CharaterSkillList& skills, const Recipe* recipe,
                                        const uint16_t fieldSkills[kFieldCount]) const {
    if (recipe == nullptr) return kFieldInvalid;
    // The range tests must come before the array access. Field 3 has no skill, so a recipe in it
    // is refused here too.
    if (recipe->field < 0 || recipe->field >= kFieldCount || fieldSkills[recipe->field] == kNoItem) {
        g_Assert.ac_AssertFail("CharaterSkillList::csl_PreProduceCheck : Wrong mastery type", recipe->field);
        return kFieldInvalid;
    }
    if (!skills.csl_IsLearn(fieldSkills[recipe->field])) return kFieldNotLearned;
    // Adds up the mastery of each learned skill whose own recipe belongs to the required field;
    // skills without a recipe count nothing. Two such skills with 120 and 80 reach a requirement
    // of 200 exactly and pass. The sum is 64 bits wide so that it can't wrap.
    uint64_t mastery = 0;
    for (const CharaterSkillList::Entry& e : skills.csl_Entries()) {
        const Recipe* learned = rb_Find(e.id);
        if (learned != nullptr && learned->field == recipe->requiredField) mastery += e.mastery;
    }
    return mastery < recipe->requiredMastery ? kMasteryLow : kFieldAllowed;
}

// --- the fields ---

const char* FieldSkillName(int32_t field) {
    switch (field) {
    case 0: return "ProduceSton";
    case 1: return "ProducePotion";
    case 2: return "ProduceScroll";
    case 4: return "ProduceCompound";
    case 5: return "ProduceResolve";
    default: return nullptr;
    }
}

void FieldSkills(uint16_t out[kFieldCount]) {
    for (int f = 0; f < kFieldCount; ++f) {
        // Fields without a name, with an unknown name or with a name that isn't an active skill
        // keep kNoItem.
        out[f] = kNoItem;
        const char* name = FieldSkillName(f);
        if (name == nullptr) continue;
        const int32_t value = SkillDataBoxNames::SkillNameTrie().bt_Find(name);
        if (value >= 0 && SkillDataBoxNames::KindOf(value) == SkillDataBoxNames::kActive)
            out[f] = SkillDataBoxNames::IDOf(value);
    }
}

bool IsFieldSkill(uint16_t id) {
    uint16_t fields[kFieldCount];
    FieldSkills(fields);
    // kNoItem is ruled out first, because it stands in the array for fields without a skill and
    // would otherwise be found.
    return id != kNoItem && std::find(fields, fields + kFieldCount, id) != fields + kFieldCount;
}

uint16_t csl_PreProduceCheck(const CharaterSkillList& skills, const Recipe* recipe) {
    uint16_t fields[kFieldCount];
    FieldSkills(fields);
    return g_RecipeBook.rb_PreProduceCheck(skills, recipe, fields);
}

// --- the plan ---

uint16_t ip_WhereProductStore(const std::vector<ProducerCell>& cells, uint16_t product, uint32_t lot,
                              uint32_t maxLot, ProductPlace* out) {
    // Stacks are tried before empty cells, even when an empty cell comes earlier. With a limit of
    // 100 and 5 to add, a stack of 97 is passed over and one of 95 becomes 100. The sum is made in
    // 64 bits so that a large lot can't wrap below the limit.
    for (size_t s = 0; s < cells.size(); ++s) {
        const ProducerCell& c = cells[s];
        if (c.locked || c.item != product) continue;
        if (uint64_t(c.lot) + lot <= maxLot) {
            *out = {int(s), false, c.lot + lot};
            return kDone;
        }
    }
    for (size_t s = 0; s < cells.size(); ++s)
        if (!cells[s].locked && cells[s].item == kNoItem) {
            *out = {int(s), true, lot};
            return kDone;
        }
    return kNoRoom;
}

uint16_t ip_FindRaw(const std::vector<ProducerCell>& cells, const Recipe& recipe, int skipSlot,
                    std::vector<RawTake>* takes) {
    // On a refusal the list may hold the takes found so far, so it is valid only with kDone.
    takes->clear();
    // What each cell still holds once the earlier slots took their part.
    std::vector<uint32_t> left(cells.size());
    for (size_t s = 0; s < cells.size(); ++s) left[s] = cells[s].lot;
    for (const Recipe::Raw& raw : recipe.raws) {
        if (raw.item == kNoItem) continue;
        uint32_t need = raw.lot;
        for (size_t s = 0; s < cells.size() && need > 0; ++s) {
            const ProducerCell& c = cells[s];
            // The remainder in left is tested, not the cell's own lot, so a later raw slot can't
            // spend what an earlier one took.
            if (int(s) == skipSlot || c.locked || c.item != raw.item || left[s] == 0) continue;
            if (int(takes->size()) >= kMaxTakes) {
                g_Assert.ac_AssertFail("ItemProducer::ip_FindRaw : Too many raws", int(recipe.skillId));
                return kNoRaws;
            }
            RawTake t;
            t.slot = int(s);
            t.item = raw.item;
            t.taken = std::min(need, left[s]);
            left[s] -= t.taken;
            t.left = left[s];
            t.whole = t.left == 0;
            if (t.taken > 0xFFFF) return kNoRaws;
            need -= t.taken;
            // A cell two slots draw on is written once, with what it keeps.
            auto same = std::find_if(takes->begin(), takes->end(), [&](const RawTake& o) { return o.slot == t.slot; });
            // Say two raw slots want 5 and 3 of one item, and the cells hold 6 and 4. The first
            // takes 5 from the first cell; the second takes the last 1 there, merged into a whole
            // take of 6, and then 2 from the next cell, which keeps 2.
            if (same != takes->end()) {
                if (uint32_t(same->taken) + t.taken > 0xFFFF) return kNoRaws;
                same->taken += t.taken;
                same->left = t.left;
                same->whole = t.whole;
            } else {
                takes->push_back(t);
            }
        }
        if (need > 0) return kNoRaws;
    }
    return kDone;
}

uint32_t ProduceCastTicks(uint32_t castMs, uint32_t ratePerMille) {
    // A rate of 0 counts as 1000, which leaves the time unchanged and avoids a division by zero. A
    // cast of 1550 ms gives 15 ticks, and a rate of 1500 shortens that to 10; both divisions round
    // down.
    if (ratePerMille == 0) ratePerMille = 1000;
    const uint32_t ticks = uint32_t(uint64_t(castMs) * 10 / 1000);
    return uint32_t(uint64_t(ticks) * 1000 / ratePerMille);
}

uint32_t GatherTimeMs(uint32_t seconds, bool fast) {
    const uint64_t ms = uint64_t(seconds) * (fast ? 500 : 1000);
    // Times beyond 32 bits are held at the largest value instead of wrapping to a short one.
    return ms > UINT32_MAX ? UINT32_MAX : uint32_t(ms);
}

} // namespace GatherProduce
