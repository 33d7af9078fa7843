/*
 * Fills a store with numbered copies of its own characters, spread over a rectangle of one map.
 * AddCrowd settles the area and the free numbers, then builds the crowd in a copy of the store and
 * hands it over only when every character was accepted. ParseCrowdArea makes such a rectangle from
 * text.
 */
#include "tools/peers/CrowdCharacters.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace peers {

std::string CrowdName(int n) { return "Crowd" + std::to_string(n); }

bool AddCrowd(CharacterStore& store, int n, const CrowdArea& given, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    const std::vector<StoredCharacter>& stored = store.Characters();
    if (stored.empty()) return fail("a crowd copies the stored characters: the store is empty");
    if (n < 1 || n > kMaxCrowd) return fail("a crowd is 1 to " + std::to_string(kMaxCrowd) + " characters");
    CrowdArea area = given;
    if (area.map.empty()) {
        const StoredCharacter& first = stored.front();
        area.map = first.map;
        // Clamped at 0 because the coordinates are unsigned: x = 2000 gives 1500 to 2500, x = 300
        // gives 0 to 1000.
        area.x0 = first.x > 500 ? first.x - 500 : 0, area.y0 = first.y > 500 ? first.y - 500 : 0;
        area.x1 = area.x0 + 1000, area.y1 = area.y0 + 1000;
    }
    if (area.x1 < area.x0 || area.y1 < area.y0 || area.map.size() > 11) return fail("a bad crowd area");
    uint32_t userNo = 0, charNo = 0;
    for (const StoredCharacter& c : stored) userNo = std::max(userNo, c.userNo), charNo = std::max(charNo, c.charNo);
    // Summed in 64 bits so that the check itself cannot wrap.
    if (uint64_t(charNo) + uint64_t(n) > 0xFFFFFFFEull || uint64_t(userNo) + uint64_t(n) > 0xFFFFFFFEull)
        return fail("no numbers left for the crowd");

    CharacterStore grown = store;
    // The fixed seed makes runs repeatable.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<uint32_t> x(area.x0, area.x1), y(area.y0, area.y1);
    const size_t templates = stored.size();
    for (int i = 1; i <= n; ++i) {
        // With three stored characters, the first is copied for i = 1, 4, 7.
        StoredCharacter c = stored[size_t(i - 1) % templates];
        c.userNo = userNo + uint32_t(i);
        c.charNo = charNo + uint32_t(i);
        c.id = CrowdName(i);
        c.map = area.map;
        c.x = x(random), c.y = y(random);
        // Copies of an administrator get no rights.
        c.adminLevel = 0;
        if (!grown.Add(c, error)) return false;
    }
    store = std::move(grown);
    return true;
}

bool ParseCrowdArea(const std::string& text, CrowdArea* out) {
    const size_t colon = text.find(':');
    if (colon == 0 || colon == std::string::npos || colon > 11) return false;
    unsigned x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int used = 0;
    // %n gives the characters read, so trailing text fails: "Rou:0,0,10,10x" ends at 13 of 14.
    if (sscanf(text.c_str() + colon + 1, "%u,%u,%u,%u%n", &x0, &y0, &x1, &y1, &used) != 4 ||
        colon + 1 + size_t(used) != text.size() || x1 < x0 || y1 < y0)
        return false;
    *out = CrowdArea{text.substr(0, colon), x0, y0, x1, y1};
    return true;
}

} // namespace peers
