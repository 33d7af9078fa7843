/*
 * Teaches the database peer the mini house requests: creating a basic item, listing a box, listing
 * the owner's portals and acknowledging a visitor. The first alters the character's items; the
 * other three are marked as changing nothing, and their apply steps simply accept. Portals are
 * read from the list that MiniHouseEffectPlay keeps, not from CharacterItems, so one added by
 * 35/93 shows up in the next 35/90.
 */
#include "tools/peers/MiniHousePlay.h"

#include <algorithm>

#include "tools/peers/MiniHouseEffectPlay.h"
#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

constexpr uint16_t kMhCellTaken = 700, kMhListDone = 4608, kMhPortalListDone = 6664;

// A body that ends at or before the offset gives an empty form, which is how an item without
// attribute bytes arrives.
std::vector<uint8_t> MhTail(const std::string& body, size_t at) {
    if (at >= body.size()) return {};
    return std::vector<uint8_t>(body.begin() + long(at), body.end());
}

} // namespace

void TeachMiniHouseRequests(ItemDBPlay& play) {
    // 13/103 {handle, charNo, lock 6, charNo, map, x, y, cell 32, regNo 34,
    // id 42, 46 at 44, attribute form from 46}: the basic item into box 12.
    ItemDBPlay::Rule make;
    make.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 46); };
    make.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint16_t cell = Field<uint16_t>(f.body, 32);
        // Box 12 covers cells 12288 to 13311, so cell 12293 is slot 5. An occupied cell, another
        // box or a registration number already in the items is refused before anything is added.
        if ((cell >> 10) != 12 || At(items, cell) != nullptr || ByRegNo(items, Field<uint64_t>(f.body, 34)) != nullptr)
            return *code = kMhCellTaken, false;
        StoredItem s{12, uint16_t(cell & 0x3FF), Field<uint64_t>(f.body, 34), Field<uint16_t>(f.body, 42),
                     MhTail(f.body, 46)};
        // Add can still refuse; its error text is not wanted, so it becomes the same code as the
        // checks above.
        return items.Add(s, nullptr) || (*code = kMhCellTaken, false);
    };
    make.success = [](const Frame& f, const CharacterItems&) { return LockAnswer(f, 104, 6); };
    // The refusal is told by the command, 13/105 in place of 13/104, so the code is not sent.
    make.failure = [](const Frame& f, uint16_t) { return LockAnswer(f, 105, 6); };
    play.Teach(Word(13, 103), make);

    // 4/118 {house handle, owner 2, box type 6, owner 7}: the box's items in
    // one part {byte, flags first and last, count, list records}.
    ItemDBPlay::Rule box;
    box.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 11); };
    box.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    box.changes = false;
    // The box type is the request's byte 6, and the same byte selects the box and is echoed in the
    // answer.
    box.success = [](const Frame& f, const CharacterItems& items) {
        const uint8_t type = uint8_t(f.body[6]);
        Frame a;
        a.command = Word(4, 119);
        a.body = f.body.substr(0, 6);
        Put<uint8_t>(a.body, type);
        Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
        Put<uint16_t>(a.body, kMhListDone);
        const std::vector<StoredItem> stored = items.Box(type);
        // The count goes out in one byte, and the cap keeps it within that range.
        const size_t n = std::min<size_t>(stored.size(), 98);
        Put<uint8_t>(a.body, 0);
        // Sets both the first and the last flag, since this single part is the whole answer.
        Put<uint8_t>(a.body, 3);
        Put<uint8_t>(a.body, uint8_t(n));
        for (size_t i = 0; i < n; ++i) {
            const std::vector<uint8_t> r = stored[i].ListRecord();
            a.body.append(r.begin(), r.end());
        }
        return a;
    };
    // Stops after the code: a refusal carries no part byte, flags or count.
    box.failure = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(4, 119);
        a.body = f.body.substr(0, 6);
        Put<uint8_t>(a.body, uint8_t(f.body[6]));
        Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
        Put<uint16_t>(a.body, code);
        return a;
    };
    play.Teach(Word(4, 118), box);

    // 35/89 {owner handle, owner}: his portals (the store keeps none).
    ItemDBPlay::Rule portals;
    portals.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 6); };
    portals.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    portals.changes = false;
    auto portalAnswer = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(35, 90);
        a.body = f.body.substr(0, 6);
        Put<uint16_t>(a.body, code);
        // Portals are looked up only for the success code, so a refusal goes out with a count of
        // 0. The lookup returns its own copy, so the count and the entries below agree even if
        // another thread adds a portal meanwhile.
        const std::vector<KeptPortal> kept =
            code == kMhPortalListDone ? KeptMiniHousePortals(Field<uint32_t>(f.body, 2)) : std::vector<KeptPortal>{};
        Put<uint16_t>(a.body, uint16_t(kept.size()));
        // Each entry takes 6 bytes, so two portals make a body of 6 + 2 + 2 + 12 = 22 bytes.
        for (const KeptPortal& k : kept) {
            Put<uint16_t>(a.body, k.id);
            Put<uint32_t>(a.body, k.time);
        }
        return a;
    };
    portals.success = [portalAnswer](const Frame& f, const CharacterItems&) { return portalAnswer(f, kMhPortalListDone); };
    portals.failure = portalAnswer;
    play.Teach(Word(35, 89), portals);

    // 35/91 {visitor handle, visitor, owner}: counted, answered 35/92.
    ItemDBPlay::Rule visitors;
    visitors.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, 10); };
    visitors.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    visitors.changes = false;
    // Echoes the visitor's handle and number, the first 6 bytes, followed by the code, which is 0
    // on success.
    auto visitorAnswer = [](const Frame& f, uint16_t code) {
        Frame a;
        a.command = Word(35, 92);
        a.body = f.body.substr(0, 6);
        Put<uint16_t>(a.body, code);
        return a;
    };
    visitors.success = [visitorAnswer](const Frame& f, const CharacterItems&) { return visitorAnswer(f, 0); };
    visitors.failure = visitorAnswer;
    play.Teach(Word(35, 91), visitors);
}

} // namespace peers
