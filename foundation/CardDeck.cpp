/*
 * Gives the pooled list a first array that the deck allocates and frees itself, then adds and
 * shuffles cards through the list's calls.
 */
#include "foundation/CardDeck.h"

#include <new>

#include "foundation/RandomCrt.h"

CardDeck::CardDeck() : List<Card>(1) {
    cards_.elements = new (std::nothrow) Card[kInitialCards]();
    // After a failed allocation the count is 0, so the list is not told of slots that do not
    // exist.
    cards_.count = cards_.elements ? kInitialCards : 0;
    l_SetStorage(&cards_);
}

CardDeck::~CardDeck() { delete[] cards_.elements; }

bool CardDeck::cd_AddFront(Card value) { return Add(value, true); }

bool CardDeck::cd_AddBack(Card value) { return Add(value, false); }

bool CardDeck::Add(Card value, bool front) {
    for (;;) {
        if (freeHead_ != kListHandleNone) {
            Card* card = front ? l_AllocA(freeHead_) : l_AllocZ(freeHead_);
            if (card == nullptr)
                return false;
            *card = value;
            return true;
        }
        // After growing, the loop tries the free list again.
        if (!l_Extend(kGrowStep))
            return false;
    }
}

void CardDeck::cd_Shuffle(int swaps) {
    const int n = l_Count();
    if (swaps <= 0 || n == 0)
        return;
    for (int i = 0; i < swaps; ++i) {
        // With 5 cards both draws fall in 0 to 4; equal draws leave the deck as it was.
        const int d = crt::rand() % n;
        const int e = crt::rand() % n;
        Card* a = GetAt(d);
        Card* b = GetAt(e);
        if (a && b) {
            const Card t = *a;
            *a = *b;
            *b = t;
        }
    }
}
