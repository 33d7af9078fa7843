/*
 * Teaches the item play the requests that spend one stored item for a service and, for some,
 * change a second item. Each rule finds the item by its number, compares the item id and refuses
 * with a code of its own on a mismatch. Resets, refills and renames carry a used-up flag: 1
 * removes the item, anything else replaces its attributes with the bytes after the fixed head.
 * Unbinding, chat colours and map links work on the lot count instead, removing the item when its
 * last piece is spent. Answers are rebuilt from the request's fields, so both outcomes echo the
 * same values.
 */
#include "tools/peers/ResetPlay.h"

#include "tools/peers/PlayBytes.h"
#include "tools/peers/PlayRules.h"
#include "tools/peers/StoragePlay.h"

namespace peers {

namespace resetplay {

constexpr uint16_t kResetNoSuchItem = 1794;
constexpr size_t kResetHead = 21;  // handle, charNo, lock, number, id, used up, offset

// Copies handle, character and lock, 8 bytes in all; the failure rule adds its code after them,
// while success sends none.
Frame ResetAnswer(const Frame& f, uint32_t command) {
    Frame a;
    a.command = play::Word(36, command);
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 0));
    play::Put<uint32_t>(a.body, play::Field<uint32_t>(f.body, 2));
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 6));
    return a;
}

} // namespace resetplay

// Both requests share one body layout and one apply; only the answer numbers differ. 36/5 is
// answered by 36/7 or 36/9, and 36/6 by 36/8 or 36/10.
void TeachStatResets(ItemDBPlay& play) {
    for (uint32_t request : {5u, 6u}) {
        ItemDBPlay::Rule reset;
        reset.character = [](const Frame& f, uint32_t* charNo) {
            return play::CharAt2(f, charNo, resetplay::kResetHead);
        };
        reset.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
            const uint64_t regNo = play::Field<uint64_t>(f.body, 8);
            StoredItem* s = play::ByRegNo(items, regNo);
            // The comma expression stores the code and then returns false; the refusals below use
            // the same form.
            if (s == nullptr || s->itemID != play::Field<uint16_t>(f.body, 16)) return *code = resetplay::kResetNoSuchItem, false;
            if (f.body[18] == 1) {
                // A used-up item has no attributes left to send, so the body must end exactly at
                // the head.
                if (f.body.size() != resetplay::kResetHead) return *code = resetplay::kResetNoSuchItem, false;
                play::Remove(items, regNo);
                return true;
            }
            // The new attributes must be as long as the stored ones: an item with 6 attribute
            // bytes needs a 27-byte body. The subtraction is unsigned and relies on the body being
            // at least as long as the head.
            if (f.body.size() - resetplay::kResetHead != s->attributes.size())
                return *code = resetplay::kResetNoSuchItem, false;
            s->attributes.assign(f.body.begin() + long(resetplay::kResetHead), f.body.end());
            return true;
        };
        // request is captured by value because the loop variable is gone by the time the answer is
        // built.
        reset.success = [request](const Frame& f, const CharacterItems&) {
            return resetplay::ResetAnswer(f, request + 2);
        };
        reset.failure = [request](const Frame& f, uint16_t code) {
            Frame a = resetplay::ResetAnswer(f, request + 4);
            play::Put<uint16_t>(a.body, code);
            return a;
        };
        play.Teach(play::Word(36, request), reset);
    }
}

} // namespace peers

namespace peers {

namespace refillplay {

constexpr uint16_t kRefillDone = 6784, kRefillNoItem = 6792;
constexpr size_t kRefillHead = 35;  // target, cell, charge, handle, charNo, item, id, offset, lock, used up

// Puts the handle, character and lock first, although the request opens with the target, and then
// echoes target, cell and charge before the code: 24 bytes.
Frame RefillAnswer(const Frame& f, uint32_t command, uint16_t code) {
    Frame a;
    a.command = play::Word(13, command);
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 14));
    play::Put<uint32_t>(a.body, play::Field<uint32_t>(f.body, 16));
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 32));
    play::Put<uint64_t>(a.body, play::Field<uint64_t>(f.body, 0));
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 8));
    play::Put<uint32_t>(a.body, play::Field<uint32_t>(f.body, 10));
    play::Put<uint16_t>(a.body, code);
    return a;
}

} // namespace refillplay

// Two items take part: the target receives the charge and the other item pays for it. Both
// requests use the same layout and are answered by the next number, 142 or 199, where the code
// alone tells success from failure.
void TeachCostumeRefills(ItemDBPlay& play) {
    for (uint32_t request : {141u, 198u}) {
        ItemDBPlay::Rule refill;
        // The character number lies at 16 here, not at 2, so the rule reads it itself after the
        // length check.
        refill.character = [](const Frame& f, uint32_t* charNo) {
            if (f.body.size() < refillplay::kRefillHead) return false;
            *charNo = play::Field<uint32_t>(f.body, 16);
            return true;
        };
        refill.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
            StoredItem* target = play::ByRegNo(items, play::Field<uint64_t>(f.body, 0));
            const uint64_t itemNo = play::Field<uint64_t>(f.body, 20);
            StoredItem* item = play::ByRegNo(items, itemNo);
            // The target needs four attribute bytes to hold the charge. Only the paying item's id
            // is compared; the target is known by its number alone.
            if (target == nullptr || target->attributes.size() < 4 || item == nullptr ||
                item->itemID != play::Field<uint16_t>(f.body, 28))
                return *code = refillplay::kRefillNoItem, false;
            const bool usedUp = f.body[34] == 1;
            // The last check before anything is written, so a refused refill has changed neither
            // item.
            if (!usedUp && f.body.size() - refillplay::kRefillHead != item->attributes.size())
                return *code = refillplay::kRefillNoItem, false;
            const uint32_t charge = play::Field<uint32_t>(f.body, 10);
            // Writes the charge over the first four attribute bytes, lowest byte first: 258
            // becomes 2, 1, 0, 0. This is done before the removal below, so the target pointer is
            // not used after the item list has changed.
            for (int i = 0; i < 4; ++i) target->attributes[size_t(i)] = uint8_t(charge >> (8 * i));
            if (usedUp)
                play::Remove(items, itemNo);
            else
                item->attributes.assign(f.body.begin() + long(refillplay::kRefillHead), f.body.end());
            return true;
        };
        refill.success = [request](const Frame& f, const CharacterItems&) {
            return refillplay::RefillAnswer(f, request + 1, refillplay::kRefillDone);
        };
        refill.failure = [request](const Frame& f, uint16_t code) {
            return refillplay::RefillAnswer(f, request + 1, code);
        };
        play.Teach(play::Word(13, request), refill);
    }
}

} // namespace peers

namespace peers {

namespace serviceplay {

constexpr uint16_t kRenameDone = 8368, kRenameNoItem = 8371;
constexpr uint16_t kUnbindDone = 10368, kUnbindNoItem = 10378;
constexpr size_t kRenameHead = 38;  // up to the attribute bytes
constexpr size_t kUnbindBody = 32;
constexpr size_t kWeaponBoundAt = 3;  // the bound word of a weapon form

// The code stands in the middle here, before the echoed word from 35, and a zero word closes the
// 12-byte body.
Frame RenameAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = play::Word(45, 18);
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 17));
    play::Put<uint32_t>(a.body, play::Field<uint32_t>(f.body, 19));
    play::Put<uint16_t>(a.body, code);
    play::Put<uint16_t>(a.body, play::Field<uint16_t>(f.body, 35));
    play::Put<uint16_t>(a.body, 0);
    return a;
}

// The code is put in after the first 8 bytes and the remaining 24 follow unchanged, giving 34
// bytes. The fixed substr ranges need the full 32-byte request.
Frame UnbindAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = play::Word(13, 167);
    a.body = f.body.substr(0, 8);
    play::Put<uint16_t>(a.body, code);
    a.body += f.body.substr(8, 24);
    return a;
}

constexpr uint16_t kColourDone = 13824, kColourNoItem = 13829;
constexpr size_t kColourBody = 25;

// {code, lock, character, item, id, colour type, colour}: the request without its lot.
Frame ColourAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = play::Word(13, 182);
    play::Put<uint16_t>(a.body, code);
    a.body += f.body.substr(0, 16);
    a.body += f.body.substr(20, 5);
    return a;
}

constexpr uint16_t kLinkDone = 14152, kLinkNoScroll = 14153;
constexpr size_t kLinkBody = 40;

// {lock, character, handle, destination, cool-time id, cool time, code}.
Frame LinkAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = play::Word(13, 202);
    a.body = f.body.substr(0, 26);
    play::Put<uint16_t>(a.body, code);
    return a;
}

} // namespace serviceplay

// Teaches four separate requests. Rename follows the used-up flag as the resets do; the other
// three count lots, but unbind sends the lot before the use, while colour and link send the lot
// that is to remain.
void TeachServiceItems(ItemDBPlay& play) {
    ItemDBPlay::Rule rename;
    rename.character = [](const Frame& f, uint32_t* charNo) {
        if (f.body.size() < serviceplay::kRenameHead) return false;
        *charNo = play::Field<uint32_t>(f.body, 19);
        return true;
    };
    rename.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t regNo = play::Field<uint64_t>(f.body, 0);
        StoredItem* s = play::ByRegNo(items, regNo);
        if (s == nullptr || s->itemID != play::Field<uint16_t>(f.body, 11)) return *code = serviceplay::kRenameNoItem, false;
        // With the flag at 1 the item is removed and no attribute bytes may follow; otherwise the
        // bytes from 38 on replace the stored ones and must match them in length.
        if (f.body[37] == 1) {
            if (f.body.size() != serviceplay::kRenameHead) return *code = serviceplay::kRenameNoItem, false;
            play::Remove(items, regNo);
            return true;
        }
        if (f.body.size() - serviceplay::kRenameHead != s->attributes.size())
            return *code = serviceplay::kRenameNoItem, false;
        s->attributes.assign(f.body.begin() + long(serviceplay::kRenameHead), f.body.end());
        return true;
    };
    rename.success = [](const Frame& f, const CharacterItems&) {
        return serviceplay::RenameAnswer(f, serviceplay::kRenameDone);
    };
    rename.failure = [](const Frame& f, uint16_t code) { return serviceplay::RenameAnswer(f, code); };
    play.Teach(play::Word(45, 17), rename);

    ItemDBPlay::Rule unbind;
    unbind.character = [](const Frame& f, uint32_t* charNo) {
        return play::CharAt2(f, charNo, serviceplay::kUnbindBody);
    };
    unbind.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* target = play::ByRegNo(items, play::Field<uint64_t>(f.body, 8));
        const uint64_t cancelNo = play::Field<uint64_t>(f.body, 18);
        StoredItem* cancel = play::ByRegNo(items, cancelNo);
        const uint32_t lot = play::Field<uint32_t>(f.body, 28);
        // The body length is tested again for an exact match. The target must be long enough for
        // the four bound bytes at 3 to 6, and the lot in the request must equal the stored one, so
        // a request built on an outdated count is refused.
        if (f.body.size() != serviceplay::kUnbindBody || target == nullptr ||
            target->itemID != play::Field<uint16_t>(f.body, 16) ||
            target->attributes.size() < serviceplay::kWeaponBoundAt + 4 || cancel == nullptr ||
            cancel->itemID != play::Field<uint16_t>(f.body, 26) || lot == 0 || StoredLot(*cancel) != lot)
            return *code = serviceplay::kUnbindNoItem, false;
        // Zeroes only the bound bytes; the attributes before and after them stay as they were.
        for (size_t i = 0; i < 4; ++i) target->attributes[serviceplay::kWeaponBoundAt + i] = 0;
        // lot is the count before this use: 1 removes the cancelling item, while 5 leaves 4.
        if (lot == 1)
            play::Remove(items, cancelNo);
        else if (!play::SetStoredLot(*cancel, lot - 1))
            return *code = serviceplay::kUnbindNoItem, false;
        return true;
    };
    unbind.success = [](const Frame& f, const CharacterItems&) {
        return serviceplay::UnbindAnswer(f, serviceplay::kUnbindDone);
    };
    unbind.failure = [](const Frame& f, uint16_t code) { return serviceplay::UnbindAnswer(f, code); };
    play.Teach(play::Word(13, 166), unbind);

    // 13/181: the chat-colour item spent; 13/182 echoes the colour.
    ItemDBPlay::Rule colour;
    colour.character = [](const Frame& f, uint32_t* charNo) {
        // These bodies carry no attribute bytes, so the length must match exactly.
        if (f.body.size() != serviceplay::kColourBody) return false;
        *charNo = play::Field<uint32_t>(f.body, 2);
        return true;
    };
    colour.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t regNo = play::Field<uint64_t>(f.body, 6);
        StoredItem* s = play::ByRegNo(items, regNo);
        const uint32_t after = play::Field<uint32_t>(f.body, 16);
        // after is the count that should remain, so the stored lot must be one higher: after = 4
        // is accepted only on a stack of 5. A repeat of the same request then finds 4 and is
        // refused.
        if (s == nullptr || s->itemID != play::Field<uint16_t>(f.body, 14) || StoredLot(*s) != after + 1)
            return *code = serviceplay::kColourNoItem, false;
        // Nothing remains, so the item itself goes rather than staying as a stack of 0.
        if (after == 0)
            play::Remove(items, regNo);
        else if (!play::SetStoredLot(*s, after))
            return *code = serviceplay::kColourNoItem, false;
        return true;
    };
    colour.success = [](const Frame& f, const CharacterItems&) {
        return serviceplay::ColourAnswer(f, serviceplay::kColourDone);
    };
    colour.failure = [](const Frame& f, uint16_t code) { return serviceplay::ColourAnswer(f, code); };
    play.Teach(play::Word(13, 181), colour);

    // 13/201: one map-link scroll spent; 13/202 echoes the destination and
    // the cool time.
    ItemDBPlay::Rule link;
    link.character = [](const Frame& f, uint32_t* charNo) {
        if (f.body.size() != serviceplay::kLinkBody) return false;
        *charNo = play::Field<uint32_t>(f.body, 2);
        return true;
    };
    // Counts as the colour rule does, with the scroll's number at 26, its id at 34 and the
    // remaining lot at 36. Destination and cool time are not checked or stored here, only echoed
    // in the answer.
    link.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint64_t regNo = play::Field<uint64_t>(f.body, 26);
        StoredItem* s = play::ByRegNo(items, regNo);
        const uint32_t after = play::Field<uint32_t>(f.body, 36);
        if (s == nullptr || s->itemID != play::Field<uint16_t>(f.body, 34) || StoredLot(*s) != after + 1)
            return *code = serviceplay::kLinkNoScroll, false;
        if (after == 0)
            play::Remove(items, regNo);
        else if (!play::SetStoredLot(*s, after))
            return *code = serviceplay::kLinkNoScroll, false;
        return true;
    };
    link.success = [](const Frame& f, const CharacterItems&) {
        return serviceplay::LinkAnswer(f, serviceplay::kLinkDone);
    };
    link.failure = [](const Frame& f, uint16_t code) { return serviceplay::LinkAnswer(f, code); };
    play.Teach(play::Word(13, 201), link);
}

} // namespace peers
