/*
 * Keeps the zone's copy of players' card albums, bookmarks and taken rewards, and sends these
 * lists to the client. World manager records arrive through the installed CardServiceImpl, are
 * checked and copied by LoadEntries, and replace the matching list. The lists are reached through
 * Of, which ties them to the character now holding the player object and starts afresh when that
 * character changes. Later changes come one entry at a time through the Regist methods. Making and
 * opening closed cards is passed on to CardOpen.
 */
#include "house/CardCollection.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "house/CardOpen.h"
#include "house/CardService.h"
#include "house/CollectCardTables.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace CardCollection {

namespace {

using Player = OrvelObjectClass::OrvelPlayer;

// The key is the object's address, which says nothing about who holds it; Of compares the
// character number for that. Map nodes do not move on a rehash, so a reference from Of survives
// the insertion of other players.
std::unordered_map<const Player*, PlayerCards>& Store() {
    static std::unordered_map<const Player*, PlayerCards> store;
    return store;
}

// The record's entries of width bytes into out; false when the count does
// not fit the record.
template <class T>
bool LoadEntries(const uint8_t* record, int n, std::vector<T>& out) {
    // Cleared before the checks, so a record that fails leaves the list empty, not with its former
    // entries.
    out.clear();
    if (record == nullptr || n < kRecordHead) return false;
    uint16_t count = 0;
    std::memcpy(&count, record + kRecordHead - 2, 2);
    // Three album entries need 14 + 3 * 11 = 47 bytes. A record longer than its entries is
    // accepted.
    if (int64_t(kRecordHead) + int64_t(count) * int64_t(sizeof(T)) > n) return false;
    out.resize(count);
    // The entries are copied as raw bytes, so the packed structs must keep the record's exact
    // layout.
    if (count != 0) std::memcpy(out.data(), record + kRecordHead, count * sizeof(T));
    return true;
}

void LoadFailed(const char* name, int n) { g_Assert.ac_AssertFail((std::string(name) + " : count past the record").c_str(), n); }

} // namespace

bool CardCollectionAlbum::cca_Load(const uint8_t* record, int n) { return LoadEntries(record, n, entries); }
bool CardCollectionBookmark::ccb_Load(const uint8_t* record, int n) { return LoadEntries(record, n, entries); }
bool CardCollectionReward::ccr_Load(const uint8_t* record, int n) { return LoadEntries(record, n, entries); }

bool CardCollectionAlbum::cca_IsRewardCondition(const card::CollectCardReward& row) const {
    uint32_t counts[CollectCardTables::kClasses] = {};
    for (const AlbumEntry& e : entries) {
        // Cards missing from the table, or with a class outside the array, count toward no
        // condition.
        const card::CollectCard* c = g_CollectCardTables.cct_Card(e.cardID);
        if (c != nullptr && c->cardClass < CollectCardTables::kClasses) ++counts[c->cardClass];
    }
    uint32_t have = 0;
    switch (row.conditionKind) {
    case 0: have = counts[0] + counts[1] + counts[2] + counts[3]; break;
    case 1:
    case 2:
    case 3:
    // Kinds 1 to 4 each count a single class, one below the kind: kind 3 reads counts[2].
    case 4: have = counts[row.conditionKind - 1]; break;
    default: return true;
    }
    return have >= row.required;
}

// The pointer goes into the vector; a later load or registration can invalidate it.
const AlbumEntry* CardCollectionAlbum::cca_Find(uint16_t cardID) const {
    for (const AlbumEntry& e : entries)
        if (e.cardID == cardID) return &e;
    return nullptr;
}

void CardCollectionAlbum::cca_Regist(uint16_t cardID, uint32_t value, uint8_t star) {
    for (AlbumEntry& e : entries)
        if (e.cardID == cardID) {
            // The entry's first field keeps the value loaded from the database.
            e.value = value;
            e.star = star;
            return;
        }
    entries.push_back(AlbumEntry{0, value, cardID, star});
}

void CardCollectionBookmark::ccb_Regist(BookmarkEntry mark) {
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->slot == mark.slot) {
            if (mark.cardID == 0xFFFF)
                entries.erase(it);
            else
                it->cardID = mark.cardID;
            // erase invalidates the iterator, so the loop must end here.
            return;
        }
    entries.push_back(mark);
}

bool CardCollectionReward::ccr_Taken(uint16_t rewardID) const {
    for (uint16_t r : entries)
        if (r == rewardID) return true;
    return false;
}

PlayerCards& Of(Player& player) {
    PlayerCards& cards = Store()[&player];
    const uint32_t charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    // A new map entry has number 0 and is filled in the same way as one left by an earlier
    // character.
    if (cards.charNo != charNo) {
        cards = PlayerCards();
        cards.charNo = charNo;
    }
    return cards;
}

void ForgetAll() { Store().clear(); }

void so_ply_CardBookmarkRegist(Player& player, BookmarkEntry mark) { Of(player).bookmarks.ccb_Regist(mark); }

namespace {

// 4/228, 4/231, 4/234: {count, entries}.
template <class T>
void SendList(Player& p, uint32_t command, const std::vector<T>& entries) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_CardCollectionSend";
    PacketBuilder<> out;
    PacketBuild b(out, 4, command);
    // The 4 bytes are the command word and the count.
    const size_t room = (out.pp_Capacity() - 4) / sizeof(T);
    const uint16_t count = uint16_t(std::min<size_t>({entries.size(), room, 0xFFFF}));
    // A list that is too long is reported, yet the packet still goes out with the first count
    // entries.
    if (count < entries.size()) g_Assert.ac_AssertFail((std::string(name) + " : Packet Too Long").c_str(), int(entries.size()));
    b.u16(count);
    if (count != 0) b.bytes(entries.data(), int32_t(count * sizeof(T)));
    LinkHandlers::AppendReply(p, out, b.pb_Length(), name);
}

class CardServiceImpl final : public CardService {
public:
    void so_ply_CardCollect(Player& p, const uint8_t* record, int n) override {
        if (!Of(p).album.cca_Load(record, n)) LoadFailed("OrvelObjectClass::OrvelPlayer::so_ply_CardCollect", n);
    }
    void so_ply_CardCollectBookMark(Player& p, const uint8_t* record, int n) override {
        if (!Of(p).bookmarks.ccb_Load(record, n))
            LoadFailed("OrvelObjectClass::OrvelPlayer::so_ply_CardCollectBookMark", n);
    }
    void so_ply_CardCollectReward(Player& p, const uint8_t* record, int n) override {
        PlayerCards& cards = Of(p);
        // A fresh list from the world manager also drops the requests still waiting, even when the
        // record then fails to load.
        cards.rewardsAsked.clear();
        if (!cards.rewards.ccr_Load(record, n)) LoadFailed("OrvelObjectClass::OrvelPlayer::so_ply_CardCollectReward", n);
    }
    void sp_CardCollectionSend(Player& p) override {
        FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_CardCollectionSend");
        PlayerCards& cards = Of(p);
        SendList(p, 228, cards.album.entries);
        SendList(p, 231, cards.bookmarks.entries);
        SendList(p, 234, cards.rewards.entries);
    }
    void so_ply_CardRegist(Player& p, uint16_t cardID, uint32_t value, uint8_t star, uint32_t titleCounter) override {
        FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_CardRegist");
        Of(p).album.cca_Regist(cardID, value, star);
        // The counter is set to 1, not raised, so registering the same card again leaves it
        // unchanged.
        if (titleCounter != CollectCardTables::kNoTitle)
            player::ObjectOps::Of(p).ct_SetCounter(p, int(titleCounter), 1);
    }
    void so_ply_CollectCardOpen(Player& p, const uint8_t* answer, int n) override {
        CardOpen::so_ply_CollectCardOpen(p, answer, n);
    }
    bool g_CardCollectMake(uint16_t mobID, uint8_t* attr) override { return CardOpen::g_CardCollectMake(mobID, attr); }
};

} // namespace

void InstallCardService() {
    // Static, because the service slot is handed a pointer that must outlive this call.
    static CardServiceImpl service;
    CardService::Install(&service);
}

} // namespace CardCollection
