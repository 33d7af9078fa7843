/*
 * Provides the kingdom-quest hunt: its map, the quest mark in the field row, the scenario file and
 * one reward row. In the film, the main block waits for interrupts and calls the block each one
 * names. "count" sets both won and done once no monster is left, while "lost" sets only done, so a
 * time-out leaves won at 0 and the quest ends as failed.
 */
#include "tools/worldgen/KingdomQuestWorld.h"

#include <cstdio>
#include <cstring>

namespace worldgen::kq {

namespace {

// InitFlag holds the seconds of the limit. Every second the film counts the
// monsters still standing; the time-out unit ends the hunt as lost.
constexpr const char* kHunt = R"(; A kingdom-quest hunt: slimes to clear within the argument's seconds.
open [main]
  var got "" value "" done 0 won 0 .
  timelimit sec InitFlag .
  mobregen s1 "Slime" %d %d 0 0 0 .
  mobregen s2 "Slime" %d %d 0 0 0 .
  interruptset timeout "limit" 1 "lost" .
  interruptset sec "beat" 99999 1 "count" .
  while done == 0
  open
    waitinterrupt got "value" .
    call got .
  close
  interruptclear .
  if won == 1 then open questresult suc . close else open questresult fail . close
  reward kingdomquest .
  endofkq .
  pause hour 1 .
close

open [count]
  if @Count("all") == 0 then open won = 1 . done = 1 . close
close

open [lost]
  done = 1 .
close
)";

// Makes the missing folders first; if that fails, the fopen reports it. The file counts as written
// only if the whole text went out and fclose succeeded.
bool KqWriteFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

} // namespace

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {{kMap, kMapID, 2000, 2000, 1000, 1000, 1000, "-", "-"}};
    return maps;
}

bool IsKQMap(const char* name) { return std::strcmp(name, kMap) == 0; }

// Rows of other maps keep the kind they had.
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    if (IsKQMap(m.name)) f.mapKind = 1;
}

bool WriteScenario(const std::filesystem::path& data) {
    char hunt[2048];
    // The values fill the two mobregen lines in order, placing the slimes at 1000,1000 and
    // 1060,1000.
    snprintf(hunt, sizeof hunt, kHunt, int(kSlimeX), int(kSlimeY), int(kSlimeX + 60), int(kSlimeY));
    return KqWriteFile(data / "ScenarioBookShelf" / (std::string(kScenario) + ".ps"), hunt);
}

std::vector<KingdomQuestRew> RewardRows() {
    KingdomQuestRew row{};
    const uint16_t id = kRewardId;
    std::memcpy(row.raw + 0, &id, 2);
    std::strncpy(reinterpret_cast<char*>(row.raw + 4), kRewardName, 31);
    std::strncpy(reinterpret_cast<char*>(row.raw + 36), "TreasureChest", 31);
    // One reward always, one never.
    const uint16_t rewards[2] = {1, 2}, chances[2] = {1000, 0};
    // Four bytes are two 16-bit entries; the entries after them stay zero from the row's
    // initialisation.
    std::memcpy(row.raw + 68, rewards, 4);
    std::memcpy(row.raw + 98, chances, 4);
    return {row};
}

} // namespace worldgen::kq
