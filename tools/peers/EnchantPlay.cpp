/*
 * Answers department 13 requests that change an item's attribute bytes, its sockets or a pair of
 * mounts. Each request gets a Rule whose functions find the character, apply the change to its
 * items and build the success or failure answer; the rule is then registered under the request's
 * command word. The apply functions look items up by registration number and id together, write
 * the new bytes and spend stones or remove used items. Several can refuse after part of the change
 * is written, so they depend on working on a copy. Fields are read at fixed offsets, so sizes and
 * offsets must change together.
 */
#include "tools/peers/EnchantPlay.h"

#include <functional>

#include "tools/peers/PlayBytes.h"
#include "tools/peers/PlayRules.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/ItemKindRows.h"

namespace peers {

using namespace play;

namespace {

// This is the width of an attribute block in a request; a stored item may keep a shorter form.
constexpr size_t kAttrBytes = 101;
constexpr uint16_t kOptionChanged = 12872, kOptionRefused = 12874, kCountLowered = 12881, kCountRefused = 12883;
constexpr uint16_t kGemSet = 8320, kGemRefused = 8323, kGemRemoved = 8336, kRemoveRefused = 8340, kSocketOpened = 8352,
                   kOpenRefused = 8356;
constexpr uint16_t kMoverUpgraded = 12848, kRareMoverMade = 12856, kMergeRefused = 12849;
// Three sockets of three bytes fill 48 to 56: stone id low byte, high byte, then uses. The count
// at 57 and the opened byte at 58 follow directly, so a socket index of 3 would overwrite both.
constexpr size_t kSocketsAt = 48, kSocketCountAt = 57, kOpenedAt = 58;

// Where a gear kind's option block starts; -1 for the other kinds.
int EnchantBlockAt(uint16_t id) {
    // An id without a row ends at the same -1 as a class without an option block, so callers can't
    // tell the two apart.
    for (const worldgen::ItemKindRow& r : worldgen::kItemKindRows) {
        if (r.id != id) continue;
        switch (r.itemClass) {
        case 4: return 37;
        case 5: return 64;
        case 6: case 7: case 8: case 38: return 12;
        default: return -1;
        }
    }
    return -1;
}

// The item at a registration number holding that id; null otherwise.
StoredItem* EnchantItem(CharacterItems& items, uint64_t regNo, uint16_t id) {
    StoredItem* s = ByRegNo(items, regNo);
    return s != nullptr && s->itemID == id ? s : nullptr;
}

// New attribute bytes over a stored item, in its own form.
bool EnchantRewrite(StoredItem& item, const std::string& body, size_t at) {
    std::vector<uint8_t> form = EnchantAttributeForm(item.itemID, body, at);
    if (form.empty()) {
        // A fixed kind keeps the length it was stored with.
        const size_t n = item.attributes.size();
        // The stored length decides how much is taken: an item stored with 19 bytes takes 19 from
        // the request. An item with none is refused, since there is no length to go by, and the
        // last test keeps the copy inside the body.
        if (n == 0 || n > kAttrBytes || at + n > body.size()) return false;
        form.assign(body.begin() + long(at), body.begin() + long(at + n));
    }
    item.attributes = std::move(form);
    return true;
}

// A stack lowered from before to after (0: gone).
bool EnchantLower(CharacterItems& items, uint64_t regNo, uint16_t id, uint32_t before, uint32_t after) {
    StoredItem* s = EnchantItem(items, regNo, id);
    // The caller states the lot it expects, and a mismatch refuses. The second test also catches a
    // wrap when before is passed as after + 1: with after 0xFFFFFFFF, before becomes 0 and the
    // call fails.
    if (s == nullptr || StoredLot(*s) != before || after >= before) return false;
    if (after == 0) {
        Remove(items, regNo);
        return true;
    }
    return SetStoredLot(*s, after);
}

// {lock index, character, handle} as the request's body starts with them, then the code.
Frame EnchantLockedAnswer(const Frame& f, uint32_t command, uint16_t code) {
    Frame a;
    a.command = Word(13, command);
    a.body = f.body.substr(0, 8);
    // A shorter body is padded with zeros, so the code still lands at offset 8.
    a.body.resize(8, '\0');
    Put<uint16_t>(a.body, code);
    return a;
}

// 13/194 also names the item: number, id and slot.
Frame ConsumeAnswer(const Frame& f, uint16_t code) {
    Frame a = EnchantLockedAnswer(f, 194, code);
    Put<uint64_t>(a.body, Field<uint64_t>(f.body, 22));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 30));
    Put<uint8_t>(a.body, Field<uint8_t>(f.body, 133));
    return a;
}

// Holds what the 13/193, 13/179 and 13/205 rules share: the character check from CharRule and
// answers that echo the request's head. Failure code 1 becomes the request's own refusal, while
// other codes go out unchanged. The caller sets apply.
ItemDBPlay::Rule EnchantLockedRule(size_t least, uint32_t answer, uint16_t success, uint16_t refusal) {
    ItemDBPlay::Rule r = CharRule(least);
    r.success = [answer, success](const Frame& f, const CharacterItems&) {
        return EnchantLockedAnswer(f, answer, success);
    };
    r.failure = [answer, refusal](const Frame& f, uint16_t code) {
        return EnchantLockedAnswer(f, answer, code == 1 ? refusal : code);
    };
    return r;
}

void TeachRandomOptionRequests(ItemDBPlay& play) {
    // 13/193: stone 8-17, count after 18, item 22-31, attributes 32-132, slot 133.
    ItemDBPlay::Rule consume = EnchantLockedRule(134, 194, kOptionChanged, kOptionRefused);
    consume.success = [](const Frame& f, const CharacterItems&) { return ConsumeAnswer(f, kOptionChanged); };
    consume.failure = [](const Frame& f, uint16_t code) {
        return ConsumeAnswer(f, code == 1 ? kOptionRefused : code);
    };
    consume.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const std::string& b = f.body;
        const uint32_t after = Field<uint32_t>(b, 18);
        StoredItem* item = EnchantItem(items, Field<uint64_t>(b, 22), Field<uint16_t>(b, 30));
        // The request gives the count left after spending, so the stack must hold exactly one
        // more: 4 left means 5 stored. The item is rewritten first and not used again after the
        // lowering, which may remove an entry.
        if (item == nullptr || !EnchantRewrite(*item, b, 32) ||
            !EnchantLower(items, Field<uint64_t>(b, 8), Field<uint16_t>(b, 16), after + 1, after))
            return *code = kOptionRefused, false;
        return true;
    };
    play.Teach(Word(13, 193), consume);

    // 13/179: item 8-17, new attributes 18-118, current 119-219.
    ItemDBPlay::Rule accept = EnchantLockedRule(220, 180, kOptionChanged, kOptionRefused);
    accept.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* item = EnchantItem(items, Field<uint64_t>(f.body, 8), Field<uint16_t>(f.body, 16));
        if (item == nullptr || !EnchantRewrite(*item, f.body, 18)) return *code = kOptionRefused, false;
        return true;
    };
    play.Teach(Word(13, 179), accept);

    // 13/205: item 8-17, attributes 18-118, stone id 127, the partly used
    // stack 133-140 and its count 141, k at 145 and the used-up stacks.
    ItemDBPlay::Rule recover = EnchantLockedRule(146, 206, kCountLowered, kCountRefused);
    recover.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const std::string& b = f.body;
        const uint16_t stone = Field<uint16_t>(b, 127);
        const size_t k = Field<uint8_t>(b, 145);
        // The list's length comes from the body itself, so the size must fit it exactly before the
        // list is read: k = 2 needs 146 + 16 = 162 bytes.
        if (b.size() != 146 + 8 * k) return *code = kCountRefused, false;
        StoredItem* item = EnchantItem(items, Field<uint64_t>(b, 8), Field<uint16_t>(b, 16));
        if (item == nullptr || !EnchantRewrite(*item, b, 18)) return *code = kCountRefused, false;
        const uint64_t part = Field<uint64_t>(b, 133);
        const uint32_t taken = Field<uint32_t>(b, 141);
        // All ones here means that no stack was partly used.
        if (part != ~uint64_t(0)) {
            StoredItem* s = EnchantItem(items, part, stone);
            // The stack must hold more than taken: 5 held and 3 taken leaves 2, while 3 of 3 is
            // refused, since an emptied stack belongs in the list below. A taken of 0 is refused
            // too, because EnchantLower wants a lower count.
            if (s == nullptr || StoredLot(*s) <= taken || !EnchantLower(items, part, stone, StoredLot(*s), StoredLot(*s) - taken))
                return *code = kCountRefused, false;
        }
        for (size_t i = 0; i < k; ++i) {
            const uint64_t regNo = Field<uint64_t>(b, 146 + 8 * i);
            // Each stack is checked and removed in turn, so a number listed twice finds nothing
            // the second time and refuses the request.
            if (EnchantItem(items, regNo, stone) == nullptr) return *code = kCountRefused, false;
            Remove(items, regNo);
        }
        return true;
    };
    play.Teach(Word(13, 205), recover);
}

// The enchant answers' head: {handle, character, code, lock index}.
Frame SocketHead(const Frame& f, uint32_t command, uint16_t code) {
    // The code stands at 6, in front of the lock index. EnchantLockedAnswer puts the lock index
    // first and the code at 8, so the two heads are not interchangeable.
    Frame a;
    a.command = Word(13, command);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
    Put<uint16_t>(a.body, code);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
    return a;
}

// 13/151 {weapon word, socket, stone id, 0, stone word}.
Frame GemAnswer(const Frame& f, uint16_t code) {
    Frame a = SocketHead(f, 151, code);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 18));
    Put<uint8_t>(a.body, Field<uint8_t>(f.body, 32));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 28));
    Put<uint8_t>(a.body, 0);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 30));
    return a;
}
// 13/153 {weapon word, remover word, remover number, three flags, 1}.
Frame RemoveAnswer(const Frame& f, uint16_t code) {
    Frame a = SocketHead(f, 153, code);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 18));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 30));
    Put<uint64_t>(a.body, Field<uint64_t>(f.body, 20));
    for (size_t i = 0; i < 4; ++i) Put<uint8_t>(a.body, Field<uint8_t>(f.body, 32 + i));
    return a;
}
// 13/155 {weapon word, the new socket's number, opener word}.
Frame OpenAnswer(const Frame& f, uint16_t code, uint8_t socket) {
    Frame a = SocketHead(f, 155, code);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 18));
    Put<uint8_t>(a.body, socket);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 30));
    return a;
}

// The weapon at {8, 16} with its head up to the opened flag; null otherwise.
StoredItem* SocketWeapon(const Frame& f, CharacterItems& items) {
    StoredItem* w = EnchantItem(items, Field<uint64_t>(f.body, 8), Field<uint16_t>(f.body, 16));
    // More than 58 bytes means that indices 48 to 58 exist, so the socket rules can write them
    // without further size checks. A class 5 form has at least 65 bytes and passes.
    return w != nullptr && w->attributes.size() > kOpenedAt ? w : nullptr;
}
// One of the stone or tool at {20, 28} spent.
bool SpendTool(const Frame& f, CharacterItems& items) {
    const uint64_t regNo = Field<uint64_t>(f.body, 20);
    StoredItem* t = EnchantItem(items, regNo, Field<uint16_t>(f.body, 28));
    if (t == nullptr || StoredLot(*t) == 0) return false;
    // The stack's own lot is passed as before, so 7 becomes 6 and a stack of 1 is removed.
    return EnchantLower(items, regNo, t->itemID, StoredLot(*t), StoredLot(*t) - 1);
}

// The body must be exactly size bytes, or the character function returns false. One answer builder
// serves both outcomes, which differ only in the code, with 1 replaced by refusal.
ItemDBPlay::Rule SocketRule(size_t size, uint16_t refusal, std::function<Frame(const Frame&, uint16_t)> answer,
                            uint16_t success) {
    ItemDBPlay::Rule r;
    r.character = [size](const Frame& f, uint32_t* charNo) { return f.body.size() == size && CharAt2(f, charNo, size); };
    r.success = [answer, success](const Frame& f, const CharacterItems&) { return answer(f, success); };
    r.failure = [answer, refusal](const Frame& f, uint16_t code) { return answer(f, code == 1 ? refusal : code); };
    return r;
}

void TeachSocketRequests(ItemDBPlay& play) {
    // 13/150: weapon 8-17 at word 18, stone 20-29 at word 30, socket 32, uses 33.
    ItemDBPlay::Rule add = SocketRule(34, kGemRefused, &GemAnswer, kGemSet);
    add.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* w = SocketWeapon(f, items);
        const size_t socket = Field<uint8_t>(f.body, 32);
        if (w == nullptr || socket >= 3) return *code = kGemRefused, false;
        const uint16_t stone = Field<uint16_t>(f.body, 28);
        // The id is stored low byte first: stone 0x1234 in socket 1 writes 0x34 at 51 and 0x12 at
        // 52, and the uses go to 53. The bound above keeps the last write at 56, just below the
        // socket count.
        w->attributes[kSocketsAt + 3 * socket] = uint8_t(stone);
        w->attributes[kSocketsAt + 3 * socket + 1] = uint8_t(stone >> 8);
        w->attributes[kSocketsAt + 3 * socket + 2] = Field<uint8_t>(f.body, 33);
        // The socket is already written when this can still fail; returning false is what tells
        // the rule to give the change up.
        if (!SpendTool(f, items)) return *code = kGemRefused, false;
        return true;
    };
    play.Teach(Word(13, 150), add);

    // 13/152: as 13/150 to 31, one flag per socket 32-34, 35 set.
    ItemDBPlay::Rule remove = SocketRule(36, kRemoveRefused, &RemoveAnswer, kGemRemoved);
    remove.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* w = SocketWeapon(f, items);
        if (w == nullptr) return *code = kRemoveRefused, false;
        for (size_t i = 0; i < 3; ++i) {
            if (Field<uint8_t>(f.body, 32 + i) == 0) continue;
            // An emptied socket holds id 0xFFFF and no uses; a socket whose flag is 0 keeps its
            // bytes.
            w->attributes[kSocketsAt + 3 * i] = 0xFF;
            w->attributes[kSocketsAt + 3 * i + 1] = 0xFF;
            w->attributes[kSocketsAt + 3 * i + 2] = 0;
        }
        if (!SpendTool(f, items)) return *code = kRemoveRefused, false;
        return true;
    };
    play.Teach(Word(13, 152), remove);

    // 13/154: as 13/150 to 31; the socket count and the opened flag rise.
    ItemDBPlay::Rule open;
    open.character = [](const Frame& f, uint32_t* charNo) { return f.body.size() == 32 && CharAt2(f, charNo, 32); };
    open.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* w = SocketWeapon(f, items);
        if (w == nullptr || w->attributes[kSocketCountAt] >= 3) return *code = kOpenRefused, false;
        ++w->attributes[kSocketCountAt];
        ++w->attributes[kOpenedAt];
        if (!SpendTool(f, items)) return *code = kOpenRefused, false;
        return true;
    };
    open.success = [](const Frame& f, const CharacterItems& after) {
        CharacterItems copy = after;
        const StoredItem* w = EnchantItem(copy, Field<uint64_t>(f.body, 8), Field<uint16_t>(f.body, 16));
        // The count has already been raised, so one less is the new socket's index: a count of 1
        // raised to 2 answers 1.
        const uint8_t socket = w != nullptr && w->attributes.size() > kSocketCountAt
                                   ? uint8_t(w->attributes[kSocketCountAt] - 1)
                                   : 0;
        return OpenAnswer(f, kSocketOpened, socket);
    };
    open.failure = [](const Frame& f, uint16_t code) { return OpenAnswer(f, code == 1 ? kOpenRefused : code, 0); };
    play.Teach(Word(13, 154), open);
}

// 13/173 {lock, character, handle, code, grade, 0, word, the mount's bytes}
// and 13/175 without the grade.
Frame MergeAnswer(const Frame& f, uint16_t code, const std::string& mount, uint16_t word, bool withGrade) {
    Frame a = EnchantLockedAnswer(f, withGrade ? 173 : 175, code);
    if (withGrade) Put<uint8_t>(a.body, mount.size() > 16 ? uint8_t(mount[16]) : 0);
    Put<uint8_t>(a.body, 0);
    Put<uint16_t>(a.body, word);
    std::string bytes = mount;
    // Pads to the full 101 bytes, so the answer's length doesn't depend on the mount passed in.
    bytes.resize(kAttrBytes, '\0');
    a.body += bytes;
    return a;
}

void TeachMergeRequests(ItemDBPlay& play) {
    // 13/172: flag 8, second 9-18 and its bytes 19-119, main 120-129, its
    // word 130, its bytes after the change 132-232.
    ItemDBPlay::Rule upgrade;
    upgrade.character = [](const Frame& f, uint32_t* charNo) { return f.body.size() == 233 && CharAt2(f, charNo, 233); };
    upgrade.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t second = Field<uint64_t>(f.body, 9);
        StoredItem* main = EnchantItem(items, Field<uint64_t>(f.body, 120), Field<uint16_t>(f.body, 128));
        // Both mounts must be found before main is rewritten. The second is removed last, when
        // main is no longer used.
        if (main == nullptr || EnchantItem(items, second, Field<uint16_t>(f.body, 17)) == nullptr ||
            !EnchantRewrite(*main, f.body, 132))
            return *code = kMergeRefused, false;
        Remove(items, second);
        return true;
    };
    upgrade.success = [](const Frame& f, const CharacterItems&) {
        return MergeAnswer(f, kMoverUpgraded, f.body.substr(132, kAttrBytes), Field<uint16_t>(f.body, 130), true);
    };
    upgrade.failure = [](const Frame& f, uint16_t code) {
        // A refusal sends back the bytes and the word from the request, not those of the stored
        // mount.
        return MergeAnswer(f, code == 1 ? kMergeRefused : code, f.body.substr(132, kAttrBytes),
                           Field<uint16_t>(f.body, 130), true);
    };
    play.Teach(Word(13, 172), upgrade);

    // 13/174: main 8-17 (bytes 18-118), second 119-128 (129-229), the rare
    // mount 230-239 at word 240 with its bytes 242-342.
    ItemDBPlay::Rule rare;
    rare.character = [](const Frame& f, uint32_t* charNo) { return f.body.size() == 343 && CharAt2(f, charNo, 343); };
    rare.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t main = Field<uint64_t>(f.body, 8), second = Field<uint64_t>(f.body, 119);
        const uint16_t word = Field<uint16_t>(f.body, 240);
        // The target cell is tested while both old mounts are still in place, so the cell of
        // either one counts as taken and can't receive the new mount.
        if (EnchantItem(items, main, Field<uint16_t>(f.body, 16)) == nullptr ||
            EnchantItem(items, second, Field<uint16_t>(f.body, 127)) == nullptr || At(items, word) != nullptr)
            return *code = kMergeRefused, false;
        Remove(items, main);
        Remove(items, second);
        // The word packs the box in its top 6 bits and the slot in the low 10: 9221 gives box 9
        // and slot 5.
        StoredItem made{uint8_t(word >> 10), uint16_t(word & 0x3FF), Field<uint64_t>(f.body, 230),
                        Field<uint16_t>(f.body, 238), {}};
        // Only the first 19 of the request's 101 bytes are stored, while the success answer sends
        // them all.
        made.attributes.assign(f.body.begin() + 242, f.body.begin() + 242 + 19);
        std::string error;
        if (!items.Add(made, &error)) return *code = kMergeRefused, false;
        return true;
    };
    rare.success = [](const Frame& f, const CharacterItems&) {
        return MergeAnswer(f, kRareMoverMade, f.body.substr(242, kAttrBytes), Field<uint16_t>(f.body, 240), false);
    };
    rare.failure = [](const Frame& f, uint16_t code) {
        return MergeAnswer(f, code == 1 ? kMergeRefused : code, f.body.substr(242, kAttrBytes),
                           Field<uint16_t>(f.body, 240), false);
    };
    play.Teach(Word(13, 174), rare);
}

} // namespace

std::vector<uint8_t> EnchantAttributeForm(uint16_t itemID, const std::string& body, size_t at) {
    const int block = EnchantBlockAt(itemID);
    // All 101 bytes must be present even though fewer are kept, which covers the longest form, 64
    // + 1 + 24 = 89. A short body gives the same empty result as an unknown kind, and
    // EnchantRewrite then falls back to the stored length.
    if (block < 0 || at + kAttrBytes > body.size()) return {};
    // The lowest bit is not part of the count: a byte of 7 means 3 options, and with the block at
    // 64 the form is 64 + 1 + 9 = 74 bytes. Counts above 8 are cut to 8.
    const uint8_t count = uint8_t(body[at + size_t(block)]) >> 1;
    const size_t n = size_t(block) + 1 + 3 * size_t(count > 8 ? 8 : count);
    return std::vector<uint8_t>(body.begin() + long(at), body.begin() + long(at + n));
}

void TeachEnchantRequests(ItemDBPlay& play) {
    TeachRandomOptionRequests(play);
    TeachSocketRequests(play);
    TeachMergeRequests(play);
}

} // namespace peers
