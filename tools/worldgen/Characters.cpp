// The local world's characters: a few of different classes standing on the
// start map, in the store the world manager peer reads.
#include <cstdio>
#include <vector>

#include "tools/peers/CharacterStore.h"
#include "tools/worldgen/Maps.h"
#include "tools/worldgen/GuildCharacters.h"
#include "tools/worldgen/MoverRows.h"
#include "tools/worldgen/SessionHouse.h"
#include "tools/worldgen/SkillTables.h"
#include "tools/worldgen/WeddingCouple.h"
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

namespace {

peers::CharacterStore SampleCharacters() {
    const SampleMap& start = SampleMaps().front();
    struct Sample {
        const char* id;
        uint8_t classId;  // fighter, cleric, archer, mage
        uint8_t level;
        int dx;
        uint8_t admin = 0;
    } samples[] = {{"Aldric", 1, 10, 0},     {"Brina", 6, 12, 40},       {"Corwin", 11, 8, 80},
                   {"Dalia", 16, 15, 120},   {"Elwin", 1, 10, 160},
                   // Operators of the command levels 1, 10, 50 and 100.
                   {"Opal", 6, 10, 200, 1},  {"Oswin", 1, 10, 240, 10}, {"Orla", 11, 10, 280, 50},
                   {"Osric", 16, 10, 320, 100}};
    peers::CharacterStore store;
    uint32_t n = 0;
    for (const Sample& s : samples) {
        peers::StoredCharacter c;
        c.userNo = 101 + n;
        c.charNo = 1001 + n;
        c.id = s.id;
        c.classId = s.classId;
        c.level = s.level;
        c.hp = 100u + 20u * s.level;
        c.sp = 50u + 10u * s.level;
        c.money = 1000;
        c.map = start.name;
        c.x = start.defaultX + uint32_t(s.dx);
        c.y = start.defaultY;
        c.tutorial = 1;
        c.adminLevel = s.admin;
        // Aldric is the groom of the wedding sample: partner A of a hall.
        c.gender = n == 0 ? 1 : 0;
        // What each class has learned: the fighters both strike steps, the
        // cleric the heal and the buff, the archer the aura, the mage both
        // spells; everyone the ride skill, so a ride item can be used.
        static const std::vector<uint16_t> kLearned[] = {{skills::kStrike, skills::kStrike2},
                                                         {skills::kHeal, skills::kPowerUp},
                                                         {skills::kGuardAura},
                                                         {skills::kFireCircle, skills::kFireBolt},
                                                         {skills::kStrike, skills::kStrike2},
                                                         {skills::kHeal},
                                                         {skills::kStrike},
                                                         {skills::kGuardAura},
                                                         {skills::kFireBolt}};
        static_assert(sizeof kLearned / sizeof kLearned[0] == sizeof samples / sizeof samples[0]);
        for (uint16_t id : kLearned[n]) c.skills.push_back(peers::StoredSkill{id, 0, 0, 0, 0});
        c.skills.push_back(peers::StoredSkill{movers::kUseRide, 0, 0, 0, 0});
        store.Add(c, nullptr);
        ++n;
    }
    weddingcouple::AddCouple(store, start);
    guilds::AddGuildCharacters(store, start);
    sessionhouse::LearnBuilding(store);
    return store;
}

} // namespace

std::filesystem::path CharacterStoreFile(const GenOptions& o) {
    return peers::CharacterStore::PathIn(o.out.string());
}

bool WriteCharacterStore(const GenOptions& o) {
    std::filesystem::path path = CharacterStoreFile(o);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (SampleCharacters().Save(path.string())) return true;
    fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

} // namespace worldgen
