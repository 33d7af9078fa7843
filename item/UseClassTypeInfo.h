#pragma once
// Use classes ("UseClassTypeInfo.orv"): each names a set of character classes
// (a record: 32-bit use class, then one byte for each class 1 to 27, 1 when
// the class belongs). An item's use class says who may use it; the class
// change and the equip checks ask which use class a class belongs to.
#include <cstdint>

#include "foundation/DataReader.h"
#include "item/ItemTableRows.h"

class UseClassTypeInfoBox {
public:
    static constexpr int kClasses = 27;
    // The use classes that stand for a base class, in the order they are tried.
    static constexpr uint32_t kBaseClasses[6] = {5, 13, 19, 25, 32, 34};

    // A table that does not load stops the server.
    void ucti_Load();
    // The same read from a path, false when it does not load.
    bool ucti_TryLoad(const char* path);
    const BinaryDataBox<UseClassTypeInfo>& ucti_Rows() const { return rows_; }

    // Bit c set for every class c of the use class; 0 for an unknown one.
    uint64_t ucti_Mask(uint32_t useClass) const;
    // Whether the class is in the use class (no class from 64 on is).
    bool ucti_Contains(uint32_t useClass, uint32_t characterClass) const;
    // The first use class whose mask is the class's bit alone; 0 for none.
    uint32_t ucti_SingleClass(uint32_t characterClass) const;
    // The first of kBaseClasses that holds the class; 0 for none.
    uint32_t ucti_BaseClass(uint32_t characterClass) const;
    // n for a mask that is 2 to the n, else 0.
    static uint32_t ucti_BitIndex(uint64_t mask);
    static uint64_t MakeBit64(uint32_t n) { return n < 64 ? uint64_t(1) << n : 0; }

private:
    static uint64_t RowMask(const UseClassTypeInfo* row);

    BinaryDataBox<UseClassTypeInfo> rows_;
};

extern UseClassTypeInfoBox g_UseClassTypeInfo;
