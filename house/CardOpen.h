#pragma once
// Card making and opening: the draw of a closed card's kind and star from a
// monster, and the exchange of an opened closed card for its opened card.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace CardOpen {

// Codes of 49/7 and the item-use results of the opening.
constexpr uint16_t kOpened = 11136, kNotClosedCard = 11137, kCardNotFound = 11138;
constexpr uint16_t kUseDone = 1792, kUseFailed = 1798;

// Writes the group (attr 7), the card id (attr 4) and the star (attr 6);
// false when the monster has no group, no card was drawn or no star.
bool g_CardCollectMake(uint16_t mobID, uint8_t* attr);
// The same draw for a monster's index name.
bool CardDraw(const char* mobIndex, uint8_t* attr);
// The answer of 13/169 from its character number on: {charNo, handle,
// code, answer command, regNo, item id, card value, card id, star}.
void so_ply_CollectCardOpen(OrvelObjectClass::OrvelPlayer& p, const uint8_t* answer, int n);
constexpr int kAnswerBytes = 27;

} // namespace CardOpen
