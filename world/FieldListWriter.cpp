/*
 * Builds the whole document in memory as text, one table after another: a table line, a line of
 * column types, a line of column names, then one record line per entry. Types, names and record
 * values are parallel lists matched only by position, so a column must be added, moved or removed
 * in all three together. The type widths add up to the byte positions in FieldListRow, which is
 * why the padding columns are written too. Input values are not validated; whatever the caller
 * passes goes into the records.
 */
#include "world/FieldListWriter.h"

#include "world/FieldListRow.h"

namespace FieldListWriter {

namespace {

// Keeps a cell from being blank, since two tabs would otherwise stand side by side.
std::string S(const std::string& text) { return text.empty() ? "-" : text; }
std::string N(long long v) { return std::to_string(v); }

// Each word gets a tab in front and nothing is escaped, so a tab or line break inside a word would
// shift the columns or split the record.
void Line(std::string& out, const char* command, const std::vector<std::string>& words) {
    out += command;
    for (const std::string& w : words) out += "\t" + w;
    out += "\n";
}

} // namespace

std::string Document(const std::vector<std::string>& serverGroups, const std::vector<Field>& fields,
                     const std::vector<InstanceDungeon>& dungeons, const std::vector<Tutorial>& tutorials,
                     const std::vector<GuildTournament>& tournaments) {
    std::string out = "; field options\n";

    // FieldList
    std::vector<std::string> groups = serverGroups;
    // Always exactly eight columns: a shorter list is filled with empty names and a longer one
    // loses its tail.
    groups.resize(FieldListRow::kMaxServerGroups);
    // Empty slots are named by their byte position, which keeps the names distinct: the third slot
    // becomes Unused57.
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].empty()) groups[i] = "Unused" + N(FieldListRow::kServerGroupColumns + long(i));
    out += std::string("#table\t") + FieldListRow::kTable + "\n";
    std::vector<std::string> types = {"string[12]", "byte", "string[4]", "string[4]", "byte", "string[32]", "byte"};
    std::vector<std::string> names = {"Name", "Pad12", "RangeFirst", "RangeLast", FieldListRow::kSerialColumn,
                                      FieldListRow::kMapIDClient, "MapKind"};
    for (const std::string& g : groups) types.push_back("byte"), names.push_back(g);
    // The order and widths here fix the offsets. Scenario starts at 65 and takes 34 bytes, so
    // GuildWar lands on 99; three bytes of padding then bring ItemUse to 103.
    const char* tail[][2] = {{"word", "AbStrength"}, {"string[34]", "Scenario"}, {"byte", "GuildWar"},
                             {"string[3]", "Pad100"}, {"byte", "ItemUse"}, {"byte", "Battle"},
                             {"byte", "PartyBattle"}, {"byte", "Anonymous"}, {"byte", "WingSave"},
                             {"byte", "PlayerSlot"}, {"byte", "Spare"}, {"string[12]", "ReviveMap"},
                             {"dwrd", "X0"}, {"dwrd", "Y0"}, {"dwrd", "X1"}, {"dwrd", "Y1"}, {"dwrd", "X2"},
                             {"dwrd", "Y2"}, {"dwrd", "X3"}, {"dwrd", "Y3"}, {"byte", "ReviveCount"},
                             {"byte", "SaveLocation"}, {"byte", "Trade"}, {"byte", "Tent"}, {"byte", "ItemDrop"},
                             {"byte", "SkillBash"}, {"byte", "Chat"}, {"byte", "Recall"}, {"byte", "Booth"},
                             {"byte", "Produce"}, {"byte", "Riding"}, {"byte", "SoulStone"}, {"byte", "MapList"},
                             {"string[5]", "Pad167"}, {"byte", "Check"}};
    for (auto& t : tail) types.push_back(t[0]), names.push_back(t[1]);
    Line(out, "#columntype", types);
    Line(out, "#columnname", names);
    for (const Field& f : fields) {
        std::vector<std::string> v = {S(f.name), "0", S(f.first), S(f.last), N(f.serial),
                                      S(f.mapIDClient.empty() ? f.name : f.mapIDClient), N(f.mapKind)};
        for (size_t i = 0; i < groups.size(); ++i) {
            // A group the field does not mention gets zone 0, and if it is listed twice the later
            // entry wins. Zones of groups outside the eight columns are not written.
            int zone = 0;
            for (const auto& [group, number] : f.zones)
                if (group == groups[i]) zone = number;
            v.push_back(N(zone));
        }
        v.push_back(N(f.abstateStrength));
        v.push_back(S(f.scenario));
        v.push_back(N(f.guildWar));
        v.push_back("-");
        for (int b : {f.itemUse, f.battle, f.partyBattle, f.anonymous, f.wing, f.playerSlot, f.spare}) v.push_back(N(b));
        v.push_back(S(f.reviveMap.empty() ? f.name : f.reviveMap));
        for (int i = 0; i < 4; ++i) v.push_back(N(f.revive[i][0])), v.push_back(N(f.revive[i][1]));
        // The revive count is written as 0, so FieldMap::fm_GetRegenCityLinkData makes no draw and
        // uses the first pair.
        v.push_back("0");
        for (int b : {f.saveLocation, f.trade, f.tent, f.itemDrop, f.skillBash, f.chat}) v.push_back(N(b));
        v.push_back(N(f.recall));
        for (int b : {f.booth, f.produce, f.riding, f.soulStone, f.mapListFlag}) v.push_back(N(b));
        v.push_back("-");
        // Any check of 0 or more is written as given, even when it differs from the serial.
        v.push_back(N(f.check < 0 ? f.serial : f.check));
        Line(out, "#record", v);
    }

    out += std::string("#table\t") + InstanceDungeonRow::kTable + "\n";
    // The index column takes the 20 bytes of the key, which puts IDNo at byte 20.
    Line(out, "#columntype",
         {"index", "byte", "byte", "string[12]", "byte", "string[32]", "byte", "byte", "word", "word", "string[32]",
          "byte", "word", "byte", "word"});
    Line(out, "#columnname",
         {"Key", "IDNo", "Zone", "Map", "Pad34", "Scenario", "Level", "EntryKind", "Pad69", "Quest", "Item",
          "ItemCount", "Pad106", "Check", "ItemID"});
    for (const InstanceDungeon& d : dungeons)
        Line(out, "#record",
             {S(d.key), N(d.idNo), N(d.zone), S(d.map), "0", S(d.scenario), N(d.level), N(d.entryKind), "0",
              N(d.quest), S(d.item), N(d.itemCount), "0", N(d.check < 0 ? d.idNo : d.check), "0"});

    out += std::string("#table\t") + TutorialMapRow::kTable + "\n";
    Line(out, "#columntype", {"string[12]", "byte", "byte", "string[32]"});
    Line(out, "#columnname", {"Map", "Pad12", "Value", "Scenario"});
    for (const Tutorial& t : tutorials) Line(out, "#record", {S(t.map), "0", N(t.value), S(t.scenario)});

    out += std::string("#table\t") + GuildTournamentMapRow::kTable + "\n";
    // The long padding string covers bytes 14 to 303, so Check falls on 304.
    Line(out, "#columntype", {"string[12]", "byte", "byte", "string[290]", "byte"});
    Line(out, "#columnname", {"Map", "Pad12", "GTMapNo", "Pad14", "Check"});
    for (const GuildTournament& g : tournaments)
        Line(out, "#record", {S(g.map), "0", N(g.number), "-", N(g.check < 0 ? g.number : g.check)});
    return out + "#end\n";
}

} // namespace FieldListWriter
