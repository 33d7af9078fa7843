#pragma once
// Extra effects of some skills and abnormal states ("World/MiscDataTable.txt").
// Until they are built, loading reads the file.
#include "foundation/OrvelScript.h"

class MiscDataTable {
public:
    // A file that cannot be read stops the server.
    void mdt_Load();
    OrvelScript& mdt_Script() { return doc_; }

private:
    OrvelScript doc_;
};

extern MiscDataTable g_MiscDataTable;
