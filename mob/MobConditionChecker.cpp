/*
 * Builds an ordered list of conditions per monster id from the table rows and tests single entries
 * against a monster. mcc_Build walks the rows once, gathers consecutive rows of one monster in a
 * working list and hands it to Store when the id changes. Lookups go through mcc_Find, whose
 * result is passed to mcc_StageTest with a stage index. The lists own their conditions, so a
 * rebuild or clear invalidates pointers handed out earlier.
 */
#include "mob/MobConditionChecker.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "mob/MobTables.h"
#include "world/OrvelObject.h"

MobConditionChecker g_MobConditionChecker;

bool MobHPcondition::mc_Check(OrvelObjectClass::OrvelObject* mob) const {
    if (mob == nullptr || mob->so_GetMobID() == MobDataBox::kNoMob) return false;
    if (mob->so_mob_GetStage() >= state_) return false;
    // Compared unsigned, as the HP were; the product in 64 bits.
    const uint64_t hp = uint32_t(mob->so_GetHP());
    // The limit is rounded down and excluded: 50 percent of 1001 gives 500, so 499 HP meets it and
    // 500 does not.
    return hp < uint64_t(percent_) * mob->so_GetMaxHP() / 100;
}

void MobConditionChecker::Store(uint16_t mobID, MobConditionList& list) {
    if (!list.empty() && lists_.find(mobID) == lists_.end()) lists_.emplace(mobID, std::move(list));
    // Emptied even when nothing was stored, so the rows of a repeated monster do not slip into the
    // next one's list.
    list.clear();
}

void MobConditionChecker::mcc_Build(const std::vector<const MobConditionServer*>& rows) {
    lists_.clear();
    const size_t count = rows.size();
    if (count == 0) return;
    auto idOf = [](const MobConditionServer& row) {
        return g_MobDataBox.mdb_IndexFromName(
            DataBoxField::Name(row.raw, MobConditionColumn::kMobIndex, MobConditionColumn::kMobIndexWidth));
    };
    uint16_t current = idOf(*rows[0]);
    MobConditionList list;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* raw = rows[i]->raw;
        uint16_t id = idOf(*rows[i]);
        if (id == MobDataBox::kNoMob) {
            g_Assert.ac_AssertFail("MobConditionChecker::MCC_DataRead : Invalid Monster ID", 0);
            // The list still being gathered is dropped: with rows A, A, B and then an unknown
            // name, only A is kept.
            return;
        }
        if (DataBoxField::U32(raw, MobConditionColumn::kType) != 0) {
            g_Assert.ac_AssertFail("MobConditionChecker::MCC_DataRead : Memory Alloc Fail", 0);
            return;
        }
        if (id != current) Store(current, list);
        list.push_back(std::make_unique<MobHPcondition>(raw[MobConditionColumn::kState],
                                                        DataBoxField::U32(raw, MobConditionColumn::kValue),
                                                        DataBoxField::U32(raw, MobConditionColumn::kPercent)));
        current = id;
    }
    // The last run has no id change after it, so it is stored here.
    Store(current, list);
}

bool MobConditionChecker::MCC_DataRead() {
    FUNCTION_TRACE("MobConditionChecker::MCC_DataRead");
    lists_.clear();
    if (!ReadOrReport(rows_)) return false;
    std::vector<const MobConditionServer*> rows;
    for (uint32_t i = 0; i < rows_.dr_GetRecordCount(); ++i) rows.push_back(rows_.bdb_GetRow(i));
    mcc_Build(rows);
    return true;
}

const MobConditionList* MobConditionChecker::mcc_Find(uint16_t mobID) const {
    if (mobID == MobDataBox::kNoMob) return nullptr;
    auto it = lists_.find(mobID);
    return it == lists_.end() || it->second.empty() ? nullptr : &it->second;
}

int MobConditionChecker::mcc_StageTest(const MobConditionList* list, uint8_t stage, OrvelObjectClass::OrvelObject* mob) {
    if (list == nullptr || stage >= list->size()) return -1;
    return (*list)[stage]->mc_Check(mob) ? 1 : 0;
}
