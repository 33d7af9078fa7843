/*
 * Settles free-stat sets and class exchanges through the item play, and answers class changes and
 * free-stat resets directly. Requests and answers are mapped to protocol structs whose first two
 * bytes are the command word, which a frame keeps outside its body. The taught rules consume the
 * item in apply and build the answer in success or failure. A class change reaches the stored
 * character through the setClass callback, which may be empty.
 */
#include "tools/peers/StatClassPlay.h"

#include <algorithm>
#include <cstring>

#include "player/ClassChange.h"
#include "player/StatPoints.h"
#include "server/ProtocolCommands.h"
#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using play::Field;
// A request's layout from its body (the command word is not in it).
template <class T>
T Body(const Frame& f) {
    // The struct starts zeroed and the copy is bounded by both sizes, so fields beyond a short
    // body read as 0 and extra bytes are ignored. Callers that must tell a missing field from a
    // zero one check the body size themselves.
    T v{};
    std::memcpy(reinterpret_cast<char*>(&v) + 2, f.body.data(), std::min(f.body.size(), sizeof v - 2));
    return v;
}
template <class T>
Frame StatAnswer(ProtocolCommand command, const T& v) {
    Frame f;
    f.command = command.Word();
    f.body.assign(reinterpret_cast<const char*>(&v) + 2, sizeof v - 2);
    return f;
}

// The stack forms keep their count in the whole attribute form (1, 2 or 4 bytes).
bool SetLot(StoredItem& i, uint32_t lot) {
    // The length of the form fixes the largest count, and nothing is written before the checks
    // pass: 300 is refused by a one-byte form and stored as 44, 1 in two bytes.
    const size_t n = i.attributes.size();
    if (n != 1 && n != 2 && n != 4) return false;
    // The n < 4 test also keeps the shift below 32 bits, where it would be undefined.
    if (n < 4 && lot >> (8 * n) != 0) return false;
    for (size_t k = 0; k < n; ++k) i.attributes[k] = uint8_t(lot >> (8 * k));
    return true;
}
uint32_t Lot(const StoredItem& i) {
    uint32_t lot = 0;
    // Low byte first, as SetLot writes it, and at most four bytes; an item with an empty form
    // counts as one.
    for (size_t k = 0; k < i.attributes.size() && k < 4; ++k) lot |= uint32_t(i.attributes[k]) << (8 * k);
    return i.attributes.empty() ? 1 : lot;
}

// Leaves `left` of the item (none: the cell goes); false when the store has
// no such item or a smaller stack.
bool Consume(CharacterItems& items, uint64_t regNo, uint16_t id, uint32_t left) {
    auto it = std::find_if(items.items.begin(), items.items.end(),
                           [&](const StoredItem& i) { return i.regNo == regNo && i.itemID == id; });
    // What is left must be less than what is there, so a success takes at least one: a stack of 5
    // may be left at 4 but not at 5.
    if (it == items.items.end() || Lot(*it) <= left) return false;
    if (left == 0) {
        items.items.erase(it);
        return true;
    }
    return SetLot(*it, left);
}

// The layout sizes count the two-byte command word and the body does not.
constexpr size_t kSetShortBody = layout::kFreeStatSetShort - 2;
constexpr size_t kOrderBody = sizeof(layout::NC_ITEMDB_CLASS_CHANGE_REQ) - 2;

layout::NC_CHAR_FREESTAT_SET_DB_ACK SetAck(const Frame& request, uint16_t result) {
    const auto r = Body<layout::NC_CHAR_FREESTAT_SET_DB_REQ>(request);
    layout::NC_CHAR_FREESTAT_SET_DB_ACK a{};
    a.handle = r.handle;
    a.charNo = r.charNo;
    memcpy(a.stats, r.stats, sizeof a.stats);
    // 0xFFFF stands for no lock: the request's index is echoed just when the body goes past the
    // short form and names an item.
    a.lockIndex = request.body.size() > kSetShortBody && r.withItem != 0 ? r.lockIndex : 0xFFFF;
    a.result = result;
    return a;
}

layout::NC_ITEMDB_CLASS_CHANGE_ACK OrderAck(const Frame& request, uint16_t code) {
    const auto r = Body<layout::NC_ITEMDB_CLASS_CHANGE_REQ>(request);
    layout::NC_ITEMDB_CLASS_CHANGE_ACK a{};
    a.charNo = r.charNo;
    a.handle = r.handle;
    a.lockIndex = r.lockIndex;
    a.code = code;
    return a;
}

} // namespace

void TeachStatClassRequests(ItemDBPlay& play, SetClass setClass) {
    ItemDBPlay::Rule set;
    set.character = [](const Frame& f, uint32_t* charNo) { return play::CharAt2(f, charNo, kSetShortBody); };
    set.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        // A set without an item has nothing to consume and is agreed at once.
        if (f.body.size() <= kSetShortBody) return true;  // no item
        const auto r = Body<layout::NC_CHAR_FREESTAT_SET_DB_REQ>(f);
        if (f.body.size() + 2 < sizeof r || r.withItem == 0) return true;
        auto it = std::find_if(items.items.begin(), items.items.end(),
                               [&](const StoredItem& i) { return i.regNo == r.itemKey && i.itemID == r.itemID; });
        // The iterator is tested before Lot reads through it. Without deleteCell the stack loses
        // one, so 5 becomes 4 and a single item goes; a stored count of 0 wraps to the largest
        // number here and Consume refuses it.
        const bool ok = it != items.items.end() && Consume(items, r.itemKey, r.itemID,
                                                            r.deleteCell != 0 ? 0 : Lot(*it) - 1);
        if (!ok) *code = kStatItemMissing;
        return ok;
    };
    set.success = [](const Frame& f, const CharacterItems&) {
        return StatAnswer(proto::NC_CHAR_FREESTAT_SET_DB_ACK, SetAck(f, StatPoints::Success));
    };
    set.failure = [](const Frame& f, uint16_t code) {
        return StatAnswer(proto::NC_CHAR_FREESTAT_SET_DB_ACK, SetAck(f, code));
    };
    play.Teach(ProtocolCommand{DEPT_CHAR, 209}.Word(), std::move(set));

    ItemDBPlay::Rule order;
    order.character = [](const Frame& f, uint32_t* charNo) {
        // This body starts with the character number, not with a handle, so it has its own length
        // check and offset.
        if (f.body.size() < kOrderBody) return false;
        *charNo = Field<uint32_t>(f.body, 0);
        return true;
    };
    order.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const auto r = Body<layout::NC_ITEMDB_CLASS_CHANGE_REQ>(f);
        // Tested before Consume, so an order without a partner keeps its item.
        if (r.partner == 0) {
            *code = kExchangeNoPartner;
            return false;
        }
        if (!Consume(items, r.itemKey, r.itemID, r.lotLeft)) {
            *code = kExchangeNoItem;
            return false;
        }
        // The sum is capped at the largest value; comparing against the room left avoids the
        // overflow the addition itself could cause.
        items.money = items.money > UINT64_MAX - r.refund ? UINT64_MAX : items.money + r.refund;
        return true;
    };
    order.success = [setClass](const Frame& f, const CharacterItems&) {
        const auto r = Body<layout::NC_ITEMDB_CLASS_CHANGE_REQ>(f);
        // Called from success and not from apply, so a refused order leaves the class alone.
        if (setClass) setClass(r.charNo, r.partner);
        return StatAnswer(proto::NC_ITEMDB_CLASS_CHANGE_ACK, OrderAck(f, ClassChange::Done));
    };
    order.failure = [](const Frame& f, uint16_t code) {
        return StatAnswer(proto::NC_ITEMDB_CLASS_CHANGE_ACK, OrderAck(f, code));
    };
    play.Teach(ProtocolCommand{DEPT_ITEMDB, 189}.Word(), std::move(order));
}

bool IsFreeStatInitRequest(const Frame& f) { return f.command == ProtocolCommand{DEPT_CHAR, 282}.Word(); }

bool FreeStatInitAnswer(const Frame& request, Frame* answer) {
    // A short request returns before the answer is touched.
    if (request.body.size() < 4) return false;
    answer->command = ProtocolCommand{DEPT_CHAR, 283}.Word();
    // The character number is copied as raw bytes, and the two zero bytes after it are the result.
    answer->body.assign(request.body, 0, 4);
    answer->body.append(2, '\0');
    return true;
}

bool IsClassChangeRequest(const Frame& f) { return f.command == ProtocolCommand{DEPT_CHAR, 86}.Word(); }

uint32_t ClassChangeCharNo(const Frame& f) {
    return f.body.size() + 2 >= sizeof(layout::NC_CHAR_CLASSCHANGE_REQ) ? Field<uint32_t>(f.body, 2) : 0;
}

Frame ClassChangeAnswer(const Frame& request, const SetClass& setClass, bool known) {
    const auto r = Body<layout::NC_CHAR_CLASSCHANGE_REQ>(request);
    layout::NC_CHAR_CLASSCHANGE_ACK a{};
    a.handle = r.handle;
    a.charNo = r.charNo;
    const bool whole = request.body.size() + 2 >= sizeof r;
    // Class 0 is the refusal, so the test below also keeps setClass from being called for a short
    // request or an unknown character.
    a.classId = whole && known ? r.classId : 0;
    if (a.classId != 0 && setClass) setClass(r.charNo, a.classId);
    return StatAnswer(proto::NC_CHAR_CLASSCHANGE_ACK, a);
}

} // namespace peers
