/*
 * Writes the scripts, text tables and quest data that the loading stages read, under one data
 * folder. WriteStageFiles runs one writer per subject, and each returns false on failure, which
 * stops the ones after it. Most content passes through TextDocument, which turns tables into text,
 * and WriteTextFile, which makes the folder and stores it; quests and equip types go out as binary
 * files instead. A StageWorld supplies what varies: the number of quests, the NPC and the talking
 * monsters.
 */
#include "tools/worldgen/ChestRows.h"
#include "tools/worldgen/ItemUseRows.h"
#include "tools/worldgen/Stages.h"
#include "tools/worldgen/ServantSkills.h"
#include "tools/worldgen/LuaMonster.h"
#include "tools/worldgen/MobTriggers.h"
#include "tools/worldgen/ScenarioWorld.h"
#include "tools/worldgen/KQSceneWorld.h"
#include "tools/worldgen/WeddingWorld.h"
#include "tools/worldgen/TournamentCourse.h"
#include "tools/worldgen/KingdomQuestWorld.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "foundation/BinaryTableWriter.h"
#include "item/ItemTableRows.h"
#include "script/CQuestData.h"
#include "tools/worldgen/QuestSample.h"
#include "tools/worldgen/BossMonsters.h"
#include "tools/worldgen/CombatTables.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/MonsterAux.h"
#include "tools/worldgen/MonsterBrains.h"
#include "tools/worldgen/NPCFiles.h"
#include "tools/worldgen/PlayerTexts.h"

// The scenario list and scripts, quests, NPCs, triggers and the text tables
// the loading stages read; every file is the least its loader accepts, with
// a little content where a loader checks rows.
namespace worldgen {

namespace fs = std::filesystem;

// Produces one line per command with tab-separated cells, and closes the document with "#end".
// Cells are not escaped, so they must hold no tab or line break, and nothing checks that a record
// has as many cells as there are columns. A table without records still gets its type and name
// lines.
std::string TextDocument(const char* title, const std::vector<TextTable>& tables) {
    std::string s = std::string("; ") + title + "\n";
    for (const TextTable& t : tables) {
        s += "#table\t" + t.name + "\n#columntype";
        for (const std::string& type : t.types) s += "\t" + type;
        s += "\n#columnname";
        for (const std::string& c : t.columns) s += "\t" + c;
        s += "\n";
        for (const auto& r : t.records) {
            s += "#record";
            for (const std::string& v : r) s += "\t" + v;
            s += "\n";
        }
    }
    return s + "#end\n";
}

// Replaces a file that already exists. Binary mode keeps the line ends as given on every platform.
bool WriteTextFile(const fs::path& path, const std::string& text) {
    std::error_code ec;
    // The error code keeps this call from throwing. It is not looked at, because a folder that
    // could not be made shows up as a failed fopen just below.
    fs::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.string().c_str(), "wb");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the expression so that the file is closed even after a short write.
    // Its result counts as well, since buffered bytes may fail to reach the disk only now.
    return fclose(f) == 0 && ok;
}

// Ids are stored in 16 bits, so count must not exceed 65535. A count of 0 still writes a file, one
// without quests.
bool WriteQuestData(const fs::path& path, uint32_t count) {
    std::vector<std::pair<uint16_t, CQuestData::Quest>> quests;
    quests.reserve(count);
    for (uint32_t i = 1; i <= count; ++i) {
        CQuestData::Quest q;
        // Each script loads as quest statements: a line said by the NPC, then
        // the quest's step.
        q.start = std::string("; start\nSAY 1 NPC\nACCEPT\nEND\n") + '\0';
        q.doing = std::string("; doing\nSAY 2 NPC\nEND\n") + '\0';
        q.end = std::string("; end\nSAY 3 NPC\nDONE\nEND\n") + '\0';
        // Both changes come after the default scripts are in place, so they can build on them or
        // replace them. The sample quest appears only if count reaches its id.
        if (i == 1) drops::AddQuestDrop(q);
        if (i == questsample::kQuest) questsample::MakeSampleQuest(q);
        quests.emplace_back(uint16_t(i), std::move(q));
    }
    std::vector<uint8_t> bytes = CQuestData::BuildFile(quests);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    FILE* f = fopen(path.string().c_str(), "wb");
    // Fails without a message, unlike WriteTextFile; the caller only sees false.
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

namespace {

// Tables of one untyped text column, without records.
TextTable EmptyTable(const char* name) { return {name, {"string[32]"}, {"Name"}, {}}; }

// The Quill scenarios, then the Lua one.
std::vector<std::vector<std::string>> ScenarioRows() {
    // Lists names only. The scripts are written by the calls in WriteScenarios, so a new scenario
    // needs a row here and a writer there.
    std::vector<std::vector<std::string>> rows;
    for (const std::string& name : scenes::QuillScenarios()) rows.push_back({name});
    rows.push_back({kq::kScenario});
    rows.push_back({kqscene::kScenario});
    rows.push_back({weddinghall::kScenario});
    rows.push_back({tournament::kScenario});
    rows.push_back({"SampleTown"});
    for (const std::string& name : scenes::LuaScenarios()) rows.push_back({name});
    return rows;
}

// The names listed in the first document return as file names further down: "KQDialog" is stored
// as Script/KQDialog.txt, "WolfPath" as MobRoam/WolfPath.txt and "SampleTown" as a Lua script.
// Changing one means changing both places. The && chain stops at the first file that fails.
bool WriteScenarios(const fs::path& data) {
    // A Quill scenario, a Lua scenario, the kingdom-quest dialogs and a
    // roaming path.
    return WriteTextFile(data / "World" / "QuillScript.txt",
                         TextDocument("Scenarios, dialogs and roaming paths",
                                      {{"QuillScript", {"string[64]"}, {"ScriptName"}, ScenarioRows()},
                                       {"DialogFile", {"string[64]"}, {"ScriptName"}, {{"KQDialog"}}},
                                       {"RoamingData", {"string[20]"}, {"RoamingFile"}, {{"WolfPath"}, {kRoamingGroup}}}})) &&
           scenes::WriteQuillScenarios(data) && scenes::WriteLuaScenarios(data) && kq::WriteScenario(data) && kqscene::WriteScenario(data) &&
           weddinghall::WriteScenario(data) && tournament::WriteCourseScenario(data) &&
           WriteTextFile(data / "LuaScript" / "SampleTown.lua", "function Entrance(arg)\n  return 0\nend\n") &&
           WriteTextFile(data / "Script" / "KQDialog.txt",
                         TextDocument("Kingdom-quest dialogs", {{"Script",
                                                                 {"index", "string[256]"},
                                                                 {"ScrIndex", "ScrString"},
                                                                 {{"KQStart", "The quest begins."},
                                                                  {"KQGreet", "Welcome, %s!"}}}})) &&
           WriteTextFile(data / "MobRoam" / "WolfPath.txt",
                         TextDocument("A wolf's walk", {{"Roaming",
                                                         {"word", "dwrd", "dwrd", "string[20]"},
                                                         {"No", "X", "Y", "Mark"},
                                                         {{"1", "1000", "1000", "-"}, {"2", "1400", "1000", "return"}}}}));
}

// Monsters and characters each get an angle table of their own in one document, told apart by the
// table's name. "AbStateReset" is present with its heading but has no records.
bool WriteCombatTexts(const fs::path& world) {
    return WriteTextFile(world / "DamageBySoul.txt", TextDocument("Damage by soul", {DamageBySoulTable()})) &&
           WriteTextFile(world / "DamageByAngle.txt",
                         TextDocument("Damage by angle", {DamageByAngleTable("DamageByAngle_Mob"),
                                                          DamageByAngleTable("DamageByAngle_Chr")})) &&
           WriteTextFile(world / "MiscDataTable.txt",
                         TextDocument("Skill extras", {ServantBreedTable(), EmptyTable("AbStateReset"),
                                                       StripTable(), ServantPolymorphTable(),
                                                       ServantExpandTable()}));
}

bool WriteMonsterTexts(const fs::path& data, const StageWorld& w) {
    const fs::path world = data / "World";
    // The list of talking monsters drives three outputs that should agree: the chat lines here,
    // the trigger files and the AI scripts below. Once ok is false, the later steps are skipped.
    bool ok = WriteTextFile(world / "MobChat.txt", TextDocument("Monster chat", MonsterChatTables(w.talkingMobs))) &&
              WriteRoamingPath(data) && WriteAttackSequences(data) && WriteBossRegenDocuments(data);
    // Conditions and actions of the NPC reactions and the trigger files.
    ok = ok && WriteTriggerFiles(data, w.talkingMobs);
    for (const std::string& mob : w.talkingMobs) {
        // The monster's name becomes both the file name and the Lua function's name, so it has to
        // be a valid Lua identifier: "KingSlime" gives KingSlime.lua with function KingSlime(arg).
        // An empty list writes no script.
        ok = ok && WriteTextFile(data / "LuaScript" / "AIScript" / (mob + ".lua"),
                                 "function " + mob + "(arg)\n  return 2\nend\n");
    }
    ok = ok && WriteLuaMonsterScript(data);
    // Regeneration documents of a kingdom quest and of an instant group.
    TextTable groups{"MobRegenGroup", {"string[20]", "dwrd", "dwrd"}, {"GroupIndex", "X", "Y"}, {}};
    // Neither table has records, so the same pair serves both documents, which declare their
    // columns and place no monster.
    TextTable regen{"MobRegen", {"string[20]", "string[32]", "dwrd"}, {"GroupIndex", "MobIndex", "Count"}, {}};
    ok = ok && WriteTextFile(data / "MobRegen" / "KingdomQuest" / "KQSample.txt",
                             TextDocument("Kingdom quest monsters", {groups, regen}));
    ok = ok && WriteTextFile(data / "MobRegen" / "Instant" / "InstantSample.txt",
                             TextDocument("Instant monsters", {groups, regen}));
    return ok;
}

bool WriteNPCs(const fs::path& world, const StageWorld& w) {
    return WriteTextFile(world / "NPC.txt", TextDocument("NPCs", NPCTables(w)));
}

// Writes four text files and one binary table. The text files go to the World folder, the equip
// types directly to the data folder above it.
bool WriteItemTexts(const fs::path& data) {
    const fs::path world = data / "World";
    bool ok = WriteTextFile(world / "ItemDropTable.txt", drops::DropTableText(drops::SampleLists())) &&
              WriteTextFile(world / "ItemDropGroup.txt", drops::DropGroupText(drops::SampleGroups())) &&
              WriteTextFile(world / "ItemUseFunction.txt",
                            TextDocument("Item use functions", {ItemUseFunctionTable()})) &&
              WriteTextFile(world / "TreasureReward.txt",
                            TreasureRewardDocument());
    // The equip types must have rows.
    BinaryTableWriter equip = BinaryTableWriter::For<ItemServerEquipTypeInfo>();
    for (const ItemServerEquipTypeInfo& row : EquipTypeRows()) equip.btw_AddRow(row);
    // The binary table is written only if every text file succeeded. Creating World for those
    // files has also created the data folder this one goes to.
    return ok && equip.btw_Write((data / ItemServerEquipTypeInfo::kFile).string());
}

} // namespace

// The writers run from left to right, and files written before a failure stay on disk. The quest
// parser's list is plain lines of a name and a number, so it skips TextDocument. The quest count
// comes from w, and the quest file lies beside World, not in it.
bool WriteStageFiles(const GenOptions& o, const StageWorld& w) {
    const fs::path data = DataFolder(o);
    const fs::path world = data / "World";
    return WriteScenarios(data) && WriteCombatTexts(world) && WriteMonsterTexts(data, w) && WriteNPCs(world, w) &&
           WritePlayerTexts(world) && WriteItemTexts(data) &&
           WriteTextFile(world / "QuestParser.txt", "BossMob 2\nSlime 1\nWolf 3\n") &&
           WriteQuestData(data / "QuestData.orv", w.quests);
}

// Uses the defaults of StageWorld: three quests, the town guard and one talking monster.
bool WriteStageFiles(const GenOptions& o) { return WriteStageFiles(o, StageWorld::Sample()); }

} // namespace worldgen
