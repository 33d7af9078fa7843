#pragma once
// Functions of usable items ("World/ItemUseFunction.txt"): per item its show
// flag and a function keyword that picks its use effect.
#include "foundation/OrvelScript.h"

class ItemUseFunction {
public:
    // A file that cannot be read, an unknown item or keyword stops the server.
    void iuf_Load();
    // The records of a read document into the use-effect table; false (with
    // the line) at the first unknown item or keyword.
    bool iuf_Apply(OrvelScript& doc);
    OrvelScript& iuf_Script() { return doc_; }

private:
    OrvelScript doc_;
};

extern ItemUseFunction g_ItemUseFunction;
