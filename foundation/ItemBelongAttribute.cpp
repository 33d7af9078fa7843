/*
 * Reads the belong table into a local box and copies its rows into an array indexed by type, so
 * lookups do not depend on the box afterwards.
 */
#include "foundation/ItemBelongAttribute.h"

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataReader.h"

ItemBelongAttribute g_ItemBelongAttribute;

bool ItemBelongAttribute::LoadBelongTypeInfo(const char* path) {
    FUNCTION_TRACE("ItemBelongAttribute::LoadBelongTypeInfo");
    return DataBoxStopOnFailure(iba_TryLoad(path));
}

DataBoxStop ItemBelongAttribute::iba_TryLoad(const char* path) {
    BinaryDataBox<BelongTypeInfo> box;
    if (!box.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";
    uint32_t count = box.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const BelongTypeInfo* row = box.bdb_GetRow(i);
        uint32_t type = DataBoxField::U32(row, BelongTypeInfoField::kType);
        // Rows of type 11 and above are passed over; a repeated type keeps its last row, and a
        // type without a row keeps what its slot held before.
        if (type < kTypeCount) types_[type] = *row;
    }
    return nullptr;
}

uint8_t ItemBelongAttribute::iba_EquipBelong(uint32_t type) const {
    return type < kTypeCount ? DataBoxField::U8(&types_[type], BelongTypeInfoField::kEquipBelong) : 0;
}
