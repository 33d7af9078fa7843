/*
 * Supplies the two halves of a tournament's course: the looks its NPCs need in the mob table, and
 * the film that stands them on the map and registers them with the match. Film and table meet only
 * in the mob names, so a name changed in one has to change in the other. The positions come from
 * the header's constants and are put into the film's text when it is written.
 */
#include "tools/worldgen/TournamentCourse.h"

#include <cstdio>
#include <string>

#include "world/MobRowColumns.h"

namespace worldgen::tournament {

namespace {

// The film's argument is "A B duration value": the first two words are the
// teams' guilds.
constexpr const char* kCourse = R"(; A tournament's course: one flag between the teams, its portal and a gate of each team.
open [main]
  var args InitFlag guilda "" guildb "" flag "" portal "" gatea "" gateb "" .
  guilda = @RemoveFirst("args" " ") .
  guildb = @RemoveFirst("args" " ") .
  npcstand flag "GTFlag" %d %d 0 0 0 .
  npcstand portal "GTPortal" %d %d 0 0 0 .
  npcstand gatea "GTGate" %d %d 0 0 0 .
  npcstand gateb "GTGate" %d %d 0 0 0 .
  RegisteFlag flag "GTFlagA" "GTFlagB" .
  RegisterGTPortal portal flag "GTPortalA" "GTPortalB" .
  RegisteGate gatea guilda flag "GTGateOpen" .
  RegisteGate gateb guildb flag "GTGateOpen" .
close
)";

} // namespace

// Each look is a mob row of its own, including the team and open variants that the film names only
// when registering.
void AddCourseMobs(DataBoxWorld& w) {
    const struct {
        uint16_t id;
        const char* name;
    } looks[] = {{kFlagId, "GTFlag"},     {kFlagAId, "GTFlagA"},       {kFlagBId, "GTFlagB"},
                 {kGateId, "GTGate"},     {kGateOpenId, "GTGateOpen"}, {kPortalId, "GTPortal"},
                 {kPortalAId, "GTPortalA"}, {kPortalBId, "GTPortalB"}};
    for (const auto& l : looks) {
        w.AddMob({l.id, l.name, 0, 2, "ResNormal", {"Human"}, {"Human"}});
        // The name an operator finds the NPC by ("&flagcapture GTFlag").
        SetName(w.mobInfo.back(), MobInfoColumn::kDisplayName, MobInfoColumn::kDisplayNameWidth, l.name);
    }
}

// Answers false when the file can't be opened, written in full or closed.
bool WriteCourseScenario(const std::filesystem::path& data) {
    char text[2048];
    // The arguments follow the order of the template's %d pairs: flag, portal, gatea, gateb. The
    // gates share one y. A literal percent sign in the film would have to be doubled.
    snprintf(text, sizeof text, kCourse, int(kFlagX), int(kFlagY), int(kPortalX), int(kPortalY), int(kGateAX),
             int(kGateY), int(kGateBX), int(kGateY));
    const std::filesystem::path path = data / "ScenarioBookShelf" / (std::string(kScenario) + ".ps");
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) return false;
    const std::string body = text;
    const bool ok = fwrite(body.data(), 1, body.size(), f) == body.size();
    // fclose stands first so that the file is closed after a short write too; it also reports a
    // failed flush.
    return fclose(f) == 0 && ok;
}

} // namespace worldgen::tournament
