/*
 * Teaches ItemDBPlay three rules that check a request against a character's items, change those
 * items and answer with a code. Each apply function sets its refusal code first, then returns
 * false at the first thing that does not match. It may already have changed items by then and
 * undoes nothing, so a refused request leaves no trace only if the caller discards the changed
 * items. Dismantling and the vault share one shape: a fixed head, n records, then attribute blocks
 * found through offsets in the records. The mix has a fixed length instead and carries a single
 * product.
 */
#include "tools/peers/MixPlay.h"

#include "tools/peers/PlayBytes.h"
#include "tools/peers/PlayRules.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/ItemKindRows.h"

namespace peers {

using namespace play;

namespace {

constexpr uint16_t kDismantled = 5760, kDismantleRefused = 5766;
constexpr uint16_t kMixed = 14272, kMixRefused = 14279;
constexpr uint16_t kVaultMade = 8512, kVaultRefused = 1794;
constexpr size_t kDismantleRecordsAt = 26, kDismantleRecord = 43;
constexpr size_t kMixBody = 163, kMixProductAt = 50, kMixLockAt = 161;
constexpr size_t kVaultRecordsAt = 19, kVaultRecord = 38;

// The attribute block of record i: from its offset to the next one's (or
// the body's end); false when the offsets do not run forward inside it.
bool BlockOf(const std::string& body, const std::vector<size_t>& offsets, size_t i, std::vector<uint8_t>* out) {
    // Offsets count from the start of the body, command word excluded. With offsets 112 and 120 in
    // a body of 125 bytes, record 0 gets bytes 112 to 119 and record 1 gets 120 to 124. Equal
    // offsets give an empty block.
    const size_t from = offsets[i];
    const size_t to = i + 1 < offsets.size() ? offsets[i + 1] : body.size();
    if (from > to || to > body.size()) return false;
    out->assign(body.begin() + long(from), body.begin() + long(to));
    return true;
}

bool NewItem(CharacterItems& items, uint16_t cell, uint64_t regNo, uint16_t id, std::vector<uint8_t> form) {
    // Both the cell and the registration number must be unused, so two products of one request
    // cannot share either.
    if (At(items, cell) != nullptr || ByRegNo(items, regNo) != nullptr) return false;
    // A cell packs the box into its high 6 bits and the slot into the low 10: 9221 is box 9, slot
    // 5.
    StoredItem s{uint8_t(cell >> 10), uint16_t(cell & 0x3FF), regNo, id, std::move(form)};
    return items.Add(s, nullptr);
}

// One of a stack spent, as the request saw it.
bool SpendOneOf(CharacterItems& items, uint64_t regNo, uint16_t id, uint32_t lotBefore) {
    StoredItem* s = ByRegNo(items, regNo);
    // The count must equal what the request saw, so a request built on an outdated stack is
    // refused.
    if (s == nullptr || s->itemID != id || StoredLot(*s) != lotBefore || lotBefore == 0) return false;
    // The last one takes the item away instead of leaving a stack of zero.
    if (lotBefore == 1) {
        Remove(items, regNo);
        return true;
    }
    return SetStoredLot(*s, lotBefore - 1);
}

// The gear forms: a head up to the option count, three bytes a pair of it.
size_t GearFormSize(uint16_t id, const uint8_t* attr) {
    // The option byte's place depends on the item class, and its value shifted right by one is the
    // number of pairs, held to 8. In class 5 a byte of 7 at offset 64 means 3 pairs, so the form
    // is 64 + 1 + 9 = 74 bytes. The caller must supply at least 65 readable bytes.
    for (const worldgen::ItemKindRow& r : worldgen::kItemKindRows) {
        if (r.id != id) continue;
        size_t countAt;
        switch (r.itemClass) {
        case 4: countAt = 37; break;
        case 5: countAt = 64; break;
        case 6: case 7: case 8: case 38: countAt = 12; break;
        // A listed item of another class has no gear form here, and size 0 gives the caller an
        // empty one.
        default: return 0;
        }
        const size_t pairs = std::min<size_t>(attr[countAt] >> 1, 8);
        return std::min<size_t>(countAt + 1 + 3 * pairs, 101);
    }
    // The mix products outside the kind rows are weapons.
    const size_t pairs = std::min<size_t>(attr[64] >> 1, 8);
    return std::min<size_t>(65 + 3 * pairs, 101);
}

void TeachDismantle(ItemDBPlay& play) {
    // 13/118 body: handle 0, charNo 2, lock 6, removed 8, id 9, count 11,
    // regNo 13, cell 21, n 25, records of 43 from 26.
    ItemDBPlay::Rule r = LockCodeRule(119, kDismantled, 6, kDismantleRecordsAt,
                                      [](const Frame& f, CharacterItems& items, uint16_t* code) {
        *code = kDismantleRefused;
        const std::string& b = f.body;
        const size_t n = uint8_t(b[25]);
        // Checked before any record is read: two records need 26 + 2 * 43 = 112 bytes.
        if (n == 0 || b.size() < kDismantleRecordsAt + kDismantleRecord * n) return false;
        const StoredItem* piece = ByRegNo(items, Field<uint64_t>(b, 13));
        // The piece must lie in box 9; from the request's cell only the slot bits are compared.
        if (piece == nullptr || piece->itemID != Field<uint16_t>(b, 9) || piece->box != 9 ||
            piece->slot != (Field<uint16_t>(b, 21) & 0x3FF))
            return false;
        // Removed before the products are placed, so that one of them may take the freed cell. The
        // piece pointer must not be used after this.
        Remove(items, piece->regNo);
        std::vector<size_t> offsets;
        for (size_t i = 0; i < n; ++i) {
            const size_t at = kDismantleRecordsAt + kDismantleRecord * i;
            // The record's first byte picks its layout: nonzero is a new item with its offset at
            // 41, zero is a stack with its offset at 13. All offsets are gathered first because a
            // block ends where the next record's begins.
            offsets.push_back(Field<uint16_t>(b, at + (b[at] != 0 ? 41 : 13)));
        }
        for (size_t i = 0; i < n; ++i) {
            const size_t at = kDismantleRecordsAt + kDismantleRecord * i;
            std::vector<uint8_t> form;
            if (!BlockOf(b, offsets, i, &form)) return false;
            if (b[at] != 0) {
                if (!NewItem(items, Field<uint16_t>(b, at + 29), Field<uint64_t>(b, at + 31), Field<uint16_t>(b, at + 1),
                             form))
                    return false;
            } else {
                StoredItem* stack = ByRegNo(items, Field<uint64_t>(b, at + 5));
                const uint16_t cell = Field<uint16_t>(b, at + 15);
                // The stack must still be where the request saw it, and its count plus the added
                // amount must equal the count inside the new form. The probe copy lets StoredLot
                // read that form before it is stored: 7 in the stack and 3 added pass only with a
                // form that holds 10.
                if (stack == nullptr || stack->itemID != Field<uint16_t>(b, at + 1) || stack->box != uint8_t(cell >> 10) ||
                    stack->slot != (cell & 0x3FF) || StoredLot(*stack) + Field<uint16_t>(b, at + 3) != [&] {
                        StoredItem probe = *stack;
                        probe.attributes = form;
                        return StoredLot(probe);
                    }())
                    return false;
                stack->attributes = form;
            }
        }
        return true;
    });
    play.Teach(Word(13, 118), r);
}

void TeachMix(ItemDBPlay& play) {
    // 13/203 body: charNo 0, handle 4, then {regNo, id, lot} of the catalyst
    // (6), the first (20) and second item (34), the product's cell 48, its
    // record 50 (regNo, id, 101 attribute bytes), lock index 161.
    ItemDBPlay::Rule r;
    // The exact length matters to apply, which reads its fixed offsets without a check of its own.
    r.character = [](const Frame& f, uint32_t* charNo) {
        if (f.body.size() != kMixBody) return false;
        *charNo = Field<uint32_t>(f.body, 0);
        return true;
    };
    r.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        *code = kMixRefused;
        const std::string& b = f.body;
        // The three entries are 14 bytes each and are spent in turn. If two of them name the same
        // stack of 5, the second must give its count as 4.
        for (size_t at : {size_t(6), size_t(20), size_t(34)})
            if (!SpendOneOf(items, Field<uint64_t>(b, at), Field<uint16_t>(b, at + 8), Field<uint32_t>(b, at + 10)))
                return false;
        const uint16_t id = Field<uint16_t>(b, kMixProductAt + 8);
        const uint8_t* attr = reinterpret_cast<const uint8_t*>(b.data()) + kMixProductAt + 10;
        // Only the part of the 101 attribute bytes that this gear uses is stored.
        const size_t size = GearFormSize(id, attr);
        return NewItem(items, Field<uint16_t>(b, 48), Field<uint64_t>(b, kMixProductAt), id,
                       std::vector<uint8_t>(attr, attr + size));
    };
    auto answer = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(13, 204);
        Put<uint32_t>(a.body, Field<uint32_t>(f.body, 0));
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 4));
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, kMixLockAt));
        Put<uint16_t>(a.body, code);
        return a;
    };
    r.success = [answer](const Frame& f, const CharacterItems&) { return answer(f, kMixed); };
    r.failure = answer;
    play.Teach(Word(13, 203), r);
}

void TeachVault(ItemDBPlay& play) {
    // 13/158 body: handle 0, charNo 2, lock 6, box regNo 8, box id 16, n 18,
    // records of 38 from 19 {charNo, map, x, y, cell 24, regNo 26, id 34,
    // offset 36}.
    ItemDBPlay::Rule r = LockCodeRule(159, kVaultMade, 6, kVaultRecordsAt,
                                      [](const Frame& f, CharacterItems& items, uint16_t* code) {
        *code = kVaultRefused;
        const std::string& b = f.body;
        const size_t n = uint8_t(b[18]);
        if (n == 0 || b.size() < kVaultRecordsAt + kVaultRecord * n) return false;
        const StoredItem* box = ByRegNo(items, Field<uint64_t>(b, 8));
        // The box is matched by registration number and item id alone; its cell is not compared.
        if (box == nullptr || box->itemID != Field<uint16_t>(b, 16)) return false;
        Remove(items, box->regNo);  // the zone clears the box's cell
        std::vector<size_t> offsets;
        // The offset is the last word of each 38-byte record. As in dismantling, all are needed
        // before the first block can be cut.
        for (size_t i = 0; i < n; ++i) offsets.push_back(Field<uint16_t>(b, kVaultRecordsAt + kVaultRecord * i + 36));
        for (size_t i = 0; i < n; ++i) {
            const size_t at = kVaultRecordsAt + kVaultRecord * i;
            std::vector<uint8_t> form;
            if (!BlockOf(b, offsets, i, &form) ||
                !NewItem(items, Field<uint16_t>(b, at + 24), Field<uint64_t>(b, at + 26), Field<uint16_t>(b, at + 34), form))
                return false;
        }
        return true;
    });
    play.Teach(Word(13, 158), r);
}

} // namespace

void TeachDismantleMixVaultRequests(ItemDBPlay& play) {
    TeachDismantle(play);
    TeachMix(play);
    TeachVault(play);
}

} // namespace peers
