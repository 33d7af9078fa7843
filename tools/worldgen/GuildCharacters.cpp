/*
 * Appends four level-10 characters to the character store, all on the start map at its default
 * height and 40 units apart, from 360 to 480 past the default x.
 */
#include "tools/worldgen/GuildCharacters.h"

#include <algorithm>

namespace worldgen::guilds {

void AddGuildCharacters(peers::CharacterStore& store, const SampleMap& start) {
    const struct {
        const char* id;
        uint8_t classId;
        uint32_t guild, academy;
        int dx;
    } members[] = {{"Gilda", 1, kSampleGuild, 0, 360},
                   {"Garrick", 6, kSampleGuild, 0, 400},
                   {"Hesper", 11, kRivalGuild, 0, 440},
                   {"Ione", 16, 0, kSampleGuild, 480}};
    uint32_t userNo = 0, charNo = 0;
    // The scan runs before the first Add, so the new numbers continue from the highest ones
    // stored; with an empty store they start at 1.
    for (const peers::StoredCharacter& c : store.Characters())
        userNo = std::max(userNo, c.userNo), charNo = std::max(charNo, c.charNo);
    for (const auto& m : members) {
        peers::StoredCharacter c;
        c.userNo = ++userNo;
        c.charNo = ++charNo;
        c.id = m.id;
        c.classId = m.classId;
        c.level = 10;
        c.hp = 300;
        c.sp = 150;
        c.money = 1000;
        c.map = start.name;
        c.x = start.defaultX + uint32_t(m.dx);
        c.y = start.defaultY;
        c.tutorial = 1;
        c.guildNo = m.guild;
        c.academyNo = m.academy;
        store.Add(c, nullptr);
    }
}

} // namespace worldgen::guilds
