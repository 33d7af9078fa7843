#pragma once
// The local world's guilds: the world manager's guild list (29/70 answered
// with 29/71), the withdraw grade of every storage opening (29/158 with
// 29/159, grade 0), the war status (29/149 with 29/150 from the wars set),
// and the game database's guild storage lists (13/113 answered with 13/115).
// A guild's storage money and items are the item store's entry of
// kGuildKey | guild (tools/peers/StoragePlay.h), which the database's money
// requests change; the tokens are kept here. Thread-safe: the world
// manager's and the database's threads and the test's call it.
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "tools/peers/FrameCodec.h"

namespace peers {

class ItemStore;

class GuildPlay {
public:
    explicit GuildPlay(ItemStore& items) : items_(items) {}
    struct Storage {
        uint64_t money = 0;
        uint64_t tokens = 0;
    };
    // A guild of the world with its storage (the money into the item store).
    void AddGuild(uint32_t guildNo, const Storage& storage);
    // A war the next status answers list (A started it against B).
    void AddWar(uint32_t a, uint32_t b);
    Storage StorageOf(uint32_t guildNo);
    // Answers to a world manager's frame from the zone.
    std::vector<Frame> FromWorldManager(const Frame& f);
    // Answers to a database frame (13/113; 13/144, whose tokens it takes).
    std::vector<Frame> FromGameDB(const Frame& f);
    // The guild list the world manager sends (29/71, every guild, one answer).
    Frame ListAnswer();
    // The academy storage's money of a guild (5,000 for every guild at first).
    uint64_t AcademyMoneyOf(uint32_t guildNo);
    // The code the database answers academy money requests with (6112 and
    // 6560 move the money; any other refuses and moves nothing).
    void SetAcademyMoneyCode(uint16_t code);

private:
    ItemStore& items_;
    std::mutex lock_;
    std::map<uint32_t, uint64_t> tokens_;
    std::vector<std::pair<uint32_t, uint32_t>> wars_;
    std::map<uint32_t, uint64_t> academyMoney_;
    uint16_t academyCode_ = 0;
};

class CharacterStore;
// Every guild and academy guild the stored characters name, each with a
// stocked storage.
void GuildsOfStore(const CharacterStore& store, GuildPlay& guilds);

} // namespace peers
