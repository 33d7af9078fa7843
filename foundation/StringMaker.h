#pragma once
// The one text builder for operator information texts: 1024 bytes, appended
// to whole or not at all (a text that does not fit with its terminator is
// dropped, never cut). Users reset it before building a text, then hand it
// to a finisher, which sends the text to a world object as a notice.
#include <cstdint>

#include "foundation/Names.h"

namespace OrvelObjectClass {
class OrvelObject;
}
class ItemInventoryCell;

namespace StringMaker {

class Maker;

// Holds the object the text goes to: the world sends it as the object's
// notice (WorldService); until the world is installed texts go nowhere.
class Finisher {
public:
    explicit Finisher(OrvelObjectClass::OrvelObject& target) : fi_Target(target) {}
    void fi_Send(const Maker& maker) const;

private:
    OrvelObjectClass::OrvelObject& fi_Target;
};

class Maker {
public:
    static constexpr uint32_t kSize = 1024;

    void mk_Reset() { mk_Length = 0; mk_Buffer[0] = 0; }
    const char* mk_Text() const { return mk_Buffer; }
    uint32_t mk_Size() const { return mk_Length; }

    Maker& operator<<(const char* str);
    Maker& operator<<(char chr);
    Maker& operator<<(int num);
    Maker& operator<<(const Name3* id);
    // The cell's item id, as the item subsystem reads it (item::Service).
    Maker& operator<<(const ItemInventoryCell* iic);
    Maker& operator<<(const Finisher& fin);

private:
    char mk_Buffer[kSize] = {};
    uint32_t mk_Length = 0;
};

extern Maker g_Maker;

} // namespace StringMaker
