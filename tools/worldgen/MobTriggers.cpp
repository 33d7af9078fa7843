/*
 * Sets up five motionless monsters and the reactions that players set off near them. Each monster
 * is spread over three places tied together by its name: its mob rows, its group on RouN, and a
 * trigger file named after it. A trigger file holds only pairs of numbers, which point at the
 * condition and action rows written to NPCAction.txt. A new reaction therefore needs its condition
 * and action in those lists as well as a pair in a trigger file.
 */
#include "tools/worldgen/MobTriggers.h"

#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/Stages.h"
#include "world/MobRowColumns.h"

namespace worldgen {

using namespace triggers;

namespace {

// A byte offset into the MobInfoServer row, used by SetU32 below.
constexpr size_t kEnemyDetect = 45;

// AddMob appends the new rows, and back() then reaches them, so no other monster may be added in
// between. The sight is written to both the shared and the server row and has to be the same in
// each.
void StillMob(DataBoxWorld& w, uint16_t id, const char* name, uint16_t sight) {
    w.AddMob({id, name, 0, 0, "ResNormal", {"Human"}, {"Human"}});
    MobInfo& info = w.mobInfo.back();
    SetU32(info, MobInfoColumn::kMaxHP, 500);
    SetU8(info, MobInfoColumn::kLevel, 5);
    SetU16(info, MobInfoColumn::kSize, 1000);
    SetU16(info, MobInfoColumn::kSight, sight);
    // Both speeds are zero, which keeps the monster on its spot.
    SetU16(info, MobInfoColumn::kWalkSpeed, 0);
    SetU16(info, MobInfoColumn::kRunSpeed, 0);
    MobInfoServer& s = w.mobInfoServer.back();
    SetU16(s, MobInfoServerColumn::kSight, sight);
    SetU32(s, kEnemyDetect, 2); // no brain: it never chases
    w.mobWeapon.push_back(DataBoxWorld::Weapon(id, name, "-", "-"));
}

using Row = std::vector<std::string>;

// Conditions, numbered from 1 in row order.
const std::vector<Row> kConditions = {
    {"1", "None", "-", "0", "0", "-", "-", "0", "0"},                       // 1 meeting
    {"2", "Location", "-", "100", "300", "-", "-", "0", "0"},               // 2
    {"3", "Term", "-", "2000", "10000", "AbState", "StaPowerUp", "0", "0"}, // 3
};
// Actions, numbered from 1 in row order.
const std::vector<Row> kActions = {
    {"1", "Notice", kGreeting, "0"},  // 1
    {"2", "Notice", kHalt, "0"},      // 2
    {"3", "RestoreRate", "HP", "100"}, // 3
    {"4", "Notice", kMarked, "0"},    // 4
    {"5", "Link", "-", "0"},          // 5
    {"6", "Ball", "-", "0"},          // 6
};

// The monster's name becomes the file name, and each row is a condition number followed by an
// action number.
bool WriteTrigger(const std::filesystem::path& data, const std::string& mob, const std::vector<Row>& rows) {
    return WriteTextFile(data / "MobSetting" / "Action" / (mob + ".txt"),
                         TextDocument("Triggers", {{"Trigger", {"dwrd", "dwrd"}, {"ConditionID", "ActionID"}, rows}}));
}

} // namespace

void AddTriggerMonsters(DataBoxWorld& w) {
    StillMob(w, kGreeter, "Greeter", kGreeterSight);
    StillMob(w, kSentry, "Sentry", kSentrySight);
    StillMob(w, kHealer, "Healer", kStillSight);
    StillMob(w, kWarden, "Warden", kStillSight);
    StillMob(w, kJuggler, "Juggler", kStillSight);
}

// Only extends the map's existing entry. If the list has none for RouN, nothing is added and no
// error is reported.
void AddTriggerRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files) {
        if (f.map != triggers::kMap) continue;
        const struct {
            const char* group;
            const char* mob;
            int x, y;
        } still[] = {{"RouNGreeter", "Greeter", kGreeterX, kGreeterY}, {"RouNSentry", "Sentry", kSentryX, kSentryY},
                     {"RouNHealer", "Healer", kHealerX, kHealerY},     {"RouNWarden", "Warden", kWardenX, kWardenY},
                     {"RouNJuggler", "Juggler", kJugglerX, kJugglerY}};
        // One monster per group, in an area of no width or height, so that it stands at the
        // coordinates the constants give. The eighth value, 0, places it at once.
        for (const auto& s : still) {
            f.groups.push_back({s.group, 'N', s.x, s.y, 0, 0, 1});
            f.mobs.push_back({s.group, s.mob, 1, 0, {5, 2, 10, 1, 5, 0, 60, 0, 600, 0, 3600, 0}});
        }
    }
}

bool WriteTriggerFiles(const std::filesystem::path& data, const std::vector<std::string>& talkingMobs) {
    bool ok = WriteTextFile(data / "World" / "NPCAction.txt",
                            TextDocument("NPC reactions",
                                         {{"NPCCondition",
                                           {"byte", "string[33]", "string[33]", "dwrd", "dwrd", "string[33]",
                                            "string[33]", "dwrd", "dwrd"},
                                           {"No", "Condition", "Argument", "A", "B", "Inner", "InnerArgument",
                                            "InnerA", "InnerB"},
                                           kConditions},
                                          {"NPCAction",
                                           {"byte", "string[33]", "string[33]", "dwrd"},
                                           {"No", "Action", "Argument", "Value"},
                                           kActions}}));
    // Pair 1, 1 is the meeting condition with the greeting notice. Because ok is tested first, the
    // first failure stops all later writes, unlike in WriteMobRegenFiles.
    for (const std::string& mob : talkingMobs) ok = ok && WriteTrigger(data, mob, {{"1", "1"}});
    ok = ok && WriteTrigger(data, "Greeter", {{"1", "1"}});
    // Condition 2 is the Location row with 100 and 300, and action 2 is the Halt notice. Inserting
    // a row in the middle of either list would shift these numbers.
    ok = ok && WriteTrigger(data, "Sentry", {{"2", "2"}});
    ok = ok && WriteTrigger(data, "Healer", {{"1", "3"}});
    ok = ok && WriteTrigger(data, "Warden", {{"3", "4"}});
    // Two independent pairs: meeting a player starts Link, and the Location condition the Sentry
    // also uses starts Ball.
    ok = ok && WriteTrigger(data, "Juggler", {{"1", "5"}, {"2", "6"}});
    return ok;
}

} // namespace worldgen
