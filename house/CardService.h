#pragma once
// neutral-owner: house
// What the lower subsystems call in the card collection. Header only: the
// neutral bodies answer until the collection installs its own.
#include <cstdint>

#include "foundation/ServiceSlot.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

class CardService {
public:
    using Player = OrvelObjectClass::OrvelPlayer;
    virtual ~CardService() = default;

    // The world manager's card records (4/227 album, 4/230 bookmarks, 4/233
    // taken rewards), whole from the command word, n bytes.
    virtual void so_ply_CardCollect(Player& p, const uint8_t* record, int n) { (void)p, (void)record, (void)n; }
    virtual void so_ply_CardCollectBookMark(Player& p, const uint8_t* record, int n) {
        (void)p, (void)record, (void)n;
    }
    virtual void so_ply_CardCollectReward(Player& p, const uint8_t* record, int n) {
        (void)p, (void)record, (void)n;
    }
    // At login: the album, bookmarks and taken rewards to the client.
    virtual void sp_CardCollectionSend(Player& p) { (void)p; }
    // The card-registration lock applied: the album holds the card, and a
    // title counter other than 128 is set to 1.
    virtual void so_ply_CardRegist(Player& p, uint16_t cardID, uint32_t value, uint8_t star, uint32_t titleCounter) {
        (void)p, (void)cardID, (void)value, (void)star, (void)titleCounter;
    }
    // The database knows the closed card (13/169 with 11008 for 49/7): the
    // answer from its character number on, n bytes.
    virtual void so_ply_CollectCardOpen(Player& p, const uint8_t* answer, int n) { (void)p, (void)answer, (void)n; }
    // A closed card made from a monster: its kind and star drawn into the
    // item's attribute bytes (value 0, card id 4, star 6, group 7). False
    // when no card or no star was drawn.
    virtual bool g_CardCollectMake(uint16_t mobID, uint8_t* attr) { return (void)mobID, (void)attr, false; }

    static CardService& Get() { return ServiceSlot<CardService>::Get(); }
    static void Install(CardService* s) { ServiceSlot<CardService>::Install(s); }
    static bool Installed() { return ServiceSlot<CardService>::Installed(); }
};
