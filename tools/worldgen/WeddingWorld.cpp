#include "tools/worldgen/WeddingWorld.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace worldgen::weddinghall {

namespace {

// The film waits until a player stands on the map (the couple arriving),
// then completes the wedding once and rests.
constexpr const char* kWedding = R"(; The wedding: once the couple stands in the hall the database is told.
open [main]
  var here 0 .
  while here == 0
  open
    waitlogin here .
  close
  weddingcomplete 0 0 .
  pause hour 1 .
close
)";

} // namespace

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {{kMap, kMapID, 2000, 2000, 1000, kHallX, kHallY, "-", "-"}};
    return maps;
}

bool IsHallMap(const char* name) { return std::strcmp(name, kMap) == 0; }

bool WriteScenario(const std::filesystem::path& data) {
    const std::filesystem::path path = data / "ScenarioBookShelf" / (std::string(kScenario) + ".ps");
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const size_t n = std::strlen(kWedding);
    const bool ok = fwrite(kWedding, 1, n, f) == n;
    return fclose(f) == 0 && ok;
}

} // namespace worldgen::weddinghall
