/*
 * Reads the table of map buffs, groups its rows by map index and gives a player the states of his
 * map. Loading checks that each row's map and state exist and stops at the first bad row.
 * mbdb_ApplyMapBuff depends on a finished load, since it reads only the grouped rows.
 */
#include "world/MapBuffDataBox.h"

#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "foundation/ServerTick.h"
#include "world/OrvelObject.h"

MapBuffDataBox g_MapBuffDataBox;

namespace {
// The length is bounded by the field's size, since a name that fills the field has no NUL.
int32_t AbstateIndex(const MapBuff* row) {
    std::string name(row->abstateName, strnlen(row->abstateName, sizeof row->abstateName));
    return abstate::service().asd_FindIndex(name.c_str());
}
} // namespace

WorldLoadStop MapBuffDataBox::mbdb_TryLoad() {
    FUNCTION_TRACE("MapBuffDataBox::mbdb_Load");
    static constexpr char kFatal[] = "MapBuffDataBox::mbdb_Load";
    // Cleared before the read because the lists point at rows inside mbdb_Box, which the read may
    // replace.
    mbdb_ByMap.clear();
    char path[512];
    WorldDataPath(path, sizeof path, "MapBuff.orv");
    if (!mbdb_Box.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";
    for (uint32_t i = 0; i < mbdb_Box.dr_GetRecordCount(); ++i) {
        const MapBuff* row = mbdb_Box.bdb_GetRow(i);
        if (!row) {
            g_Assert.ac_AssertFail("MapBuffDataBox::mbdb_Load : MapBuff NULL", int(i));
            return kFatal;
        }
        Name3 map;
        std::memcpy(map.fn_Bytes, row->mapName, 12);
        int32_t index = g_MapDataBox.mdb_IDFromName(map);
        if (index < 0) {
            g_Assert.ac_AssertFail("MapBuffDataBox::mbdb_Load : Invalid Map Name", NameStringRing::nsr_Name3(map));
            return kFatal;
        }
        if (AbstateIndex(row) < 0) {
            std::string name(row->abstateName, strnlen(row->abstateName, sizeof row->abstateName));
            g_Assert.ac_AssertFail("MapBuffDataBox::mbdb_Load : Invalid Abstate Name", name.c_str());
            return kFatal;
        }
        // Only the pointer is stored, so mbdb_Box must keep its rows for as long as the lists are
        // used. Rows of one map keep the file's order.
        mbdb_ByMap[index].push_back(row);
    }
    return nullptr;
}

uint32_t MapBuffDataBox::mbdb_MapKindToBuffType(uint32_t mapKind) {
    switch (mapKind) {
    case 0: return 0;
    case 1:
    case 3: return 1;
    case 2: return 2;
    default: return 3;
    }
}

const std::vector<const MapBuff*>* MapBuffDataBox::mbdb_Rows(int32_t mapIndex) const {
    auto it = mbdb_ByMap.find(mapIndex);
    return it == mbdb_ByMap.end() ? nullptr : &it->second;
}

void MapBuffDataBox::mbdb_ApplyMapBuff(int32_t mapIndex, uint32_t category, OrvelObjectClass::OrvelObject* object) const {
    if (!object || object->so_ObjectType() != ObjectKind::Player) return;
    const std::vector<const MapBuff*>* rows = mbdb_Rows(mapIndex);
    if (!rows) return;
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(*object);
    for (const MapBuff* row : *rows) {
        if (row->category != category) continue;
        int32_t index = AbstateIndex(row);
        if (index < 0) continue;
        // A state that could not be set is neither reported to the player nor broadcast.
        if (!ops.so_AbnormalState_Set(*object, uint16_t(index), 1, ServerTick::Now(), nullptr)) continue;
        ops.so_AbnormalState_Inform(*object, uint16_t(index));
        ops.so_AbnormalState_BroadcastSet(*object, uint16_t(index));
    }
}
