/*
 * Teaches the database peer three upgrade requests. UpgradeRule supplies the parts they share: the
 * exact body size, the character and the answers; each request adds its own apply with its own
 * offsets. An apply changes the target through ChangeTarget, then uses up materials through
 * SpendOne, and may return false halfway because it works on a copy that is then dropped.
 */
#include "tools/peers/ItemUpgradePlay.h"

#include "tools/peers/PlayBytes.h"
#include "tools/peers/PlayRules.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/ItemKindRows.h"

namespace peers {

using namespace play;

namespace {

constexpr uint16_t kNoUpgradeTarget = 2248, kNoUpgradeMoney = 2251;

// Where the item's kind keeps its level: the jewels at 8, weapons and armour at 0.
int UpgradeLevelAt(uint16_t id) {
    for (const worldgen::ItemKindRow& r : worldgen::kItemKindRows) {
        if (r.id != id) continue;
        if (r.itemClass == 4 || r.itemClass == 38) return 8;
        if (r.itemClass >= 5 && r.itemClass <= 8) return 0;
    }
    // Reached for an id without a row and for a kind of another class alike; ChangeTarget refuses
    // both.
    return -1;
}

// One of a material spent: its stack as the request saw it, one fewer.
bool SpendOne(CharacterItems& items, uint64_t regNo, uint16_t id, uint8_t lotBefore) {
    StoredItem* s = ByRegNo(items, regNo);
    // The stack must still hold the lot the request names. With lotBefore 3 the stored lot must be
    // 3 and becomes 2; with 1 the item leaves. A second material naming the same stack is checked
    // against what the first left.
    if (s == nullptr || s->itemID != id || StoredLot(*s) != lotBefore) return false;
    if (lotBefore <= 1) {
        Remove(items, regNo);
        return true;
    }
    return SetStoredLot(*s, lotBefore - 1u);
}

// The target at {regNo at 8, id at 16}: destroyed, or its level and fail count.
bool ChangeTarget(const Frame& f, CharacterItems& items, bool destroyed, uint8_t level, uint8_t fails) {
    const uint64_t regNo = Field<uint64_t>(f.body, 8);
    StoredItem* t = ByRegNo(items, regNo);
    if (t == nullptr || t->itemID != Field<uint16_t>(f.body, 16)) return false;
    if (destroyed) {
        Remove(items, regNo);
        return true;
    }
    const int at = UpgradeLevelAt(t->itemID);
    // Level and fail count lie two bytes apart and the byte between is left alone: a jewel uses
    // bytes 8 and 10 and so needs 11 bytes, a weapon uses 0 and 2 and needs 3.
    if (at < 0 || t->attributes.size() < size_t(at + 3)) return false;
    t->attributes[size_t(at)] = level;
    t->attributes[size_t(at + 2)] = fails;
    return true;
}

Frame UpgradeAnswer(const Frame& f, uint32_t command, uint16_t code) {
    Frame a = LockAnswer(f, command, 6);
    Put<uint16_t>(a.body, code);
    return a;
}

// The exact size test matters because the apply functions read fixed offsets without checking.
// Values are captured by copy, since the lambdas outlive this call.
ItemDBPlay::Rule UpgradeRule(size_t size, uint32_t answer, uint16_t success, uint16_t refusal) {
    ItemDBPlay::Rule r;
    r.character = [size](const Frame& f, uint32_t* charNo) { return f.body.size() == size && CharAt2(f, charNo, size); };
    r.success = [answer, success](const Frame& f, const CharacterItems&) { return UpgradeAnswer(f, answer, success); };
    r.failure = [answer, refusal](const Frame& f, uint16_t code) {
        // Code 1 is turned into the request's own refusal; other codes, such as the one for
        // missing money, go out unchanged.
        return UpgradeAnswer(f, answer, code == 1 ? refusal : code);
    };
    return r;
}

} // namespace

void TeachItemUpgradeRequests(ItemDBPlay& play) {
    // 13/71: target 8-17, change 18, destroyed 19, level 20, fails 21,
    // source and gems' numbers 22-53, fee 54, ids 62-67, lots 68-70, gem 3 71-73.
    ItemDBPlay::Rule classic = UpgradeRule(78, 72, 2243, kNoUpgradeTarget);
    classic.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const std::string& b = f.body;
        if (!ChangeTarget(f, items, b[19] != 0, uint8_t(b[20]), uint8_t(b[21])))
            return *code = kNoUpgradeTarget, false;
        struct Spent {
            size_t reg, id, lot;
        };
        // Body offsets of the source and the three gems. The third gem's id and lot come after the
        // other lots, so its row breaks the pattern.
        const Spent spent[4] = {{22, 62, 68}, {30, 64, 69}, {38, 66, 70}, {46, 71, 73}};
        for (const Spent& s : spent) {
            const uint16_t id = Field<uint16_t>(b, s.id);
            // An id of 0xFFFF marks a place left empty, and its number and lot are ignored.
            if (id == 0xFFFF) continue;
            if (!SpendOne(items, Field<uint64_t>(b, s.reg), id, Field<uint8_t>(b, s.lot)))
                return *code = kNoUpgradeTarget, false;
        }
        const uint32_t fee = Field<uint32_t>(b, 54);
        // Tested before subtracting because money is unsigned: 500 less a fee of 800 would wrap to
        // a huge sum.
        if (items.money < fee) return *code = kNoUpgradeMoney, false;
        items.money -= fee;
        return true;
    };
    play.Teach(Word(13, 71), classic);

    // 13/209: change 18, level 19, fails 20, source 21-28, id 29, lot 31.
    ItemDBPlay::Rule grade6 = UpgradeRule(36, 210, 14339, 14342);
    // There is no destroyed byte here, so level and fails sit one byte earlier than in 13/71, the
    // target always survives, and no fee is taken.
    grade6.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const std::string& b = f.body;
        if (!ChangeTarget(f, items, false, uint8_t(b[19]), uint8_t(b[20])) ||
            !SpendOne(items, Field<uint64_t>(b, 21), Field<uint16_t>(b, 29), Field<uint8_t>(b, 31)))
            return *code = 14342, false;
        return true;
    };
    play.Teach(Word(13, 209), grade6);

    // 13/211: as 13/71 to byte 21, source 22-29, id 30, lot 32.
    ItemDBPlay::Rule bracelet = UpgradeRule(33, 212, 15367, 15364);
    // Can destroy the target like 13/71, but uses up a single source and takes no fee.
    bracelet.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const std::string& b = f.body;
        if (!ChangeTarget(f, items, b[19] != 0, uint8_t(b[20]), uint8_t(b[21])) ||
            !SpendOne(items, Field<uint64_t>(b, 22), Field<uint16_t>(b, 30), Field<uint8_t>(b, 32)))
            return *code = 15364, false;
        return true;
    };
    play.Teach(Word(13, 211), bracelet);
}

} // namespace peers
