#pragma once
// Inside the item kinds: the shared pieces of the kinds' bodies. Attribute
// byte numbers count from the first attribute byte; numbers are
// little-endian and unaligned.
#include <cstdint>
#include <cstring>
#include <ctime>

#include "item/ItemRecord.h"

class ItemAttributeClass;

namespace ItemKinds {

// The 39 kinds by class (class 32 is the default kind).
void FillTable(const ItemAttributeClass* (&table)[39]);
// The gear kinds (Amulet 4, Weapon 5, Armor 6, Shield 7, Boot 8,
// Bracelet 38); null for other classes.
const ItemAttributeClass* GearKind(uint32_t itemClass);

// 7/4: the slot emptied (5 bytes).
int MakeUnequipPacket(uint16_t owner, uint8_t* out, uint8_t equipSlot);
// 7/2: owner, item, slot (7 bytes).
int MakeLookPacket(uint16_t owner, uint8_t* out, uint16_t itemID, uint8_t equipSlot);
// 7/3: owner, item, upgrade level, slot (8 bytes).
int MakeUpgradedPacket(uint16_t owner, uint8_t* out, uint16_t itemID, uint8_t upgrade, uint8_t equipSlot);
// 7/5: owner, item, upgrade level, slot, title monster, title level (11 bytes).
int MakeWeaponPacket(uint16_t owner, uint8_t* out, uint16_t itemID, uint8_t upgrade, uint8_t equipSlot,
                     uint16_t titleMob, uint8_t titleLevel);

inline uint16_t Get16(const uint8_t* a, int at) { return uint16_t(a[at] | a[at + 1] << 8); }
inline uint32_t Get32(const uint8_t* a, int at) {
    return uint32_t(a[at]) | uint32_t(a[at + 1]) << 8 | uint32_t(a[at + 2]) << 16 | uint32_t(a[at + 3]) << 24;
}
inline void Put16(uint8_t* a, int at, uint32_t v) {
    a[at] = uint8_t(v);
    a[at + 1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* a, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) a[at + i] = uint8_t(v >> (8 * i));
}
inline void Zero(uint8_t* a, int at, int n) { std::memset(a + at, 0, size_t(n)); }

// One creation option: "-" and a letter (upper case here), then its text.
struct Option {
    char letter = 0;      // 0 when the text is not an option
    const char* rest = "";
    bool Number(int* n) const;            // "%d"
    bool TwoNumbers(int* a, int* b) const;  // "%d/%d"
};
Option ParseOption(const char* text);

// The random-option block (and the Amulet's stat block): a count byte,
// (entries << 1) | flag, then up to 8 entries of {8-bit kind, 16-bit value}.
struct OptionBlock {
    static constexpr int kMaxEntries = 8;
    static constexpr int kBytes = 1 + 3 * kMaxEntries;
    static int Entries(const uint8_t* a, int at) { return a[at] >> 1; }
    // Empty: count byte 1, entries zero.
    static void Clear(uint8_t* a, int at) {
        a[at] = 1;
        Zero(a, at + 1, 3 * kMaxEntries);
    }
    // Appended when fewer than 8 are held; no check for a kind already there.
    static void Add(uint8_t* a, int at, uint32_t kind, uint32_t value) {
        if (a[at] >= 2 * kMaxEntries) return;
        const int e = at + 1 + 3 * Entries(a, at);
        a[e] = uint8_t(kind);
        Put16(a, e + 1, value);
        a[at] = uint8_t(a[at] + 2);
    }
};

// The attribute form of a fixed size: the first n attribute bytes.
uint8_t* WriteFixed(const ItemRecord& r, uint8_t* out, int n);
// Null (logged under who) when fewer than n bytes are left.
const uint8_t* ReadFixed(ItemRecord& r, const uint8_t* in, const uint8_t* end, int n, const char* who);

// A form with a counted tail: head bytes (the count byte among them, at
// countAt), then count entries of entrySize bytes.
struct CountedForm {
    int head;
    int countAt;
    int entrySize;
    int maxEntries;
    int (*count)(uint8_t countByte);
    int Size(const uint8_t* attr) const {
        const int n = count(attr[countAt]);
        return head + entrySize * (n < maxEntries ? n : maxEntries);
    }
};
uint8_t* WriteCounted(const CountedForm& f, const ItemRecord& r, uint8_t* out);
// Null, logged under who, when the head or the tail runs past end or the
// count is above its maximum.
const uint8_t* ReadCounted(const CountedForm& f, ItemRecord& r, const uint8_t* in, const uint8_t* end,
                           const char* who);

// A packed date of the local time moved hours ahead of hourOfDay:
// 0x76BBECFF for hours <= 0.
uint32_t EndDateAfter(int hours, const struct tm& local, int hourOfDay);

} // namespace ItemKinds
