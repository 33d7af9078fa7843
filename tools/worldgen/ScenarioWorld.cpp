/*
 * Supplies the event-script sample: two maps, the scenario each one's field row names, and the
 * script files behind those names. SetFieldRow turns a map name into a scenario name, and the
 * writers turn a scenario name into a file path, so the header's constants hold the parts
 * together. The ambush script is a printf template filled in before it is written; the other two
 * are written as they stand.
 */
#include "tools/worldgen/ScenarioWorld.h"

#include <cstdio>
#include <cstring>

namespace worldgen::scenes {

namespace {

constexpr const char* kWelcome = R"(; Greets the zone: a line in the debug log when the film starts.
open [main]
  printf "Welcome" .
close
)";

// A printf template, so a literal percent sign would have to be doubled. The beat, the entry and
// the click bring n to 3 at most; "over" sets it to 4 and the loop adds one, so the film ends at 5
// even when nobody entered or clicked. The two minutes are spelled out here, apart from
// kLimitSeconds.
constexpr const char* kAmbush = R"(; An ambush: once a player stands on the map, two minutes are shown to the
; map, a slime stands by the gate and falls at the next five-second beat, and
; a guide stands by. A player's report of entering the centre and a click on
; the guide are each answered once with a limit of their own (601 and 602
; seconds); after two minutes the film waits for the next player.
open [main]
  var here 0 slime 0 guide 0 got "" value "" n 0 .
  infinite
  open
    waitlogin here .
    if here == 1 then open call "ambush" . close
  close
close

open [ambush]
  timelimit minute 2 .
  mobregen slime "Slime" %d %d 0 0 0 .
  npcstand guide "%s" %d %d 0 0 0 .
  interruptset sec "beat" 1 5 "fall" .
  interruptset areaentry "entry" 1 "%s" "entered" .
  interruptset npcclickany "click" 1 "clicked" .
  interruptset minute "over" 1 2 "over" .
  n = 0 .
  while n < 4
  open
    waitinterrupt got "value" .
    call got .
    n = n + 1 .
  close
  interruptclear .
close

open [fall]
  suicide all .
close

open [entered]
  timelimit sec %d .
close

open [clicked]
  timelimit sec %d .
close

open [over]
  n = 4 .
close
)";

constexpr const char* kVigil = R"(-- The vigil: counts the rounds its map plays it, and forgets them when the
-- film is stopped.
rounds = 0
cleared = 0

function Main(map)
  rounds = rounds + 1
end

function InstanceDungeonClear(map)
  rounds = 0
  cleared = cleared + 1
end
)";

bool WriteScenarioFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write, and a failed flush
    // counts as failure.
    return fclose(f) == 0 && ok;
}

} // namespace

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {
        {kAmbushMap, 14, 2000, 2000, 1000, 1000, 1000, "-", "-"},
        {kVigilMap, 15, 2000, 2000, 1000, 1000, 1000, "-", "-"},
    };
    return maps;
}

bool IsScenarioMap(const char* name) {
    for (const SampleMap& m : Maps())
        if (std::strcmp(m.name, name) == 0) return true;
    return false;
}

// A map of another name keeps the scenario its row already has.
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    if (std::strcmp(m.name, kAmbushMap) == 0) f.scenario = kAmbushScenario;
    if (std::strcmp(m.name, kVigilMap) == 0) f.scenario = kVigilScenario;
}

std::vector<std::string> QuillScenarios() { return {"Welcome", kAmbushScenario}; }

std::vector<std::string> LuaScenarios() { return {kVigilScenario}; }

bool WriteQuillScenarios(const std::filesystem::path& data) {
    char ambush[4096];
    // The arguments must follow the order of the template's placeholders, and the filled text must
    // fit the buffer, since snprintf cuts off the rest.
    snprintf(ambush, sizeof ambush, kAmbush, int(kSlimeX), int(kSlimeY), kGuideIndex, int(kGuideX), int(kGuideY),
             kAmbushArea, int(kEnteredSeconds), int(kClickedSeconds));
    const std::filesystem::path shelf = data / "ScenarioBookShelf";
    // The slash in "Sample/Ambush" makes a subfolder, which WriteScenarioFile creates.
    return WriteScenarioFile(shelf / "Welcome.ps", kWelcome) &&
           WriteScenarioFile(shelf / (std::string(kAmbushScenario) + ".ps"), ambush);
}

bool WriteLuaScenarios(const std::filesystem::path& data) {
    return WriteScenarioFile(data / "LuaScript" / (std::string(kVigilScenario) + ".lua"), kVigil);
}

} // namespace worldgen::scenes
