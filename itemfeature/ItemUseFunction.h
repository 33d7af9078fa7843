#pragma once
// Functions of usable items ("World/ItemUseFunction.txt"). Until they are
// built, loading reads the file.
#include "foundation/OrvelScript.h"

class ItemUseFunction {
public:
    // A file that cannot be read stops the server.
    void iuf_Load();
    OrvelScript& iuf_Script() { return doc_; }

private:
    OrvelScript doc_;
};

extern ItemUseFunction g_ItemUseFunction;
