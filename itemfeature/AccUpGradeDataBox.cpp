/*
 * Changes the upgrade options stored in an amulet's attribute bytes and looks up the bracelets'
 * upgrade rows. For amulets, the loaded rows are grouped by key and kind, and a hook lets item
 * creation call augdb_StepOption, which picks a kind from a shuffled deck, gets its change from
 * augdb_Step and writes it through AccOptions. For bracelets, Index builds position tables over
 * the loaded rows, and the two getters read them. Both boxes must be loaded before use, since
 * their lookups point into rows the boxes keep.
 */
#include "itemfeature/AccUpGradeDataBox.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/CardDeck.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "item/ItemAttribute.h"
#include "item/ItemCreate.h"
#include "item/ItemRecord.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemRandomOption.h"
#include "server/StartupLoad.h"

AccUpGradeDataBox g_AccUpGradeDataBox;
BR_AccUpgradeDataBox g_BRAccUpgradeDataBox;

namespace {

constexpr uint32_t kAccAmuletClass = 4;
constexpr uint32_t kAccKindLimit = 15;

// Joins single bytes, low byte first, so a field may start at an odd offset.
uint16_t AccU16(const uint8_t* p, size_t at) { return uint16_t(p[at] | p[at + 1] << 8); }
uint32_t AccU32(const uint8_t* p, size_t at) {
    return uint32_t(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24);
}

// The count sits above bit 0 of the header, so a header of 7 means 3 records. The limit of 8 keeps
// loops inside the block whatever the header holds.
int AccCount(const uint8_t* block) {
    const int n = block[0] >> 1;
    return n > AccOptions::kMost ? AccOptions::kMost : n;
}

} // namespace

namespace AccOptions {

uint16_t Get(const ItemRecord& item, uint8_t kind) {
    const uint8_t* b = item.ir_Attr + kHeader;
    for (int i = 0; i < AccCount(b); ++i)
        if (b[1 + 3 * i] == kind) return AccU16(b, size_t(2 + 3 * i));
    return 0;
}

void Set(ItemRecord& item, uint8_t kind, uint16_t value) {
    uint8_t* b = item.ir_Attr + kHeader;
    const int n = AccCount(b);
    for (int i = 0; i < n; ++i) {
        if (b[1 + 3 * i] != kind) continue;
        if (value != 0) {
            b[2 + 3 * i] = uint8_t(value), b[3 + 3 * i] = uint8_t(value >> 8);
            return;
        }
        // Records stay packed from the front. Removing the first of 3 moves 6 bytes down, clears
        // the last record's 3 bytes and makes the header 5, that is 2 records.
        std::memmove(b + 1 + 3 * i, b + 4 + 3 * i, size_t(3 * (n - i - 1)));
        std::memset(b + 1 + 3 * (n - 1), 0, 3);
        b[0] = uint8_t((n - 1) * 2 | 1);
        return;
    }
    // Reached when the kind has no record: there is nothing to remove for 0, and a full block
    // takes no ninth record.
    if (value == 0 || n >= kMost) return;
    b[1 + 3 * n] = kind, b[2 + 3 * n] = uint8_t(value), b[3 + 3 * n] = uint8_t(value >> 8);
    b[0] = uint8_t((n + 1) * 2 | 1);
}

void Reset(ItemRecord& item) {
    uint8_t* b = item.ir_Attr + kHeader;
    // A header of 1 is a count of 0 with bit 0 kept set.
    b[0] = 1;
    std::memset(b + 1, 0, 3 * kMost);
}

} // namespace AccOptions

bool AccUpGradeDataBox::augdb_Build(const std::vector<AccUpGradeInfo>& rows) {
    // The groups point into rows_, so the copy is made before they are filled and rows_ must not
    // change afterwards without a rebuild.
    rows_ = rows;
    groups_.clear();
    for (const AccUpGradeInfo& r : rows_) {
        Rows& pair = groups_[AccU16(r.raw, 0)][AccU32(r.raw, 34)];
        (r.raw[38] == 1 ? pair.gain : pair.loss) = &r;
    }
    return true;
}

bool AccUpGradeDataBox::augdb_Load() {
    FUNCTION_TRACE("AccUpGradeDataBox::augdb_Load");
    if (!startup::ReadTable(table_, "AccUpGradeInfo.orv")) return false;
    std::vector<AccUpGradeInfo> rows;
    for (uint32_t i = 0; i < table_.dr_GetRecordCount(); ++i) {
        const AccUpGradeInfo* r = table_.bdb_GetRow(i);
        if (r == nullptr) {
            g_Assert.ac_AssertFail("AccUpGradeDataBox::augdb_Load - def data block", int(i));
            return false;
        }
        rows.push_back(*r);
    }
    if (!augdb_Build(rows)) return false;
    // Installed after the build has succeeded, so item creation does not reach this box through
    // the hook before the groups exist.
    ItemCreate::TheHooks().accessoryStep = [](ItemRecord& item, uint8_t out[3], int delta, uint8_t level) {
        return g_AccUpGradeDataBox.augdb_StepOption(item, out, delta, level);
    };
    return true;
}

const AccUpGradeDataBox::Kinds* AccUpGradeDataBox::augdb_Group(uint16_t key) const {
    const auto g = groups_.find(key);
    return g != groups_.end() ? &g->second : nullptr;
}

bool AccUpGradeDataBox::augdb_HasKind(uint16_t key, uint32_t kind) const {
    const Kinds* g = augdb_Group(key);
    return g != nullptr && g->count(kind) != 0;
}

void AccUpGradeDataBox::augdb_Step(uint16_t key, uint32_t kind, bool up, int level, uint16_t* change,
                                   uint16_t* cap) const {
    *change = 0, *cap = 0;
    const Kinds* g = augdb_Group(key);
    if (g == nullptr) return;
    const auto k = g->find(kind);
    if (k == g->end()) return;
    const AccUpGradeInfo* row = up ? k->second.gain : k->second.loss;
    // A gain from level c - 1 to c and the loss from c back to c - 1 use different indexes:
    // reaching level 3 reads step 2 of the gain row, while a loss passed level 3 reads step 3 of
    // the loss row. Outside 0 to 11 the outputs stay 0.
    const int i = up ? level - 1 : level;
    if (row == nullptr || i < 0 || i > 11) return;
    // Each step takes 6 bytes from offset 40, so step 2 starts at 52 with smallest, largest at 54
    // and cap at 56.
    const size_t at = size_t(40 + 6 * i);
    const int smallest = AccU16(row->raw, at), largest = AccU16(row->raw, at + 2);
    int d = largest - smallest;
    if (d < 1) d = 1;
    *change = uint16_t(smallest + g_RandomTable.rt_TableRandom(d + 1));
    *cap = AccU16(row->raw, at + 4);
}

// Gathers the kinds that may move, shuffles them and steps the one on top. The item is left
// untouched on a false return, because AccOptions::Set comes after the last check.
bool AccUpGradeDataBox::augdb_StepOption(ItemRecord& item, uint8_t out[3], int delta, uint8_t level) const {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[item.ir_ItemID];
    if (e == nullptr || e->info == nullptr || e->server == nullptr ||
        uint32_t(ItemRow::ir_Class(item.ir_ItemID)) != kAccAmuletClass)
        return false;
    if (level == 0) {
        AccOptions::Reset(item);
        return true;
    }
    const uint8_t* server = reinterpret_cast<const uint8_t*>(e->server);
    const ItemRandomOption::SetRecord* set =
        ItemRandomOption::g_RandomOptionTable[server + ItemInfoServerField::kRandomOptionKey];
    if (set == nullptr) return false;
    const int most = set->largest;
    const uint16_t key = AccU16(reinterpret_cast<const uint8_t*>(e->info), ItemInfoField::kUpgradeKey);
    const Kinds* group = augdb_Group(key);
    if (group == nullptr) return false;

    CardDeck deck;
    const uint8_t* upgrade = item.ir_Attr + AccOptions::kHeader;
    // A loss can hit only kinds that the amulet holds with a value other than 0.
    if (delta < 0) {
        for (int i = 0; i < AccCount(upgrade); ++i)
            if (AccU16(upgrade, size_t(2 + 3 * i)) != 0) deck.cd_AddFront(upgrade[1 + 3 * i]);
    } else {
        // A gain prefers the kinds already on the amulet, first its random options that the group
        // knows, then its upgrade options. The marks keep a kind found in both from getting two
        // cards and so a double chance.
        bool marked[256] = {};
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
        if (const uint8_t* random = kind.iac_GetRandomOption(item)) {
            for (int i = 0; i < AccCount(random); ++i) {
                const uint8_t k = random[1 + 3 * i];
                if (group->count(k) != 0 && !marked[k]) deck.cd_AddFront(k), marked[k] = true;
            }
        }
        for (int i = 0; i < AccCount(upgrade); ++i) {
            const uint8_t k = upgrade[1 + 3 * i];
            if (AccU16(upgrade, size_t(2 + 3 * i)) != 0 && !marked[k]) deck.cd_AddFront(k);
        }
        // Below the set's largest number of options there is room for a new kind, so the deck is
        // emptied and refilled with one card for each kind of the group.
        if (int(deck.l_Count()) < most) {
            uint32_t drop;
            while (deck.l_PopFirst(&drop)) {
            }
            for (const auto& k : *group) deck.cd_AddFront(k.first);
        }
    }
    if (deck.l_Count() == 0) return false;
    if (deck.l_Count() > 1) deck.cd_Shuffle(10);
    uint32_t card = 0;
    if (!deck.l_PopFirst(&card) || card >= kAccKindLimit) return false;
    const uint8_t k = uint8_t(card);
    const int64_t current = AccOptions::Get(item, k);
    uint16_t change = 0, cap = 0;
    augdb_Step(key, card, delta > 0, level, &change, &cap);
    // Computed in 64 bits so that a loss may pass below 0 before clamping: delta -1, change 30 and
    // current 20 give -10, stored as 0, which makes Set remove the record.
    int64_t value = int64_t(delta) * change + current;
    if (value < 1) value = 0;
    if (value > cap) value = cap;
    AccOptions::Set(item, k, uint16_t(value));
    out[0] = k, out[1] = uint8_t(value), out[2] = uint8_t(value >> 8);
    return true;
}

// --- bracelets ---

bool BR_AccUpgradeDataBox::Index(const std::vector<const BRAccUpGrade*>& rates,
                                 const std::vector<const BRAccUpgradeInfo*>& infos) {
    rates_ = rates;
    uint32_t counts[4] = {0, 0, 0, 0};
    for (const BRAccUpGrade* r : rates_) {
        if (r == nullptr) return false;
        const uint32_t g = AccU32(r->raw, 0);
        if (g >= 1 && g <= 3) ++counts[g];
    }
    // Turns the counts into start positions: with 5 rows of grade 1 and 4 of grade 2, the grades
    // start at 0, 5 and 9. This holds only when the rows stand in grade order.
    first_[1] = 0, first_[2] = counts[1], first_[3] = counts[1] + counts[2];
    byKey_.clear();
    uint32_t largest = 0;
    for (const BRAccUpgradeInfo* r : infos) {
        if (r == nullptr) return false;
        largest = std::max<uint32_t>(largest, AccU16(r->raw, 0));
    }
    // Sized to the largest key so that the key is the index; keys without a row stay null, and a
    // repeated key keeps its later row.
    if (!infos.empty()) byKey_.assign(largest + 1, nullptr);
    for (const BRAccUpgradeInfo* r : infos) byKey_[AccU16(r->raw, 0)] = r;
    return true;
}

bool BR_AccUpgradeDataBox::LoadBRAccUpgradeData() {
    FUNCTION_TRACE("BR_AccUpgradeDataBox::LoadBRAccUpgradeData");
    if (!startup::ReadTable(grades_, "BRAccUpGrade.orv") || !startup::ReadTable(infos_, "BRAccUpgradeInfo.orv"))
        return false;
    std::vector<const BRAccUpGrade*> rates;
    std::vector<const BRAccUpgradeInfo*> infos;
    for (uint32_t i = 0; i < grades_.dr_GetRecordCount(); ++i) rates.push_back(grades_.bdb_GetRow(i));
    for (uint32_t i = 0; i < infos_.dr_GetRecordCount(); ++i) infos.push_back(infos_.bdb_GetRow(i));
    return Index(rates, infos);
}

const BRAccUpGrade* BR_AccUpgradeDataBox::GetBRAccUpgrade(int32_t grade, uint32_t level) const {
    if (grade <= 0 || grade > 3) return nullptr;
    // Added in 64 bits, so a very large level cannot wrap round to a valid position.
    const uint64_t at = uint64_t(first_[grade]) + level;
    return at < rates_.size() ? rates_[size_t(at)] : nullptr;
}

const BRAccUpgradeInfo* BR_AccUpgradeDataBox::GetBRAccUpgradeInfo(uint16_t key) const {
    return key < byKey_.size() ? byKey_[key] : nullptr;
}
