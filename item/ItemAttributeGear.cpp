// The gear kinds: weapons, armour (armour, shields, boots), amulets and
// bracelets. Each has a fixed head ending in a random-option block, the
// block being the counted tail of its attribute form.
#include <algorithm>
#include <cstring>

#include "foundation/RandomTable.h"
#include "item/ItemAttribute.h"
#include "item/ItemAttributeKinds.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemFeatureTableRows.h"

using namespace ItemKinds;

namespace {

// The count byte holds the number of entries in its upper seven bits and a flag in bit 0, so 6 and
// 7 both mean three entries.
int OptionCount(uint8_t b) { return b >> 1; }

// Where a gear kind keeps its fields.
struct GearLayout {
    // All positions are byte offsets into ir_Attr. Changing one changes both the stored record and
    // the wire form, as the head is written as it lies in the record.
    int block;       // the random-option block's count byte
    int optionByte;
    int upgrade;
    int belong;
    int endDate;
    const char* name;
    // The head runs up to and including the count byte, then come 3 bytes per entry. For the
    // weapon the head is 65 bytes, so three options give 65 + 9 = 74 bytes and the full eight give
    // 89.
    CountedForm Form() const { return CountedForm{block + 1, block, 3, OptionBlock::kMaxEntries, OptionCount}; }
};

// The fields sit close together: the end date takes bytes 59-62, the option byte 63 and the block
// starts at 64. A widened field would run into its neighbour.
constexpr GearLayout kWeapon{64, 63, 0, 3, 59, "ItemAttrCls_Weapon"};
constexpr GearLayout kArmor{12, 11, 0, 3, 7, "ItemAttrCls_Armor"};
// The amulet's stat block fills bytes 11-35 between the upgrade level and the option byte, which
// is why its option block starts so much later than the bracelet's.
constexpr GearLayout kAmulet{37, 36, 8, 4, 0, "ItemAttrCls_Amulet"};
constexpr GearLayout kBracelet{12, 11, 8, 4, 0, "ItemAttrCls_Bracelet"};

// The layout is a template argument, so every offset is fixed at compile time and the objects
// carry no data. Derived kinds add creation, packets and whatever other fields they own.
template <const GearLayout& L, uint8_t Class>
class GearKindOf : public ItemAttributeClass {
public:
    bool iac_IsLotItem() const override { return false; }
    uint8_t iac_ItemClass() const override { return Class; }
    uint8_t* iac_WriteAttribute(const ItemRecord& r, uint8_t* out) const override {
        return WriteCounted(L.Form(), r, out);
    }
    const uint8_t* iac_ReadAttribute(ItemRecord& r, const uint8_t* in, const uint8_t* end) const override {
        return ReadCounted(L.Form(), r, in, end, L.name);
    }
    int iac_AttributeSize(const uint8_t* a) const override { return L.Form().Size(a); }
    uint8_t iac_GetUpgradeLevel(const ItemRecord& c) const override { return c.ir_Attr[L.upgrade]; }
    // Points into the record itself: writing through it changes the item, and it is valid only as
    // long as the record.
    uint8_t* iac_GetEndDate(ItemRecord& r) const override { return r.ir_Attr + L.endDate; }
    uint8_t* iac_GetRandomOption(ItemRecord& r) const override { return r.ir_Attr + L.block; }
    uint8_t iac_GetOptionByte(const ItemRecord& r) const override { return r.ir_Attr[L.optionByte]; }
    void iac_SetOptionByte(ItemRecord& r, uint8_t v) const override { r.ir_Attr[L.optionByte] = v; }
    uint32_t iac_GetBelongWord(const ItemRecord& c) const override { return Get32(c.ir_Attr, L.belong); }
    // The comma expression stores the value and then answers 1, where the default kind stores
    // nothing and answers 0.
    int iac_SetBelongWord(ItemRecord& c, uint32_t v) const override { return Put32(c.ir_Attr, L.belong, v), 1; }

protected:
    // -P k/v adds a random option; -PI sets the block's flag.
    static void ApplyP(ItemRecord& cell, const Option& o) {
        // The letter test comes first because -PI carries no numbers. Only bit 0 is set, so the
        // entry count above it is kept.
        if (o.rest[0] == 'I' || o.rest[0] == 'i') {
            cell.ir_Attr[L.block] |= 1;
            return;
        }
        int k = 0, v = 0;
        // "-P3/70" gives k = 3 and v = 70. Text that doesn't parse as two numbers adds nothing.
        if (o.TwoNumbers(&k, &v)) OptionBlock::Add(cell.ir_Attr, L.block, uint32_t(k), uint32_t(v));
    }
    static void DrawOptions(const OrvelReward& row, ItemRecord& cell) {
        // The 16-bit value at byte 60 of the row selects what is drawn, and the service writes
        // straight into the record's block.
        itemfeature::service().ocs_make(Get16(row.raw, 60), cell.ir_Attr + L.block);
        // The block never holds more than its 8 entries.
        if (OptionBlock::Entries(cell.ir_Attr, L.block) > OptionBlock::kMaxEntries)
            cell.ir_Attr[L.block] = uint8_t(2 * OptionBlock::kMaxEntries | (cell.ir_Attr[L.block] & 1));
    }
    // The upgrade level drawn from the row's ten 16-bit weights (bytes 40-59).
    static uint8_t DrawUpgrade(const OrvelReward& row) {
        // A weighted draw: each weight is taken off the roll until one exceeds what is left. With
        // weights 700, 200, 100 and a roll of 750, 50 is left after the first, 200 exceeds it, and
        // the level is 1.
        uint32_t left = g_RandomTable.rt_PerMille();
        for (int i = 0; i < 10; ++i) {
            const uint32_t w = Get16(row.raw, 40 + 2 * i);
            // The strict comparison means a weight of 0 can never be picked, even when nothing is
            // left of the roll.
            if (w > left) return uint8_t(i);
            left -= w;
        }
        // Reached when the ten weights together do not exceed the roll, so any share the row
        // leaves unassigned counts as level 0.
        return 0;
    }
};

// --- weapons ---

constexpr int kTitleCounters = 7;   // 3 x {16-bit monster, 32-bit count}
// The monster whose title is displayed, 0xFFFF for none. It follows the three counters, which take
// bytes 7-24.
constexpr int kTitleShown = 25;
// Twenty bytes of text at 27-46, with byte 47 kept as a closing zero. Code that rewrites the text
// therefore clears 21 bytes.
constexpr int kTitleText = 27, kTitleTextBytes = 20;
// Three sockets of 3 bytes each, a 16-bit value and one more byte, fill 48-56. The count comes
// right after them.
constexpr int kSockets = 48, kSocketCount = 57;
// Kill counts use the low 28 bits of their word, up to 268,435,455. The top four bits are separate
// and must survive a change of the count.
constexpr uint32_t kKillMask = 0x0FFFFFFF;

class ItemAttrCls_Weapon final : public GearKindOf<kWeapon, 5> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* text) const override {
        uint8_t* a = cell.ir_Attr;
        // Done for every option, even an unknown one, so a value given to iac_SetOptionByte has to
        // be set after the options are applied.
        a[kWeapon.optionByte] = 0;
        const Option o = ParseOption(text);
        int n = 0;
        switch (o.letter) {
        // The full reset that iac_InitFromReward builds on. Monster ids and socket values are
        // emptied with 0xFFFF, not 0, because the counter search takes 0xFFFF as free.
        case 'O':
            Zero(a, 0, 3);
            FreeCounters(a);
            Put16(a, kTitleShown, 0xFFFF);
            // One zero byte is enough to empty the text, since iac_GetTitleText stops at the first
            // zero.
            a[kTitleText] = 0;
            a[37] = 0;
            Put32(a, kWeapon.endDate, 0);
            Put32(a, kWeapon.belong, 0);
            EmptySockets(a, 255);
            a[kSocketCount] = 0;
            a[58] = 0;
            OptionBlock::Clear(a, kWeapon.block);
            break;
        case 'P': ApplyP(cell, o); break;
        case 'U': if (o.Number(&n)) a[0] = uint8_t(n); break;
        case 'S': if (o.Number(&n)) a[1] = uint8_t(n); break;
        // Held to 0-2: -4 becomes 0 and 9 becomes 2.
        case 'E': if (o.Number(&n)) a[kSocketCount] = uint8_t(n < 0 ? 0 : n > 2 ? 2 : n); break;
        default: break;
        }
        return itemID;
    }
    void iac_InitFromReward(uint16_t itemID, const OrvelReward& row, ItemRecord& cell) const override {
        // Has to come first: the reset zeroes the upgrade level, option block and socket count
        // that the lines below fill in.
        iac_ApplyOption(itemID, cell, "-o");
        cell.ir_Attr[2] = 0;
        cell.ir_Attr[0] = DrawUpgrade(row);
        DrawOptions(row, cell);
        const int sockets = itemfeature::service().GetEnchantSocketRateData(itemID);
        // A negative answer leaves the count at the 0 set by the reset.
        if (sockets >= 0) cell.ir_Attr[kSocketCount] = uint8_t(sockets > 2 ? 2 : sockets);
    }
    bool iac_InitNewItem(ItemRecord& cell, const uint8_t*, int, uint16_t) const override {
        uint8_t* a = cell.ir_Attr;
        a[0] = 0;
        // Counters must be marked 0xFFFF explicitly. In a zeroed record they would read as taken
        // by monster 0, and iac_AddTitleMonster would find no room.
        FreeCounters(a);
        OptionBlock::Clear(a, kWeapon.block);
        EmptySockets(a, 0);
        // Three sockets are all the layout holds.
        const int sockets = itemfeature::service().GetEnchantSocketRateData(cell.ir_ItemID);
        a[kSocketCount] = uint8_t(sockets < 0 ? 0 : sockets > 3 ? 3 : sockets);
        a[58] = 0;
        return true;
    }
    int iac_MakeEquipPacket(uint16_t owner, uint8_t* out, const ItemRecord& r, uint8_t slot, uint16_t* titleMob,
                            uint8_t* titleLevel) const override {
        const uint16_t mob = Get16(r.ir_Attr, kTitleShown);
        uint8_t level = 0;
        if (mob != 0xFFFF) {
            // The shown monster may have no counter any more. The title is then still sent, with
            // level 0.
            const int c = Counter(r.ir_Attr, mob);
            // The kill count lies 2 bytes after the monster id, and its high bits are masked off
            // so they can't inflate the level.
            if (c >= 0) level = itemfeature::service().wtd_Level(mob, Get32(r.ir_Attr, c + 2) & kKillMask);
        }
        // Both outputs are optional here. When given, they receive the same monster and level that
        // go into the packet.
        if (titleMob) *titleMob = mob;
        if (titleLevel) *titleLevel = level;
        return MakeWeaponPacket(owner, out, r.ir_ItemID, r.ir_Attr[0], slot, mob, level);
    }
    int iac_AddTitleMonster(ItemRecord& cell, uint16_t mobID, const char* titleText) const override {
        uint8_t* a = cell.ir_Attr;
        // The duplicate test precedes the search for a free counter, so a monster already counted
        // answers 1 even when all three are taken.
        if (Counter(a, mobID) >= 0) return 1;
        // Free counters hold 0xFFFF as their monster, so the ordinary search finds the first of
        // them.
        const int free = Counter(a, 0xFFFF);
        if (free < 0) return 2;
        // The text is replaced only when the first monster goes into an empty set. A second or
        // third monster joins the existing title and its titleText is ignored.
        bool allFree = true;
        for (int i = 0; i < 3; ++i) allFree = allFree && Get16(a, kTitleCounters + 6 * i) == 0xFFFF;
        if (allFree) {
            // The whole field is zeroed first, so a shorter title leaves no remains of a longer
            // one, and 20 copied bytes still end in a zero.
            Zero(a, kTitleText, kTitleTextBytes + 1);
            if (titleText) std::memcpy(a + kTitleText, titleText, strnlen(titleText, kTitleTextBytes));
        }
        // Only the id is written. The count is already 0, because FreeCounters and
        // iac_ClearTitleMonster zero it whenever they free a counter.
        Put16(a, free, mobID);
        return 0;
    }
    int64_t iac_AddTitleKill(ItemRecord& cell, uint16_t mobID, uint32_t kills) const override {
        const int c = Counter(cell.ir_Attr, mobID);
        if (c < 0) return -1;
        // The whole word is kept, as its high bits are put back below. For 0x1FFFFFFE and 5 kills
        // the count part is 268,435,454, the sum is held at 268,435,455, and 0x1FFFFFFF is stored.
        const uint32_t word = Get32(cell.ir_Attr, c + 2);
        // Held at the mask: a carry would reach the high bits' flags.
        const int64_t sum = std::min<int64_t>(int64_t(word & kKillMask) + kills, kKillMask);
        // The answer is the bare count, without the high bits that stay in the stored word.
        Put32(cell.ir_Attr, c + 2, (word & ~kKillMask) | uint32_t(sum));
        return sum;
    }
    bool iac_GetTitleSlot(const ItemRecord& cell, int slot, uint16_t* mobID, uint32_t* kills) const override {
        // Out-of-range slots answer false with the outputs unwritten. For slots 0-2 both pointers
        // are written without a test and must not be null.
        if (slot < 0 || slot >= 3) return false;
        *mobID = Get16(cell.ir_Attr, kTitleCounters + 6 * slot);
        *kills = Get32(cell.ir_Attr, kTitleCounters + 6 * slot + 2) & kKillMask;
        return true;
    }
    bool iac_ClearTitleMonster(ItemRecord& cell, uint16_t mobID) const override {
        // 0xFFFF marks a free counter, so searching for it would find an empty slot and report it
        // as cleared.
        const int c = mobID == 0xFFFF ? -1 : Counter(cell.ir_Attr, mobID);
        if (c < 0) return false;
        Put16(cell.ir_Attr, c, 0xFFFF);
        // The entire word goes to 0, high bits included, so the next monster in this slot inherits
        // nothing.
        Put32(cell.ir_Attr, c + 2, 0);
        return true;
    }
    std::string_view iac_GetTitleText(const ItemRecord& cell) const override {
        const char* t = reinterpret_cast<const char*>(cell.ir_Attr + kTitleText);
        // A view into the record, not a copy: it changes with the record and must not outlive it.
        // The length limit covers a text that uses all 20 bytes.
        return std::string_view(t, strnlen(t, kTitleTextBytes));
    }
    // A null text just empties the title, and a longer one is cut to 20 bytes. The counters are
    // not touched.
    bool iac_SetTitleText(ItemRecord& cell, const char* text) const override {
        Zero(cell.ir_Attr, kTitleText, kTitleTextBytes + 1);
        if (text) std::memcpy(cell.ir_Attr + kTitleText, text, strnlen(text, kTitleTextBytes));
        return true;
    }

private:
    // The attribute byte of the counter of that monster; -1 when none.
    static int Counter(const uint8_t* a, uint16_t mobID) {
        // Answers an attribute offset, 7, 13 or 19, not a slot number, so callers reach the count
        // at the result plus 2.
        for (int i = 0; i < 3; ++i)
            if (Get16(a, kTitleCounters + 6 * i) == mobID) return kTitleCounters + 6 * i;
        return -1;
    }
    static void FreeCounters(uint8_t* a) {
        for (int i = 0; i < 3; ++i) {
            Put16(a, kTitleCounters + 6 * i, 0xFFFF);
            Put32(a, kTitleCounters + 6 * i + 2, 0);
        }
    }
    static void EmptySockets(uint8_t* a, uint8_t value) {
        // The value is written to the third byte of each socket. The 16-bit part is emptied to
        // 0xFFFF in every case.
        for (int i = 0; i < 3; ++i) {
            Put16(a, kSockets + 3 * i, 0xFFFF);
            a[kSockets + 3 * i + 2] = value;
        }
    }
};

// --- armour, shields, boots ---

template <uint8_t Class>
class ArmorKind final : public GearKindOf<kArmor, Class> {
    using Base = GearKindOf<kArmor, Class>;

public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* text) const override {
        uint8_t* a = cell.ir_Attr;
        // As with weapons, any option resets this byte, while the end date and belonging word
        // change only under -O.
        a[kArmor.optionByte] = 0;
        const Option o = ParseOption(text);
        int n = 0;
        switch (o.letter) {
        case 'O':
            Zero(a, 0, 3);
            Put32(a, kArmor.endDate, 0);
            Put32(a, kArmor.belong, 0);
            OptionBlock::Clear(a, kArmor.block);
            break;
        case 'P': Base::ApplyP(cell, o); break;
        case 'U': if (o.Number(&n)) a[0] = uint8_t(n); break;
        case 'S': if (o.Number(&n)) a[1] = uint8_t(n); break;
        default: break;
        }
        return itemID;
    }
    void iac_InitFromReward(uint16_t itemID, const OrvelReward& row, ItemRecord& cell) const override {
        // The reset precedes the draws, which would otherwise be wiped. Base:: is needed below
        // because the names live in a base class that depends on a template parameter.
        iac_ApplyOption(itemID, cell, "-o");
        cell.ir_Attr[2] = 0;
        cell.ir_Attr[0] = Base::DrawUpgrade(row);
        Base::DrawOptions(row, cell);
    }
    bool iac_InitNewItem(ItemRecord& cell, const uint8_t*, int, uint16_t) const override {
        cell.ir_Attr[0] = 0;
        // Only the upgrade level and the option block are prepared. The other attribute bytes keep
        // what the record already held.
        OptionBlock::Clear(cell.ir_Attr, kArmor.block);
        return true;
    }
    int iac_MakeEquipPacket(uint16_t owner, uint8_t* out, const ItemRecord& r, uint8_t slot, uint16_t*,
                            uint8_t*) const override {
        // Needs only the item id and the upgrade level in byte 0, so the title outputs stay
        // unwritten.
        return MakeUpgradedPacket(owner, out, r.ir_ItemID, r.ir_Attr[0], slot);
    }
};
using ItemAttrCls_Armor = ArmorKind<6>;
using ItemAttrCls_Shield = ArmorKind<7>;
using ItemAttrCls_Boot = ArmorKind<8>;

// --- amulets and bracelets: no look packet, no upgrade draw ---

template <const GearLayout& L, uint8_t Class>
class JewelKind : public GearKindOf<L, Class> {
    using Base = GearKindOf<L, Class>;

public:
    int iac_MakeEquipPacket(uint16_t, uint8_t*, const ItemRecord&, uint8_t, uint16_t*, uint8_t*) const override {
        // Length 0 tells the caller there is nothing to send, and out is left untouched.
        return 0;
    }
    void iac_InitFromReward(uint16_t itemID, const OrvelReward& row, ItemRecord& cell) const override {
        // A virtual call, so the amulet's and the bracelet's own option code runs. It must precede
        // the draw, since -o clears the option block.
        this->iac_ApplyOption(itemID, cell, "-o");
        Base::DrawOptions(row, cell);
    }
    bool iac_InitNewItem(ItemRecord& cell, const uint8_t*, int, uint16_t) const override {
        cell.ir_Attr[L.upgrade] = 0;
        // Also virtual: the amulet empties its stat block, while the bracelet falls through to the
        // default kind's empty body.
        this->iac_ClearStats(cell);
        return true;
    }

protected:
    // What every option does, and -O, -P and -U; answers the option.
    Option CommonOption(ItemRecord& cell, const char* text) const {
        uint8_t* a = cell.ir_Attr;
        a[L.optionByte] = 0;
        // Unlike weapons and armour, every option clears the belonging word, so iac_SetBelongWord
        // has to be called after the last option.
        Put32(a, L.belong, 0);
        const Option o = ParseOption(text);
        int n = 0;
        if (o.letter == 'O') {
            // Bytes 9 and 10, the gap between the upgrade level and what follows it in both jewel
            // layouts.
            Zero(a, 9, 2);
            a[L.upgrade] = 0;
            this->iac_ClearStats(cell);
            Put32(a, L.endDate, 0);
            OptionBlock::Clear(a, L.block);
        } else if (o.letter == 'P') {
            Base::ApplyP(cell, o);
        } else if (o.letter == 'U' && o.Number(&n)) {
            a[L.upgrade] = uint8_t(n);
        }
        return o;
    }
};

// Built like an option block: a count byte at 11, then up to eight entries of one kind byte and a
// 16-bit value, ending at byte 35.
constexpr int kStats = 11;   // the Amulet's stat block
// Kinds 0-14 are valid. iac_GetStat answers 0 for anything above, and iac_SetStat ignores it.
constexpr uint32_t kStatKinds = 15;

class ItemAttrCls_Amulet final : public JewelKind<kAmulet, 4> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* text) const override {
        // A count byte of 1 means no entries with the flag bit set, so applying any option drops
        // the stats. It comes before CommonOption so that -O has the last word on the block.
        cell.ir_Attr[kStats] = 1;
        CommonOption(cell, text);
        return itemID;
    }
    uint16_t iac_GetStat(const ItemRecord& r, uint32_t kind) const override {
        if (kind >= kStatKinds) return 0;
        const int i = Find(r.ir_Attr, kind);
        // The value follows its kind byte, hence the offset of 1. A stat that isn't present reads
        // as 0, the same value that removes it in iac_SetStat.
        return i < 0 ? 0 : Get16(r.ir_Attr, i + 1);
    }
    void iac_SetStat(ItemRecord* r, uint32_t kind, uint16_t value) const override {
        if (r == nullptr || kind >= kStatKinds) return;
        uint8_t* a = r->ir_Attr;
        const int i = Find(a, kind);
        // Zero is never stored for a stat: a non-zero value overwrites or adds an entry, and zero
        // removes it, so no entry is spent on an empty stat.
        if (value != 0) {
            if (i >= 0) Put16(a, i + 1, value);
            else OptionBlock::Add(a, kStats, kind, value);
            return;
        }
        if (i < 0) return;
        // The offset of the last entry, where the gap ends up. With three entries it is 12 + 6 =
        // 18, and removing the one at 12 moves bytes 15-20 down to 12-17, then zeroes 18-20.
        const int last = kStats + 1 + 3 * (Entries(a) - 1);
        // Source and target overlap when more than one entry follows, which memmove allows and
        // memcpy does not.
        std::memmove(a + i, a + i + 3, size_t(last - i));
        Zero(a, last, 3);
        // One entry is worth 2 in the count byte, so three entries go from 6 to 4 and bit 0 keeps
        // its value.
        a[kStats] = uint8_t(a[kStats] - 2);
    }
    void iac_ClearStats(ItemRecord& r) const override { OptionBlock::Clear(r.ir_Attr, kStats); }

private:
    static int Entries(const uint8_t* a) {
        const int n = OptionBlock::Entries(a, kStats);
        // Cut to eight, so a larger stored count can't lead the search past the stat block into
        // the option byte and random options.
        return n < OptionBlock::kMaxEntries ? n : OptionBlock::kMaxEntries;
    }
    // Answers the entry's attribute offset, 12 for the first, or -1. An empty block ends the loop
    // at once.
    static int Find(const uint8_t* a, uint32_t kind) {
        for (int e = 0; e < Entries(a); ++e)
            if (a[kStats + 1 + 3 * e] == kind) return kStats + 1 + 3 * e;
        return -1;
    }
};

class ItemAttrCls_Bracelet final : public JewelKind<kBracelet, 38> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* text) const override {
        // Having no stat block, the bracelet needs nothing beyond the shared options.
        CommonOption(cell, text);
        return itemID;
    }
};

} // namespace

namespace ItemKinds {

// One shared object per kind is enough, as none holds state. The callers don't own the pointer,
// and null means the class is not gear.
const ItemAttributeClass* GearKind(uint32_t itemClass) {
    static const ItemAttrCls_Amulet amulet;
    static const ItemAttrCls_Weapon weapon;
    static const ItemAttrCls_Armor armor;
    static const ItemAttrCls_Shield shield;
    static const ItemAttrCls_Boot boot;
    static const ItemAttrCls_Bracelet bracelet;
    // These numbers must match the Class argument of each kind, or iac_ItemClass would answer
    // another class than the one looked up.
    switch (itemClass) {
    case 4: return &amulet;
    case 5: return &weapon;
    case 6: return &armor;
    case 7: return &shield;
    case 8: return &boot;
    case 38: return &bracelet;
    default: return nullptr;
    }
}

} // namespace ItemKinds
