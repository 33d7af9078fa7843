#include "tools/worldgen/MonsterAux.h"

#include "mob/MobConditionChecker.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace worldgen {

const std::vector<RoamingPoint>& RoamingPathPoints() {
    // A loop on the field: the last row turns the walk back to the first
    // point and is never walked to.
    static const std::vector<RoamingPoint> points = {
        {1000, 1500, "-"}, {2000, 1500, "-"}, {2000, 2200, "-"}, {1000, 2200, "-"}, {0, 0, "rotate"},
    };
    return points;
}

bool WriteRoamingPath(const std::filesystem::path& data) {
    // The point row is 42 bytes: a number, X, Y, the marker and three
    // further values.
    TextTable t{"Roaming",
                {"word", "dwrd", "dwrd", "string[20]", "dwrd", "dwrd", "dwrd"},
                {"No", "X", "Y", "Mark", "Stand", "Speed", "Reserved"},
                {}};
    int n = 1;
    for (const RoamingPoint& p : RoamingPathPoints())
        t.records.push_back({std::to_string(n++), std::to_string(p.x), std::to_string(p.y), p.mark, "0", "0", "0"});
    return WriteTextFile(data / "MobRoam" / (std::string(kRoamingGroup) + ".txt"),
                         TextDocument("The wolves' walk", {t}));
}

std::vector<TextTable> MonsterChatTables(const std::vector<std::string>& talkingMobs) {
    struct Wolf {
        const char* table;
        const char* rate;
        const char* second;
        const char* lines[4];
    };
    // Wander: every 10 to 60 seconds; fights: always, or half the time.
    const Wolf wolf[] = {
        {"PIECE", "10", "60", {"Sniff.", "Awoo!", "-", "-"}},
        {"ATTACK", "999", "0", {"Grr!", "Snap!", "-", "-"}},
        {"DAMAGED", "500", "0", {"Yelp!", "-", "-", "-"}},
        {"DEAD", "999", "0", {"Whimper...", "-", "-", "-"}},
        {"HELPMAIN", "999", "0", {"Howl!", "-", "-", "-"}},
        {"HELPSUB", "999", "0", {"Coming!", "-", "-", "-"}},
        {"RACERESCU", "500", "0", {"To the pack!", "-", "-", "-"}},
    };
    std::vector<TextTable> tables;
    for (const Wolf& w : wolf) {
        TextTable t{w.table,
                    {"string[20]", "dwrd", "dwrd", "string[65]", "string[65]", "string[65]", "string[65]"},
                    {"MobIndex", "Rate", "MaxInterval", "Line1", "Line2", "Line3", "Line4"},
                    {}};
        for (const std::string& mob : talkingMobs) t.records.push_back({mob, "300", "600", "Grr!", "-", "-", "-"});
        t.records.push_back({"Wolf", w.rate, w.second, w.lines[0], w.lines[1], w.lines[2], w.lines[3]});
        tables.push_back(t);
    }
    return tables;
}

void WriteMobConditionTable(TableOut& out) {
    auto row = [](const char* mob, uint8_t state, uint32_t percent) {
        MobConditionServer r{};
        SetName(r, MobConditionColumn::kMobIndex, MobConditionColumn::kMobIndexWidth, mob);
        SetU8(r, MobConditionColumn::kState, state);
        SetU32(r, MobConditionColumn::kType, 0);
        SetU32(r, MobConditionColumn::kPercent, percent);
        return r;
    };
    // Below 70 % the king slime shows its second state, below 30 % its third.
    Write<MobConditionServer>(out, {row("KingSlime", 1, 70), row("KingSlime", 2, 30)});
}

} // namespace worldgen
