#pragma once
// Treasure containers ("World/TreasureReward.txt"): which chest items hold
// what. Each "Container" record names a chest, how many contents it gets
// (lowest to highest, below 8) and the "Content" records it draws from by
// their rates (parts per million, adding up to 1,000,000); an optional
// dummy card turns into the chest when used (the conversion map). The
// chests and cards get their use effects here.
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/OrvelScript.h"

class MagicContainer {
public:
    static constexpr int kMostContents = 8;  // the highest count must stay below
    static constexpr size_t kMostCards = 32;
    static constexpr uint32_t kTotalRate = 1000000;
    static constexpr uint16_t kNone = 0xFFFF;

    struct Content {
        uint16_t itemID = kNone;
        uint16_t lot = 1;
        uint8_t lowestUpgrade = 0, highestUpgrade = 0;
        uint32_t rate = 0;
    };
    struct Container {
        uint16_t chestID = kNone;
        uint16_t contentIndex = 0;
        uint16_t lowest = 0, highest = 0;
        uint16_t cardID = kNone;
        std::vector<Content> contents;
    };

    // A file that cannot be read or a bad record stops the server.
    void mc_Load();
    // The records of a read document; false (with the line) at the first
    // bad one. Registers the chests' and cards' use effects.
    bool mc_Apply(OrvelScript& doc);
    OrvelScript& mc_Script() { return doc_; }

    // The container of a chest item; null when none.
    const Container* mc_Find(uint16_t chestID) const;
    // The content a draw below 1,000,000 picks: the first whose rate is at
    // least what is left of the draw; -1 past the last.
    static int mc_PickContent(const Container& c, uint32_t draw);
    // The chest a dummy card turns into; kNone when the card is not mapped.
    uint16_t mc_CardTarget(uint16_t cardID) const;
    size_t mc_Count() const { return containers_.size(); }
    void mc_Clear() {
        containers_.clear();
        cards_.clear();
    }

private:
    OrvelScript doc_;
    std::vector<Container> containers_;
    std::vector<std::pair<uint16_t, uint16_t>> cards_;  // {card, chest}, sorted by card
};

extern MagicContainer g_MagicContainer;
