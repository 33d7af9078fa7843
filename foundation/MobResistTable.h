#pragma once
// The monster resistance table (MobResist.orv), looked up by resistance name.
#include <cstdint>

#include "foundation/DataBoxRows.h"
#include "foundation/DataBoxLoad.h"
#include "foundation/DataReader.h"

class MobResistTable {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr const char* kPath = "../9Data/Orvel/MobResist.orv";

    // Start-up load: a missing or mismatched table stops the server.
    bool Load(const char* path = kPath);
    // The same load answering false (after the reader's failure lines).
    bool mrt_TryLoad(const char* path = kPath);

    // The index of the first row whose name equals name (exact, case-sensitive);
    // an unknown name logs and stops the server.
    uint16_t operator[](const char* name) const;
    // The same search without a stop: kNone when no row has the name.
    uint16_t mrt_Find(const char* name) const;
    // The row of an index; null when index >= the row count.
    const MobResist* mrt_FromIndex(uint32_t index) const;
    uint32_t mrt_GetCount() const { return box_.dr_GetRecordCount(); }

    // The failure line of an unknown name; answers the stop text.
    static DataBoxStop mrt_ReportUnknown(const char* name);

private:
    BinaryDataBox<MobResist> box_;
};

extern MobResistTable g_MobResistTable;
