#pragma once
// The game database's play of stat points and the class exchange, taught to
// the item play so that the items they consume leave the store all or
// nothing: 4/209 (a free-stat set; with the stat-reset item, the item's
// cell shrinks by one or goes) answered 4/210, and 13/189 (the class
// exchange: the class-change item's cell keeps what the order says, the
// refund joins the money, the character takes the partner class for his
// next login) answered 13/190.
#include <cstdint>
#include <functional>

#include "tools/peers/ItemDBPlay.h"

namespace peers {

// Codes the peer refuses with: no such item (or another item there), and
// an order without a partner class.
constexpr uint16_t kStatItemMissing = 2758;
constexpr uint16_t kExchangeNoItem = 13956, kExchangeNoPartner = 13954;

// setClass changes a stored character's class (his next login sends it).
using SetClass = std::function<void(uint32_t charNo, uint8_t classId)>;
void TeachStatClassRequests(ItemDBPlay& play, SetClass setClass);

// A job change or promotion (4/86) of a stored character: the database
// grants the asked class (the character keeps it for his next login) and
// answers 4/87 with it; a character it does not know, or a short request,
// gets 4/87 with class 0. False for any other frame.
bool IsClassChangeRequest(const Frame& f);
// A tutorial's free-stat reset (4/282): granted at once with 4/283 {character
// number, result 0}; nothing for a short request.
bool IsFreeStatInitRequest(const Frame& f);
bool FreeStatInitAnswer(const Frame& request, Frame* answer);
uint32_t ClassChangeCharNo(const Frame& f);  // 0 for a short request
Frame ClassChangeAnswer(const Frame& request, const SetClass& setClass, bool known);

} // namespace peers
