// The stacking kinds, the kinds of one fixed form, the class table and the
// shared pieces. The gear kinds (weapon, armour, amulet, bracelet) are in
// ItemAttributeGear.cpp.
#include "item/ItemAttributeKinds.h"

#include <cstdio>

#include "foundation/AssertClass.h"
#include "foundation/PackedDate.h"
#include "house/CardService.h"
#include "house/HouseService.h"
#include "item/ItemAttribute.h"
#include "item/ItemEquipPackets.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "mob/HorseTable.h"

namespace ItemKinds {

// Text after the number is ignored, so "12abc" gives 12. With no leading number the answer is
// false and *n keeps the caller's value.
bool Option::Number(int* n) const { return std::sscanf(rest, "%d", n) == 1; }
bool Option::TwoNumbers(int* a, int* b) const { return std::sscanf(rest, "%d/%d", a, b) == 2; }

// "-n5" becomes letter 'N' with rest "5". Null, text without a leading '-' and a lone "-" leave
// the letter at 0, which matches no option. The rest points into the caller's text, so an Option
// must not outlive that text.
Option ParseOption(const char* text) {
    Option o;
    if (text == nullptr || text[0] != '-' || text[1] == 0) return o;
    char c = text[1];
    o.letter = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    o.rest = text + 2;
    return o;
}

namespace {

// The message is built in a fixed buffer; snprintf cuts a long one instead of running over.
void LogWho(const char* who, const char* what, int value) {
    char text[160];
    std::snprintf(text, sizeof text, "%s::iac_ReadAttribute : %s", who, what);
    g_Assert.ac_AssertFail(text, value);
}

} // namespace

// Answers the position just past the bytes written, so the caller can go on from there. The room
// in out is not checked here: the caller must provide at least n bytes.
uint8_t* WriteFixed(const ItemRecord& r, uint8_t* out, int n) {
    std::memcpy(out, r.ir_Attr, size_t(n));
    return out + n;
}

// The length is checked before the copy, so a refused read leaves the record as it was. A null
// input counts as short, with 0 logged as the bytes left.
const uint8_t* ReadFixed(ItemRecord& r, const uint8_t* in, const uint8_t* end, int n, const char* who) {
    if (in == nullptr || end - in < n) {
        LogWho(who, "Short attribute", int(in ? end - in : 0));
        return nullptr;
    }
    std::memcpy(r.ir_Attr, in, size_t(n));
    return in + n;
}

// The size comes from the record's own count byte, and CountedForm::Size caps the entries, so a
// count that is too high cannot make the copy longer than the form's full size.
uint8_t* WriteCounted(const CountedForm& f, const ItemRecord& r, uint8_t* out) {
    return WriteFixed(r, out, f.Size(r.ir_Attr));
}

const uint8_t* ReadCounted(const CountedForm& f, ItemRecord& r, const uint8_t* in, const uint8_t* end,
                           const char* who) {
    // The head has to be complete before the count byte inside it may be read; only that count
    // tells how long the tail must be.
    if (in == nullptr || end - in < f.head) {
        LogWho(who, "Short attribute", int(in ? end - in : 0));
        return nullptr;
    }
    const int n = f.count(in[f.countAt]);
    // Refused here rather than cut as CountedForm::Size does. This bounds the copy below at head +
    // entrySize * maxEntries, whatever the input claims.
    if (n > f.maxEntries) {
        LogWho(who, "Too many entries", n);
        return nullptr;
    }
    // With a head of 1, entries of 8 bytes and a count of 3, this is 1 + 8 * 3 = 25 bytes.
    const int size = f.head + f.entrySize * n;
    if (end - in < size) {
        LogWho(who, "Short attribute", int(end - in));
        return nullptr;
    }
    std::memcpy(r.ir_Attr, in, size_t(size));
    return in + size;
}

uint32_t EndDateAfter(int hours, const struct tm& local, int hourOfDay) {
    if (hours <= 0) return PackedDateTime::kNever;
    struct tm t = local;
    // The hour of local is replaced, not added to, while its minutes and seconds stay. 48 hours
    // with hourOfDay 10 gives hour 58, which mktime turns into 10 o'clock two days later.
    t.tm_hour = hours + hourOfDay;
    // Lets mktime work out daylight saving for the resulting date. Keeping the flag of the
    // starting date could move the hour when the two dates lie on different sides of a clock
    // change.
    t.tm_isdst = -1;
    time_t when = mktime(&t);  // normalises the calendar into t
    (void)when;
    // Must follow mktime: before that call the hour may lie far above 23 and the day, month and
    // year are still those of the start.
    return PackedDateTime::pdt_FromTm(t).pdt_Value;
}

namespace {

// The struct's bytes are the packet, so a layout type used here must have no padding. The size
// answered is what the packet makers hand back as the packet's length.
template <class T>
int PutPacket(uint8_t* out, const T& p) {
    std::memcpy(out, &p, sizeof p);
    return int(sizeof p);
}

} // namespace

int MakeUnequipPacket(uint16_t owner, uint8_t* out, uint8_t equipSlot) {
    layout::NC_BRIEFINFO_EQUIP_EMPTY_CMD p{proto::NC_BRIEFINFO_EQUIP_EMPTY_CMD.Word(), owner, equipSlot};
    return PutPacket(out, p);
}

int MakeLookPacket(uint16_t owner, uint8_t* out, uint16_t itemID, uint8_t equipSlot) {
    layout::NC_BRIEFINFO_EQUIP_LOOK_CMD p{proto::NC_BRIEFINFO_EQUIP_LOOK_CMD.Word(), owner, itemID, equipSlot};
    return PutPacket(out, p);
}

int MakeUpgradedPacket(uint16_t owner, uint8_t* out, uint16_t itemID, uint8_t upgrade, uint8_t equipSlot) {
    layout::NC_BRIEFINFO_EQUIP_UPGRADED_CMD p{proto::NC_BRIEFINFO_EQUIP_UPGRADED_CMD.Word(), owner, itemID, upgrade,
                                              equipSlot};
    return PutPacket(out, p);
}

int MakeWeaponPacket(uint16_t owner, uint8_t* out, uint16_t itemID, uint8_t upgrade, uint8_t equipSlot,
                     uint16_t titleMob, uint8_t titleLevel) {
    layout::NC_BRIEFINFO_EQUIP_WEAPON_CMD p{
        proto::NC_BRIEFINFO_EQUIP_WEAPON_CMD.Word(), owner, itemID, upgrade, equipSlot, titleMob, titleLevel};
    return PutPacket(out, p);
}

} // namespace ItemKinds

using namespace ItemKinds;

namespace {

// Answers the kind's class number.
template <class Base, uint8_t Class>
class Classed : public Base {
public:
    uint8_t iac_ItemClass() const override { return Class; }
};

// --- stacking kinds: the lot is the whole attribute form ---

template <int Width>
class LotKind : public ItemAttributeClass {
public:
    // The highest lot that fits the width: 255, 65535 or 4294967295. Width 1 and 2 are named; any
    // other width falls to the 32-bit case, so only 4 makes sense beside them.
    static constexpr uint32_t kMaxLot = Width == 1 ? 0xFFu : Width == 2 ? 0xFFFFu : 0xFFFFFFFFu;

    uint8_t* iac_WriteAttribute(const ItemRecord& r, uint8_t* out) const override { return WriteFixed(r, out, Width); }
    const uint8_t* iac_ReadAttribute(ItemRecord& r, const uint8_t* in, const uint8_t* end) const override {
        return ReadFixed(r, in, end, Width, "ItemAttrCls_Lot");
    }
    int iac_AttributeSize(const uint8_t*) const override { return Width; }
    uint32_t iac_GetLot(const ItemRecord& r) const override {
        return Width == 1 ? r.ir_Attr[0] : Width == 2 ? Get16(r.ir_Attr, 0) : Get32(r.ir_Attr, 0);
    }
    // A lot that does not fit is refused and the stored one stays: with one byte, 255 is stored
    // and 256 answers false. It is never cut to the width here; callers that want that must do it
    // first.
    bool iac_SetLot(ItemRecord& r, uint32_t lot) const override {
        if (lot > kMaxLot) {
            g_Assert.ac_AssertFail("ItemAttributeClass::iac_SetLot : Lot above the kind's width", int(lot));
            return false;
        }
        if (Width == 1) r.ir_Attr[0] = uint8_t(lot);
        else if (Width == 2) Put16(r.ir_Attr, 0, lot);
        else Put32(r.ir_Attr, 0, lot);
        return true;
    }
    // Despite the name this is the highest lot, not a number of bytes: 0xFF for the one-byte kind,
    // not 1.
    uint32_t iac_LotWidth() const override { return kMaxLot; }

    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* text) const override {
        const Option o = ParseOption(text);
        int n = 0;
        // "-L20" or "-l20" sets a lot of 20. Other letters, or an L without a number, leave the
        // cell alone.
        if (o.letter == 'L' && o.Number(&n)) iac_SetLot(cell, uint32_t(n));
        return itemID;
    }
    // The reward row's lot (32-bit at byte 36), cut to the width.
    void iac_InitFromReward(uint16_t, const OrvelReward& row, ItemRecord& cell) const override {
        const uint32_t lot = Get32(row.raw, 36);
        // Cut before the call because iac_SetLot refuses a lot that is too high: a reward of 300
        // in a one-byte kind becomes 255 instead of raising an assert and keeping the old lot.
        iac_SetLot(cell, lot < kMaxLot ? lot : kMaxLot);
    }
    // lo + roll * (hi - lo + 1) / 1000 of the row's 16-bit bounds at 60 and 62.
    bool iac_InitNewItem(ItemRecord& cell, const uint8_t* row, int perMille, uint16_t) const override {
        // Without a row there are no bounds to roll between; the cell keeps its lot and the call
        // still counts as a success.
        if (row == nullptr) return true;
        const int64_t lo = Get16(row, 60), hi = Get16(row, 62);
        // With bounds 5 and 10, a roll of 500 gives 5 + 500 * 6 / 1000 = 8. Rolls of 0 to 999
        // cover both bounds; 1000 would give 11, one above the upper bound, so the caller's roll
        // must stay below 1000.
        const int64_t lot = lo + int64_t(perMille) * (hi - lo + 1) / 1000;
        // A negative result must not reach the unsigned cast, which would turn it into a huge lot.
        if (lot >= 0) iac_SetLot(cell, uint32_t(lot));
        return true;
    }
};

class ItemAttrCls_ByteLot : public LotKind<1> {};
class ItemAttrCls_WordLot : public LotKind<2> {};
class ItemAttrCls_DwrdLot : public LotKind<4> {};

// The step shares its two bytes with the word lot, so iac_GetLot and iac_GetKQStep read the same
// number, and setting one changes the other.
class ItemAttrCls_KQStep final : public Classed<ItemAttrCls_WordLot, 21> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* text) const override {
        const Option o = ParseOption(text);
        int n = 0;
        // "-O" sets the step to 0 and "-S12" sets it to 12. Whatever is not handled here goes to
        // the word lot's options, so "-L" still works on the same bytes.
        if (o.letter == 'O') Put16(cell.ir_Attr, 0, 0);
        else if (o.letter == 'S' && o.Number(&n)) Put16(cell.ir_Attr, 0, uint32_t(n));
        else return ItemAttrCls_WordLot::iac_ApplyOption(itemID, cell, text);
        return itemID;
    }
    int32_t iac_GetKQStep(const ItemRecord& r) const override { return Get16(r.ir_Attr, 0); }
};

// --- kinds that never stack ---

class ItemAttrCls_NotLot : public ItemAttributeClass {
public:
    bool iac_IsLotItem() const override { return false; }
};

// A fixed form of n bytes.
template <int N>
class FixedKind : public ItemAttrCls_NotLot {
public:
    // Write, read and size share the one N; they must agree, or the attributes that follow in a
    // stream would be read from the wrong place.
    uint8_t* iac_WriteAttribute(const ItemRecord& r, uint8_t* out) const override { return WriteFixed(r, out, N); }
    const uint8_t* iac_ReadAttribute(ItemRecord& r, const uint8_t* in, const uint8_t* end) const override {
        return ReadFixed(r, in, end, N, "ItemAttrCls_NotLot");
    }
    int iac_AttributeSize(const uint8_t*) const override { return N; }
};

// One byte in every form with nothing stored in it; options are ignored.
class ContentlessKind : public ItemAttrCls_NotLot {
public:
    // A byte is still written although it carries nothing, because the read and the size both
    // count one byte for this form.
    uint8_t* iac_WriteAttribute(const ItemRecord&, uint8_t* out) const override {
        *out = 0;
        return out + 1;
    }
    const uint8_t* iac_ReadAttribute(ItemRecord&, const uint8_t* in, const uint8_t* end) const override {
        if (in == nullptr || end - in < 1) {
            g_Assert.ac_AssertFail("ItemAttrCls_NotLot::iac_ReadAttribute : Short attribute", 0);
            return nullptr;
        }
        // The byte's value is not looked at; it is only stepped over.
        return in + 1;
    }
    int iac_AttributeSize(const uint8_t*) const override { return 1; }
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord&, const char*) const override { return itemID; }
};

class ItemAttrCls_SkillScroll final : public Classed<ContentlessKind, 11> {};
class ItemAttrCls_GBCoin final : public Classed<ContentlessKind, 28> {};

// The title is found through the item's index name: the first four characters are dropped and the
// rest is looked up. A missing name, or one shorter than four characters, answers 0xFFFF.
class ItemAttrCls_WeaponTitlaLicence final : public Classed<ContentlessKind, 16> {
public:
    uint16_t iac_GetLicenceTitle(const ItemRecord& cell) const override {
        const char* name = ItemRow::ir_IndexName(cell.ir_ItemID);
        if (name == nullptr) return 0xFFFF;
        // The length is bounded by the column width, so a name that fills the whole column without
        // a closing zero is not read past its end.
        const size_t n = strnlen(name, ItemInfoField::kIndexNameWidth);
        if (n < 4) return 0xFFFF;
        // One byte more than the column and all zero, so the copied rest always ends in a zero.
        char rest[ItemInfoField::kIndexNameWidth + 1] = {};
        std::memcpy(rest, name + 4, n - 4);
        return itemfeature::service().wtd_TitleFromName(rest);
    }
};

class ItemAttrCls_KingdomQuestItem final : public Classed<ItemAttrCls_NotLot, 17> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord&, const char*) const override { return itemID; }
};

// Stacks but counts no lot: a 4-byte value (an end date or a charge).
class OneLotKind : public ItemAttributeClass {
public:
    uint8_t* iac_WriteAttribute(const ItemRecord& r, uint8_t* out) const override { return WriteFixed(r, out, 4); }
    const uint8_t* iac_ReadAttribute(ItemRecord& r, const uint8_t* in, const uint8_t* end) const override {
        return ReadFixed(r, in, end, 4, "ItemAttributeClass");
    }
    int iac_AttributeSize(const uint8_t*) const override { return 4; }
};

class DatedKind : public OneLotKind {
public:
    // Any option text, even none, resets the date to 0; the text itself is not read.
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        Put32(cell.ir_Attr, 0, 0);
        return itemID;
    }
    // Points into the record, not to a copy: writing through it changes the item, and it is valid
    // only as long as the record is.
    uint8_t* iac_GetEndDate(ItemRecord& r) const override { return r.ir_Attr; }
    uint8_t* iac_SetEndDate(ItemRecord& r, int hours, const struct tm& local, int hourOfDay) const override {
        Put32(r.ir_Attr, 0, EndDateAfter(hours, local, hourOfDay));
        return r.ir_Attr;
    }
};
class ItemAttrCls_MiniHouseSkin final : public Classed<DatedKind, 18> {};
class ItemAttrCls_ActionItem final : public Classed<DatedKind, 27> {};

// Here the four bytes are a charge instead of a date. Creation fills them from the feature service
// by item ID, whatever the option text says.
class CostumeKind : public OneLotKind {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        Put32(cell.ir_Attr, 0, itemfeature::service().CostumWeaponItem_GetCharge(itemID));
        return itemID;
    }
    // The look packet has no upgrade or title, and the last two pointers are neither read nor
    // written.
    int iac_MakeEquipPacket(uint16_t owner, uint8_t* out, const ItemRecord& r, uint8_t slot, uint16_t*,
                            uint8_t*) const override {
        return MakeLookPacket(owner, out, r.ir_ItemID, slot);
    }
    uint32_t iac_GetCharge(const ItemRecord& c) const override { return Get32(c.ir_Attr, 0); }
    void iac_SetCharge(ItemRecord& c, uint32_t v) const override { Put32(c.ir_Attr, 0, v); }
};
class ItemAttrCls_CostumWeapon final : public Classed<CostumeKind, 26> {};
class ItemAttrCls_CostumShield final : public Classed<CostumeKind, 37> {};

// The 36 bytes: flags at 0, the place at 1, the end date at 3, three floats at 7, four bytes at
// 19, the endure date at 23, the state at 27 and eight bytes at 28. Every accessor relies on these
// offsets, so moving one means changing them all.
class ItemAttrCls_Furniture final : public Classed<FixedKind<36>, 9> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        uint8_t* a = cell.ir_Attr;
        // Only the lowest bit is cleared; the other seven keep what the cell already held.
        a[0] &= uint8_t(~1u);
        Put16(a, 1, 0);
        Put32(a, 3, 0);
        const float fresh[3] = {276.0f, 389.0f, 6.0f};
        // Copied as bytes because offset 7 is not aligned for a float.
        std::memcpy(a + 7, fresh, sizeof fresh);
        Zero(a, 19, 4);
        Put32(a, 23, 0);
        a[27] = 0;
        Zero(a, 28, 8);
        return itemID;
    }
    uint8_t* iac_GetEndDate(ItemRecord& r) const override { return r.ir_Attr + 3; }
    void iac_SetFurnitureSlot(ItemRecord* c, uint16_t place) const override {
        if (c) Put16(c->ir_Attr, 1, place);
    }
    uint8_t* iac_GetEndureDate(ItemRecord* r) const override { return r ? r->ir_Attr + 23 : nullptr; }
    // Adds hours to the endure date but never lets it pass now + limitHours. With 168 added and a
    // limit of 720, a date 100 hours ahead moves to 268, while one 600 hours ahead would reach 768
    // and is set to 720.
    bool iac_ExtendEndureDate(ItemRecord* r, int addedHours, int limitHours, const struct tm& local) const override {
        if (r == nullptr) return false;
        const PackedDateTime stored(Get32(r->ir_Attr, 23));
        // A limit of 0 means no end at all, not an end right now.
        if (limitHours == 0) {
            Put32(r->ir_Attr, 23, PackedDateTime::kNever);
            return true;
        }
        // A year field of 255 is left as it is and counts as a success; the steps below would
        // otherwise replace it with a date bounded by the limit.
        if (stored.pdt_Year2000() == 255) return true;
        const PackedDateTime now = PackedDateTime::pdt_FromTm(local);
        PackedDateTime limit = now;
        limit.pdt_AddSeconds(int64_t(limitHours) * 3600);
        // The limit is the starting answer. A stored date with year field 0 therefore gets the
        // whole limit, and addedHours plays no part.
        PackedDateTime date = limit;
        if (stored.pdt_Year2000() != 0) {
            // A date already past counts from now, so the time since it ran out is not taken off
            // the added hours.
            PackedDateTime candidate = stored.pdt_IsLaterThan(now) ? stored : now;
            candidate.pdt_AddSeconds(int64_t(addedHours) * 3600);
            if (!candidate.pdt_IsLaterThan(limit)) date = candidate;
        }
        Put32(r->ir_Attr, 23, date.pdt_Value);
        return true;
    }
    // Stores the packed date as given, without the limit that iac_ExtendEndureDate applies.
    bool iac_SetEndureDate(ItemRecord* r, uint32_t date) const override {
        if (r == nullptr) return false;
        Put32(r->ir_Attr, 23, date);
        return true;
    }
    void iac_SetFurnitureState(ItemRecord* c, uint8_t v) const override {
        if (c) c->ir_Attr[27] = v;
    }
};

// Eight bytes: the end date in the first four and the belong word in the last four. Creation and
// reward both clear the two together.
class ItemAttrCls_Decoration final : public Classed<FixedKind<8>, 10> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        Zero(cell.ir_Attr, 0, 8);
        return itemID;
    }
    void iac_InitFromReward(uint16_t, const OrvelReward&, ItemRecord& cell) const override { Zero(cell.ir_Attr, 0, 8); }
    int iac_MakeEquipPacket(uint16_t owner, uint8_t* out, const ItemRecord& r, uint8_t slot, uint16_t*,
                            uint8_t*) const override {
        return MakeLookPacket(owner, out, r.ir_ItemID, slot);
    }
    uint8_t* iac_GetEndDate(ItemRecord& r) const override { return r.ir_Attr; }
    uint32_t iac_GetBelongWord(const ItemRecord& c) const override { return Get32(c.ir_Attr, 4); }
    int iac_SetBelongWord(ItemRecord& c, uint32_t v) const override { return Put32(c.ir_Attr, 4, v), 1; }
};

int BindCount(uint8_t b) { return b; }
// Only the low four bits count the entries: 0x25 means 5. The high four bits are kept apart, and
// code that changes the count must preserve them.
int ChestCount(uint8_t b) { return b & 0x0F; }
// The largest bind form is 1 + 10 * 10 = 101 bytes.
constexpr CountedForm kBindForm{1, 0, 10, 10, BindCount};
// The largest chest form is 1 + 8 * 8 = 65 bytes.
constexpr CountedForm kChestForm{1, 0, 8, 8, ChestCount};

class ItemAttrCls_BindItem final : public Classed<ItemAttrCls_NotLot, 13> {
public:
    uint8_t* iac_WriteAttribute(const ItemRecord& r, uint8_t* out) const override { return WriteCounted(kBindForm, r, out); }
    const uint8_t* iac_ReadAttribute(ItemRecord& r, const uint8_t* in, const uint8_t* end) const override {
        // A stored count above ten reads as ten: the form never holds more
        // slots, and its size already counts no more.
        if (in != nullptr && end - in >= kBindForm.head && in[kBindForm.countAt] > kBindForm.maxEntries) {
            // Size already cuts the count, so a stored 12 asks for 101 bytes, not 121.
            const int size = kBindForm.Size(in);
            if (end - in < size) {
                LogWho("ItemAttrCls_BindItem", "Short attribute", int(end - in));
                return nullptr;
            }
            std::memcpy(r.ir_Attr, in, size_t(size));
            // The copy brought the high count along. It is lowered so that the record agrees with
            // the ten entries it holds, as loops over the count would otherwise run past them.
            r.ir_Attr[kBindForm.countAt] = uint8_t(kBindForm.maxEntries);
            return in + size;
        }
        return ReadCounted(kBindForm, r, in, end, "ItemAttrCls_BindItem");
    }
    int iac_AttributeSize(const uint8_t* a) const override { return kBindForm.Size(a); }
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* text) const override {
        const Option o = ParseOption(text);
        int n = 0;
        // "-O" is the same as "-N1". The inner call takes the N branch below, so it goes one level
        // deep and no further.
        if (o.letter == 'O') return iac_ApplyOption(itemID, cell, "-n1");
        if (o.letter == 'N' && o.Number(&n)) {
            // Bounded before it is stored, so the loop stays inside the form: "-N50" makes ten
            // entries and "-N0" none.
            n = n < 0 ? 0 : n > kBindForm.maxEntries ? kBindForm.maxEntries : n;
            cell.ir_Attr[0] = uint8_t(n);
            for (int i = 0; i < n; ++i) {
                // Entry i starts at 1 + 10 * i with a 16-bit value and two 32-bit ones; for i = 2
                // they lie at 21, 23 and 27. Entries from n on are not touched, since the count
                // keeps them out of the form.
                Put16(cell.ir_Attr, 1 + 10 * i, 0xFFFF);
                Put32(cell.ir_Attr, 3 + 10 * i, 10000);
                Put32(cell.ir_Attr, 7 + 10 * i, 10000);
            }
        }
        return itemID;
    }
};

class ItemAttrCls_ItemChest final : public Classed<ItemAttrCls_NotLot, 15> {
public:
    uint8_t* iac_WriteAttribute(const ItemRecord& r, uint8_t* out) const override { return WriteCounted(kChestForm, r, out); }
    const uint8_t* iac_ReadAttribute(ItemRecord& r, const uint8_t* in, const uint8_t* end) const override {
        // Unlike the bind kind, a count above the maximum is refused: the four bits can say 9 to
        // 15, but the form has room for 8.
        return ReadCounted(kChestForm, r, in, end, "ItemAttrCls_ItemChest");
    }
    int iac_AttributeSize(const uint8_t* a) const override { return kChestForm.Size(a); }
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char* text) const override {
        // Emptying clears the count alone, which shrinks the form to its single head byte. Old
        // entry bytes stay in the record but are no longer written out.
        if (ParseOption(text).letter == 'O') cell.ir_Attr[0] &= 0xF0;
        return itemID;
    }
    // Starts at the count byte, so a reader has to mask it and step over it to reach the entries.
    uint8_t* iac_GetChestContents(ItemRecord& c) const override { return c.ir_Attr; }
};

// The 19 bytes: points at 0, the end date at 2, a word at 6 whose top bit is the ride flag, the
// belong word at 8, the ride value at 12, the ride byte at 16 and the ride word at 17.
class ItemAttrCls_Riding final : public Classed<FixedKind<19>, 23> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        // Clears first, since the two lines below fill only the points and the ride value; done
        // last, it would wipe them.
        Zero(cell.ir_Attr, 0, 19);
        Put16(cell.ir_Attr, 0, horse::RidingItem_GetHGPoint(itemID));
        Put32(cell.ir_Attr, 12, horse::RidingItem_GetAbilityValue(itemID));
        return itemID;
    }
    uint8_t* iac_GetEndDate(ItemRecord& r) const override { return r.ir_Attr + 2; }
    uint8_t* iac_SetEndDate(ItemRecord& r, int hours, const struct tm& local, int hourOfDay) const override {
        Put32(r.ir_Attr, 2, EndDateAfter(hours, local, hourOfDay));
        return r.ir_Attr + 2;
    }
    // The points stay within 0 and the maximum.
    void iac_AddHGPoint(ItemRecord& c, int change, int maximum) const override {
        // Added in 64 bits so that a large change cannot overflow. With a maximum of 1000, 900 +
        // 200 ends at 1000, and 100 - 300 ends at 0.
        int64_t v = int64_t(Get16(c.ir_Attr, 0)) + change;
        if (v > maximum) v = maximum;
        if (v < 0) v = 0;
        // The points are stored in 16 bits; a maximum above 65535 would otherwise let the value
        // wrap round to a small one.
        if (v > 0xFFFF) v = 0xFFFF;
        Put16(c.ir_Attr, 0, uint32_t(v));
    }
    int iac_GetHGPoint(const ItemRecord& c) const override { return Get16(c.ir_Attr, 0); }
    bool iac_GetRideFlag(const ItemRecord& r) const override { return (Get16(r.ir_Attr, 6) & 0x8000) != 0; }
    void iac_SetRideFlag(ItemRecord& r, bool flag) const override {
        const uint16_t w = Get16(r.ir_Attr, 6);
        // Changes the top bit only; the other 15 bits of the word are carried over.
        Put16(r.ir_Attr, 6, flag ? (w | 0x8000u) : (w & 0x7FFFu));
    }
    uint32_t iac_GetBelongWord(const ItemRecord& c) const override { return Get32(c.ir_Attr, 8); }
    int iac_SetBelongWord(ItemRecord& c, uint32_t v) const override { return Put32(c.ir_Attr, 8, v), 1; }
    void iac_SetRideValue(ItemRecord* c, uint32_t v) const override {
        if (c) Put32(c->ir_Attr, 12, v);
    }
    uint32_t iac_GetRideValue(const ItemRecord* c) const override { return c ? Get32(c->ir_Attr, 12) : 0; }
    void iac_SetRideByte(ItemRecord* c, uint8_t v) const override {
        if (c) c->ir_Attr[16] = v;
    }
    uint8_t iac_GetRideByte(const ItemRecord* c) const override { return c ? c->ir_Attr[16] : 0; }
    void iac_SetRideWord(ItemRecord* c, uint16_t v) const override {
        if (c) Put16(c->ir_Attr, 17, v);
    }
    uint16_t iac_GetRideWord(const ItemRecord* c) const override { return c ? Get16(c->ir_Attr, 17) : 0; }
};

class ItemAttrCls_Amount final : public Classed<FixedKind<4>, 24> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        // A new item starts at the amount in its row's max lot column, or at 1000 when the item
        // has no row.
        Put32(cell.ir_Attr, 0, ItemRow::ir_Exists(itemID) ? ItemRow::ir_MaxLotColumn(itemID) : 1000);
        return itemID;
    }
    // The wider return type keeps amounts above 2147483647 positive.
    int64_t iac_GetAmount(const ItemRecord& r) const override { return Get32(r.ir_Attr, 0); }
    void iac_SetAmount(ItemRecord& r, uint32_t v) const override { Put32(r.ir_Attr, 0, v); }
};

class ItemAttrCls_Capsule final : public Classed<FixedKind<12>, 29> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        Zero(cell.ir_Attr, 0, 12);
        return itemID;
    }
    // The capsule's date is in the last four of the 12 bytes and has accessors of its own;
    // iac_GetEndDate is not overridden in this kind.
    uint8_t* iac_GetCapsuleEndDate(ItemRecord& r) const override { return r.ir_Attr + 8; }
    uint8_t* iac_SetCapsuleEndDate(ItemRecord& r, int hours, const struct tm& local, int hourOfDay) const override {
        Put32(r.ir_Attr, 8, EndDateAfter(hours, local, hourOfDay));
        return r.ir_Attr + 8;
    }
};

class ItemAttrCls_CardCollect_Close final : public Classed<FixedKind<9>, 30> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        // Bytes 5 and 6 get no value below, so this is what sets them.
        Zero(cell.ir_Attr, 0, 9);
        Put32(cell.ir_Attr, 0, 26999999);
        cell.ir_Attr[4] = 1;
        Put16(cell.ir_Attr, 7, 1);
        return itemID;
    }
    bool iac_InitNewItem(ItemRecord& cell, const uint8_t*, int, uint16_t mobID) const override {
        // A card that drew no kind or star keeps what was drawn; opening it
        // then finds no card (11138).
        CardService::Get().g_CardCollectMake(mobID, cell.ir_Attr);
        return true;
    }
};

class ItemAttrCls_CardCollect final : public Classed<FixedKind<5>, 31> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        const HouseService::CardDraw d = HouseService::Get().cc_NextCardDraw();
        // Builds one decimal number: with a = 2, b = 5 and r = 37 it is 10000 * 306 + 37 =
        // 3060037. As long as r stays below 10000, it fills the last four digits without touching
        // the rest.
        Put32(cell.ir_Attr, 0, 10000u * (100u * d.a + d.b + 101u) + d.r);
        cell.ir_Attr[4] = uint8_t(d.grade);
        return itemID;
    }
    // Answers false and leaves the cell alone, so the caller gets no card made this way; the
    // closed card above answers true.
    bool iac_InitNewItem(ItemRecord&, const uint8_t*, int, uint16_t) const override { return false; }
};

class ItemAttrCls_Pet final : public Classed<FixedKind<26>, 36> {
public:
    uint16_t iac_ApplyOption(uint16_t itemID, ItemRecord& cell, const char*) const override {
        // The first eight bytes start as all ones and the other 18 as zero, together the 26 bytes
        // of the form.
        std::memset(cell.ir_Attr, 0xFF, 8);
        Zero(cell.ir_Attr, 8, 18);
        return itemID;
    }
};

// Classes whose kind is a plain stacking kind of its own name.
template <class Base, uint8_t Class>
class Plain final : public Classed<Base, Class> {};

} // namespace

namespace ItemKinds {

// The kinds are static objects made on the first call, so the pointers put in the table stay valid
// afterwards and later calls give the same ones. They are const and shared by all items of a
// class; whatever differs between items is in the record.
void FillTable(const ItemAttributeClass* (&table)[39]) {
    static const Plain<ItemAttrCls_ByteLot, 0> byteLot;
    static const Plain<ItemAttrCls_WordLot, 1> wordLot;
    static const Plain<ItemAttrCls_DwrdLot, 2> dwrdLot;
    static const Plain<ItemAttrCls_WordLot, 3> questLot;
    static const ItemAttrCls_Furniture furniture;
    static const ItemAttrCls_Decoration decoration;
    static const ItemAttrCls_SkillScroll skillScroll;
    static const Plain<ItemAttrCls_ByteLot, 12> recallScroll;
    static const ItemAttrCls_BindItem bindItem;
    static const Plain<ItemAttrCls_ByteLot, 14> upSource;
    static const ItemAttrCls_ItemChest itemChest;
    static const ItemAttrCls_WeaponTitlaLicence licence;
    static const ItemAttrCls_KingdomQuestItem kqItem;
    static const ItemAttrCls_MiniHouseSkin houseSkin;
    static const Plain<ItemAttrCls_ByteLot, 19> redGem;
    static const Plain<ItemAttrCls_ByteLot, 20> blueGem;
    static const ItemAttrCls_KQStep kqStep;
    static const Plain<ItemAttrCls_ByteLot, 22> feed;
    static const ItemAttrCls_Riding riding;
    static const ItemAttrCls_Amount amount;
    static const Plain<ItemAttrCls_ByteLot, 25> goldGem;
    static const ItemAttrCls_CostumWeapon costumWeapon;
    static const ItemAttrCls_ActionItem actionItem;
    static const ItemAttrCls_GBCoin gbCoin;
    static const ItemAttrCls_Capsule capsule;
    static const ItemAttrCls_CardCollect_Close cardClose;
    static const ItemAttrCls_CardCollect card;
    // The base class itself serves as the default kind, so it is not wrapped in Classed and gives
    // the base's own class number.
    static const ItemAttributeClass defaultKind;
    static const Plain<ItemAttrCls_ByteLot, 33> noEffect;
    static const Plain<LotKind<1>, 34> enchant;
    static const Plain<LotKind<2>, 35> activeSkill;
    static const ItemAttrCls_Pet pet;
    static const ItemAttrCls_CostumShield costumShield;

    // The position is the class number: redGem, made with 19, stands at index 19. A kind in the
    // wrong place would answer one class while being found under another. The nulls at 4 to 8 and
    // at 38 are the gear classes, filled in below.
    const ItemAttributeClass* const plain[39] = {
        &byteLot,   &wordLot,     &dwrdLot,   &questLot,   nullptr,    nullptr,     nullptr,     nullptr,
        nullptr,    &furniture,   &decoration, &skillScroll, &recallScroll, &bindItem, &upSource,  &itemChest,
        &licence,   &kqItem,      &houseSkin, &redGem,     &blueGem,   &kqStep,     &feed,       &riding,
        &amount,    &goldGem,     &costumWeapon, &actionItem, &gbCoin,  &capsule,    &cardClose,  &card,
        &defaultKind, &noEffect,  &enchant,   &activeSkill, &pet,      &costumShield, nullptr,
    };
    for (uint32_t c = 0; c < 39; ++c) {
        // A gear kind wins over the list above; elsewhere GearKind answers null and the listed
        // kind is used.
        const ItemAttributeClass* gear = GearKind(c);
        table[c] = gear ? gear : plain[c];
    }
}

} // namespace ItemKinds
