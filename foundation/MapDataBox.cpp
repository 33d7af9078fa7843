/*
 * Reads the map table and builds two ways into it: an array of row pointers indexed by map id, and
 * a trie from map name to id. The pointers lead into the table's own buffer, so the rows stay
 * valid only while that table stays loaded.
 */
#include "foundation/MapDataBox.h"

#include <new>

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"

MapDataBox g_MapDataBox;

bool MapDataBox::mdb_Load() {
    FUNCTION_TRACE("MapDataBox::mdb_Load");
    return DataBoxStopOnFailure(mdb_TryLoad(kPath));
}

DataBoxStop MapDataBox::mdb_TryLoad(const char* path) {
    constexpr const char* kStop = "MapDataBox::mdb_Load";
    // The old index goes before the table is read again, so no pointer into the former rows
    // remains.
    byID_.reset();
    idCount_ = 0;
    names_.bt_Init();
    if (!box_.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";

    uint32_t count = box_.dr_GetRecordCount();
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t id = DataBoxField::U16(box_.bdb_GetRow(i), MapInfoField::kID);
        if (id > largest) largest = id;
    }
    // Sized by the largest id, not the row count: ids 0, 1 and 5 need six slots.
    uint32_t idCount = count ? largest + 1 : 0;
    if (idCount) {
        // The closing parentheses zero the array, so ids without a row answer null.
        byID_.reset(new (std::nothrow) const MapInfo*[idCount]());
        if (!byID_) {
            g_Assert.ac_AssertFail("MapDataBox::mdb_Load : Memory leak for index in MapInfo", int(idCount));
            return kStop;
        }
    }
    idCount_ = idCount;
    for (uint32_t i = 0; i < count; ++i) {
        const MapInfo* row = box_.bdb_GetRow(i);
        uint16_t id = DataBoxField::U16(row, MapInfoField::kID);
        byID_[id] = row;
        DataBoxField::Name name(row, MapInfoField::kName, MapInfoField::kNameWidth);
        if (!DataBoxTrieInsert(names_, name, id)) {
            g_Assert.ac_AssertFail("MobDataBox::ReadData : memory leak for BTree", int(id));
            return kStop;
        }
    }
    return nullptr;
}

const MapInfo* MapDataBox::operator[](uint32_t id) const {
    if (!byID_ || id >= idCount_) return nullptr;
    return byID_[id];
}
