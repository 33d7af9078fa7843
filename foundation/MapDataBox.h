#pragma once
// The map table (MapInfo.orv) by map id and by map name.
#include <cstdint>
#include <memory>

#include "foundation/BTree.h"
#include "foundation/DataBoxLoad.h"
#include "foundation/DataBoxRows.h"
#include "foundation/DataReader.h"
#include "foundation/Names.h"

class MapDataBox {
public:
    static constexpr const char* kPath = "../9Data/Orvel/MapInfo.orv";

    MapDataBox() = default;
    MapDataBox(const MapDataBox&) = delete;
    MapDataBox& operator=(const MapDataBox&) = delete;

    // Start-up form: a wrong table or a failed trie insert stops the server.
    bool mdb_Load();
    DataBoxStop mdb_TryLoad(const char* path = kPath);

    // The row of a map id; null when no row has it.
    const MapInfo* operator[](uint32_t id) const;
    // The map id of a zero-terminated map name; -1 when unknown.
    int32_t mdb_IDFromName(const char* name) const { return names_.bt_Find(name); }
    // The same for a 12-byte map name that may fill its field.
    int32_t mdb_IDFromName(const Name3& name) const { return names_.bt_FindName(name); }
    uint32_t mdb_GetIDCount() const { return idCount_; }
    uint32_t mdb_GetRowCount() const { return box_.dr_GetRecordCount(); }

private:
    BinaryDataBox<MapInfo> box_;
    std::unique_ptr<const MapInfo*[]> byID_;
    uint32_t idCount_ = 0;
    BTree names_;
};

extern MapDataBox g_MapDataBox;
