#pragma once
// A growable list of 32-bit cards: starts with 5 slots and grows by 5 when
// full. Shuffled with the C-library-style generator.
#include <cstdint>

#include "foundation/PooledList.h"

class CardDeck : public List<uint32_t> {
public:
    using Card = uint32_t;
    static constexpr uint16_t kInitialCards = 5;
    static constexpr uint16_t kGrowStep = 5;

    CardDeck();
    ~CardDeck() override;

    // False only when the deck cannot grow.
    bool cd_AddFront(Card value);
    bool cd_AddBack(Card value);
    // swaps times: exchange the cards at two positions drawn by rand() mod
    // count. Nothing happens on an empty deck or for swaps <= 0.
    void cd_Shuffle(int swaps);

private:
    bool Add(Card value, bool front);

    ListStorage<Card> cards_;
};
