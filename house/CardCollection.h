#pragma once
// A player's card collection: the album of registered cards, the bookmarks
// and the rewards taken, loaded from the world manager's records at login.
// The database decides every change; the zone keeps a copy and relays.
#include <cstdint>
#include <set>
#include <vector>

#include "house/CardTableRows.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace CardCollection {

#pragma pack(push, 1)
struct AlbumEntry {
    uint32_t first;  // the database's; 0 for a card registered this login
    uint32_t value;
    uint16_t cardID;
    uint8_t star;
};
struct BookmarkEntry {
    uint16_t slot;
    uint16_t cardID;
};
#pragma pack(pop)
static_assert(sizeof(AlbumEntry) == 11 && sizeof(BookmarkEntry) == 4);

// Records of 4/227, 4/230 and 4/233: the character data head, the
// character number, a 16-bit count, then the entries.
constexpr int kRecordHead = 14;

class CardCollectionAlbum {
public:
    // Empties, then appends the record's entries; false (nothing kept) when
    // the count does not fit in n bytes.
    bool cca_Load(const uint8_t* record, int n);
    // The album meets the reward row's condition.
    bool cca_IsRewardCondition(const card::CollectCardReward& row) const;
    const AlbumEntry* cca_Find(uint16_t cardID) const;
    // The card's entry gets value and star, or a new entry is appended.
    void cca_Regist(uint16_t cardID, uint32_t value, uint8_t star);
    std::vector<AlbumEntry> entries;
};

class CardCollectionBookmark {
public:
    bool ccb_Load(const uint8_t* record, int n);
    // The slot's entry gets the card, or goes (0xFFFF); a new slot is appended.
    void ccb_Regist(BookmarkEntry mark);
    std::vector<BookmarkEntry> entries;
};

class CardCollectionReward {
public:
    bool ccr_Load(const uint8_t* record, int n);
    bool ccr_Taken(uint16_t rewardID) const;
    std::vector<uint16_t> entries;
};

// One player's collection, kept while the same character holds the object.
struct PlayerCards {
    uint32_t charNo = 0;
    CardCollectionAlbum album;
    CardCollectionBookmark bookmarks;
    CardCollectionReward rewards;
    std::set<uint16_t> rewardsAsked;  // 49/17 sent, no answer yet
};

// The player's collection; an object that another character now holds
// starts empty.
PlayerCards& Of(OrvelObjectClass::OrvelPlayer& player);
// Forgets every player's collection (tests).
void ForgetAll();

// so_ply_CardBookmarkRegist.
void so_ply_CardBookmarkRegist(OrvelObjectClass::OrvelPlayer& player, BookmarkEntry mark);

// Installs the card service and the department-49 handlers' bodies.
void InstallCardService();

} // namespace CardCollection
