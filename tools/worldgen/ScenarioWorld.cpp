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

constexpr const char* kAmbush = R"(; An ambush: once a player stands on the map, two minutes are shown to the
; map, a slime stands by the gate and falls at the next five-second beat.
open [main]
  var here 0 slime 0 got "" value "" .
  infinite
  open
    waitlogin here .
    if here == 1 then open call "ambush" . close
  close
close

open [ambush]
  timelimit minute 2 .
  mobregen slime "Slime" %d %d 0 0 0 .
  interruptset sec "beat" 1 5 "fall" .
  waitinterrupt got "value" .
  call got .
  pause minute 2 .
close

open [fall]
  suicide all .
close
)";

bool WriteScenarioFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

} // namespace

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {
        {kAmbushMap, 14, 2000, 2000, 1000, 1000, 1000, "-", "-"},
    };
    return maps;
}

bool IsScenarioMap(const char* name) {
    for (const SampleMap& m : Maps())
        if (std::strcmp(m.name, name) == 0) return true;
    return false;
}

void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    if (std::strcmp(m.name, kAmbushMap) == 0) f.scenario = kAmbushScenario;
}

std::vector<std::string> QuillScenarios() { return {"Welcome", kAmbushScenario}; }

bool WriteQuillScenarios(const std::filesystem::path& data) {
    char ambush[2048];
    snprintf(ambush, sizeof ambush, kAmbush, int(kSlimeX), int(kSlimeY));
    const std::filesystem::path shelf = data / "ScenarioBookShelf";
    return WriteScenarioFile(shelf / "Welcome.ps", kWelcome) &&
           WriteScenarioFile(shelf / (std::string(kAmbushScenario) + ".ps"), ambush);
}

} // namespace worldgen::scenes
