#pragma once
// Damage rates by soul ("DamageBySoul.txt", table "DamageBySoul"). Until
// the damage formulas are built, loading reads the file.
#include "foundation/OrvelScript.h"

namespace DamageBySoul {

class SoulDamageContainer {
public:
    // The world's file, else the shared one; neither stops the server.
    void sdc_Load(const char* worldName);
    OrvelScript& sdc_Script() { return doc_; }

private:
    OrvelScript doc_;
};

extern SoulDamageContainer g_SoulDamageContainer;

} // namespace DamageBySoul
