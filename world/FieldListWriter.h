#pragma once
// Builds the text of a field-option document ("Field.txt") whose columns lie
// where FieldListRow says. The sample-world generator and the tests use it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FieldListWriter {

struct Field {
    std::string name;                 // at most 12 bytes
    std::string first = "-", last = "-";
    int serial = 0;
    std::string mapIDClient;          // empty: the name
    int mapKind = 0;
    std::vector<std::pair<std::string, int>> zones;  // server group -> zone number (99 = by last digit)
    int abstateStrength = 0;
    std::string scenario = "-";
    int guildWar = 0, itemUse = 0, battle = 0, partyBattle = 0, anonymous = 0;
    int wing = 0, playerSlot = 0, spare = 0;  // 0 or 1
    std::string reviveMap;            // empty: the name
    uint32_t revive[4][2] = {{100, 100}};
    int saveLocation = 1, trade = 1, tent = 1, itemDrop = 1, skillBash = 1, chat = 1;
    int booth = 1, produce = 1, riding = 1, soulStone = 1, mapListFlag = 0;
    int recall = 1;                   // byte 161
    int check = -1;                   // -1: the serial
};

struct InstanceDungeon {
    std::string key;
    int idNo = 0, zone = 0;
    std::string map, scenario = "-";
    int level = 0, entryKind = 0, quest = 0;
    std::string item = "-";
    int itemCount = 0;
    int check = -1;  // -1: the IDNo
};

struct Tutorial {
    std::string map;
    int value = 1;
    std::string scenario = "-";
};

struct GuildTournament {
    std::string map;
    int number = 0;
    int check = -1;  // -1: the number
};

// The server-group column names of the document: the given groups, padded to
// the eight columns the layout holds.
std::string Document(const std::vector<std::string>& serverGroups, const std::vector<Field>& fields,
                     const std::vector<InstanceDungeon>& dungeons = {}, const std::vector<Tutorial>& tutorials = {},
                     const std::vector<GuildTournament>& tournaments = {});

} // namespace FieldListWriter
