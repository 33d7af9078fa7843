/*
 * Sets up the scene map "Parade": its map entry, the scenario named in its field row, the scenario
 * file itself and the reward rows the film pays out. The film text is a format string filled from
 * the header's constants, so names and points are changed there. The chest reward row refers to
 * money and fame rows by id, so RewardRows and OrvelRewardRows belong together.
 */
#include "tools/worldgen/KQSceneWorld.h"

#include <cstdio>
#include <cstring>

#include "tools/worldgen/DataBoxesWorld.h"

namespace worldgen::kqscene {

namespace {

// The placeholders take their values by position, so a line added, moved or removed here needs the
// same change in WriteScenario's argument list.
constexpr const char* kParade = R"(; The parade: once a player stands on the map he gets a potion, the
; chest reward and a head costume; the boar drops a pebble anybody may take
; and walks three legs; then the film rests an hour.
open [main]
  var here 0 who 0 walker 0 .
  infinite
  open
    waitlogin here .
    if here == 1 then open call "parade" . close
  close
close

open [parade]
  findhandle who "player" 0 .
  itemcreate who "%s" .
  invidualreward who "%s" .
  costumecreate who "headacc" "%s" "" .
  npcstand walker "%s" %d %d 0 0 0 .
  itemdrop walker "%s" 1000000 .
  walk walker %d %d .
  walk walker %d %d .
  walk walker %d %d .
  waitidle walker .
  pause hour 1 .
close
)";

// A folder error is not reported by itself; the fopen that follows fails instead. fclose stands
// first in the result so that it runs even after a short write, and its own failure counts too.
bool SceneWriteFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

} // namespace

void MarkKQItems(DataBoxWorld& world) { world.kqItem.push_back(DataBoxWorld::KQ(kKQGloves, 1)); }

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {{kMap, kMapID, 2000, 2000, 1000, 1000, 1000, "-", "-"}};
    return maps;
}

bool IsSceneMap(const char* name) { return std::strcmp(name, kMap) == 0; }

void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    if (IsSceneMap(m.name)) f.scenario = kScenario;
}

bool WriteScenario(const std::filesystem::path& data) {
    // The film with its values filled in must stay below 2048 bytes, since snprintf cuts off what
    // does not fit.
    char text[2048];
    snprintf(text, sizeof text, kParade, kGivenItem, kChestRewardName, kCostume, kWalker, int(kStartX), int(kStartY),
             kDropped, int(kPoints[0][0]), int(kPoints[0][1]), int(kPoints[1][0]), int(kPoints[1][1]), int(kPoints[2][0]),
             int(kPoints[2][1]));
    // The slash in "Sample/Parade" makes a subfolder: ScenarioBookShelf/Sample/Parade.ps.
    return SceneWriteFile(data / "ScenarioBookShelf" / (std::string(kScenario) + ".ps"), text);
}

std::vector<KingdomQuestRew> RewardRows() {
    KingdomQuestRew row{};
    const uint16_t id = kChestRewardId;
    std::memcpy(row.raw + 0, &id, 2);
    // Copying at most 31 characters into the zeroed row keeps a terminating zero.
    std::strncpy(reinterpret_cast<char*>(row.raw + 4), kChestRewardName, 31);
    std::strncpy(reinterpret_cast<char*>(row.raw + 36), kChestItem, 31);
    // Rewards and chances pair up by index, and 1000 means certain.
    const uint16_t rewards[4] = {1, 2, kMoneyReward, kFameReward}, chances[4] = {1000, 1000, 1000, 1000};
    std::memcpy(row.raw + 68, rewards, sizeof rewards);
    std::memcpy(row.raw + 98, chances, sizeof chances);
    return {row};
}

std::vector<OrvelReward> OrvelRewardRows() {
    // The id goes in bytes 0 and 1, the type in byte 2 and the amount at byte 36; the rest stays
    // zero.
    auto amount = [](uint16_t id, uint8_t type, uint32_t value) {
        OrvelReward r{};
        std::memcpy(r.raw + 0, &id, 2);
        r.raw[2] = type;
        std::memcpy(r.raw + 36, &value, 4);
        return r;
    };
    return {amount(kMoneyReward, 3, kMoney), amount(kFameReward, 4, kFame)};
}

} // namespace worldgen::kqscene
