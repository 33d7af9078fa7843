#pragma once
// Tables keyed by the item that gives their row: the charged (premium)
// effects ("ChargedEffect.orv"), the riding items, and, in the house
// subsystem, the mini houses and their furniture. Every row starts with a
// 16-bit id (unique in its file) and the item's 32-byte index name; loading
// resolves the name, refuses a repeated id and registers the item in the
// use-effect table. The erasable charged items ("ChargedDeletableBuff.orv").
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataReader.h"
#include "foundation/ItemDataBox.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "itemfeature/UsedItemEffect.h"

namespace charged_table {

// Action items, gamble coins and capsules keep the use effect of their class.
inline bool KeepsClassEffect(uint16_t itemID) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemID];
    if (e == nullptr || e->info == nullptr) return false;
    const uint32_t c = DataBoxField::U32(e->info, ItemInfoField::kItemClass);
    return c >= 27 && c <= 29;
}

inline std::string RowItemName(const void* row) {
    const char* name = static_cast<const char*>(row) + 2;
    return std::string(name, strnlen(name, 32));
}

inline uint16_t RowID(const void* row) {
    uint16_t id;
    std::memcpy(&id, row, 2);
    return id;
}

} // namespace charged_table

template <class Row>
class ChargedItemEffectDataBox {
public:
    struct Index {
        uint16_t itemID;
        const Row* row;
    };

    // Start: the file read and built; a bad row stops the server. A null
    // effect leaves the items' use effects as they are.
    void cideb_Load(const char* path, const UseEffect::UseItemBase* effect, uint16_t useSkill) {
        table_.bdb_ReadData(path);
        std::vector<Row> rows;
        for (uint32_t i = 0; const Row* r = table_.bdb_GetRow(i); ++i) rows.push_back(*r);
        if (!cideb_Build(rows.data(), uint32_t(rows.size()), effect, useSkill))
            g_Assert.ac_AssertExit("ChargedItemEffectDataBox<T>::cideb_Load");
    }
    // The rows in file order; false (with the line) at the first bad row.
    bool cideb_Build(const Row* rows, uint32_t count, const UseEffect::UseItemBase* effect, uint16_t useSkill) {
        useSkill_ = useSkill;
        rows_.assign(rows, rows + count);
        index_.clear();
        for (uint32_t i = 0; i < count; ++i) {
            const Row& r = rows_[i];
            const std::string name = charged_table::RowItemName(&r);
            const uint16_t id = g_ItemDataBox.idb_IndexFromName(name.c_str());
            if (id == ItemDataBox::kNoItem) {
                g_Assert.ac_AssertFail("ChargedItemEffectDataBox::cideb_Load : Invalid item", name.c_str());
                return false;
            }
            for (const Index& earlier : index_)
                if (charged_table::RowID(earlier.row) == charged_table::RowID(&r)) {
                    g_Assert.ac_AssertFail("ChargedItemEffectDataBox<T>::cideb_Load : Same Handle",
                                           int(charged_table::RowID(&r)));
                    return false;
                }
            index_.push_back({id, &r});
            if (effect != nullptr && !charged_table::KeepsClassEffect(id))
                UseEffect::g_UsedItemEffect.uie_SetEffect(id, effect, useSkill);
        }
        return true;
    }
    // The first row of the item; null when none.
    const Row* cideb_FindByItem(uint16_t itemID) const {
        for (const Index& i : index_)
            if (i.itemID == itemID) return i.row;
        return nullptr;
    }
    const Row* cideb_FindByID(uint16_t id) const {
        for (const Index& i : index_)
            if (charged_table::RowID(i.row) == id) return i.row;
        return nullptr;
    }
    // The item of a row of this box; kNoItem when none.
    uint16_t cideb_ItemOf(const Row* row) const {
        for (const Index& i : index_)
            if (i.row == row) return i.itemID;
        return ItemDataBox::kNoItem;
    }
    const std::vector<Index>& cideb_Index() const { return index_; }
    uint16_t cideb_UseSkill() const { return useSkill_; }

private:
    BinaryDataBox<Row> table_;
    std::vector<Row> rows_;
    std::vector<Index> index_;
    uint16_t useSkill_ = 0xFFFF;
};

extern ChargedItemEffectDataBox<ChargedEffect> g_ChargedBuffDataBox;

// The charged items the player may erase (4/302).
class CChargedDeletableBuff {
public:
    // Start: false (with the line) at a bad row.
    bool cdb_Load();
    bool cdb_Build(const std::vector<std::string>& itemNames);
    // Every listed item has a charged-buff row (false with the line).
    bool cdb_CheckRows() const;
    bool cdb_IsDeletable(uint16_t itemID) const;

private:
    std::vector<uint16_t> items_;
};

extern CChargedDeletableBuff g_ChargedDeletableBuff;
