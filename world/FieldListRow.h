#pragma once
// The rows of the field-option document "Field.txt". The code reads the
// columns at fixed byte positions, so the document's "#columntype" lines must
// lay the records out exactly so; the column types below do.
#include <cstdint>
#include <cstring>

namespace FieldListRow {

constexpr const char* kTable = "FieldList";
constexpr int kName = 0;            // 12 bytes; also the map table's row name
constexpr int kRangeFirst = 13;     // 4 bytes; "-" = one map, no range
constexpr int kRangeLast = 17;      // 4 bytes
constexpr int kSerial = 21;         // unique in the table
constexpr int kMapKind = 54;        // 0 ordinary, 1 kingdom quest, 2 mini house, 3 instance dungeon, 4 tutorial
constexpr int kAbstateStrength = 63;  // 16-bit
constexpr int kScenario = 65;       // "-" for none; read up to its zero (next column at 99)
constexpr int kScenarioWidth = 34;
constexpr int kGuildWarFlag = 99;
constexpr int kItemUseFlag = 103;
constexpr int kBattleFlag = 104;
constexpr int kPartyBattleFlag = 105;
constexpr int kAnonymousFlag = 106;
constexpr int kWingSaveFlag = 107;  // 107-109 must be 0 or 1
constexpr int kPlayerSlotFlag = 108;
constexpr int kSpareFlag = 109;
constexpr int kRecallBlocked = kSpareFlag;  // 1: no recall on the map
constexpr int kReviveMap = 110;     // 12 bytes
constexpr int kRevivePoints = 122;  // four x, y pairs of 32-bit values
constexpr int kRevivePointCount = 154;
constexpr int kSaveLocation = 155;
constexpr int kTrade = 156;
constexpr int kTent = 157;
constexpr int kItemDrop = 158;
constexpr int kSkillBash = 159;
constexpr int kChat = 160;
constexpr int kRecallFlag = 161;   // set: recall items may be used on the map
constexpr int kBooth = 162;
constexpr int kProduce = 163;
constexpr int kRiding = 164;
constexpr int kSoulStone = 165;
constexpr int kMapListFlag = 166;
constexpr int kCheck = 172;         // must equal the serial
constexpr int kSize = 173;

constexpr int kMaxRevivePoints = 4;
constexpr int kMaxServerGroups = 8;  // byte columns at 55-62, named like the server groups
constexpr int kServerGroupColumns = 55;
constexpr const char* kMapIDClient = "MapIDClient";  // string column at 22
constexpr const char* kSerialColumn = "Serial";

inline uint32_t U32(const uint8_t* row, int at) {
    uint32_t v;
    std::memcpy(&v, row + at, 4);
    return v;
}
inline uint16_t U16(const uint8_t* row, int at) {
    uint16_t v;
    std::memcpy(&v, row + at, 2);
    return v;
}
inline uint32_t ReviveX(const uint8_t* row, int i) { return U32(row, kRevivePoints + 8 * i); }
inline uint32_t ReviveY(const uint8_t* row, int i) { return U32(row, kRevivePoints + 8 * i + 4); }

} // namespace FieldListRow

namespace InstanceDungeonRow {
constexpr const char* kTable = "InstanceDungeon";
constexpr int kKey = 0;          // 20 bytes
constexpr int kIDNo = 20;
constexpr int kZone = 21;        // the zone that hosts the dungeon's map cluster
constexpr int kMapName = 22;     // 12 bytes
constexpr int kLevel = 67;
constexpr int kEntryKind = 68;
constexpr int kQuest = 71;       // 16-bit, 0 for none
constexpr int kItemName = 73;    // 32 bytes, "-" for none
constexpr int kItemCount = 105;
constexpr int kCheck = 108;      // must equal IDNo
constexpr int kItemID = 109;     // 16-bit, filled in at load
constexpr int kSize = 111;
} // namespace InstanceDungeonRow

namespace TutorialMapRow {
constexpr const char* kTable = "TutorialMap";
constexpr int kMapName = 0;   // 12 bytes
constexpr int kValue = 13;    // answered by the tutorial-map test
constexpr int kScenario = 14; // 32 bytes
constexpr int kSize = 46;
} // namespace TutorialMapRow

namespace GuildTournamentMapRow {
constexpr const char* kTable = "GuildTournamentMap";
constexpr int kMapName = 0;   // 12 bytes
constexpr int kGTMapNo = 13;
constexpr int kCheck = 304;   // must equal GTMapNo
constexpr int kSize = 305;
} // namespace GuildTournamentMapRow
