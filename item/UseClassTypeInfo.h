#pragma once
// Use-class types of items ("UseClassTypeInfo.orv"). Until they are used,
// loading reads and checks the table.
#include "foundation/DataReader.h"
#include "item/ItemTableRows.h"

class UseClassTypeInfoBox {
public:
    // A table that does not load stops the server.
    void ucti_Load();
    const BinaryDataBox<UseClassTypeInfo>& ucti_Rows() const { return rows_; }

private:
    BinaryDataBox<UseClassTypeInfo> rows_;
};

extern UseClassTypeInfoBox g_UseClassTypeInfo;
