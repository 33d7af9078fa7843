/*
 * Sets up the herald in three steps: its monster and weapon rows, its place in the map's regen
 * file and its Lua script. The script is put together from the header's constants, so a word,
 * number or text is changed there and not in the Lua lines. When run, the herald's main function
 * registers a click and a chat handler once for each handle; the menu's answers and the spoken
 * words then lead to the other functions. One name serves the rows, the regen entry, the Lua
 * function and the script file.
 */
#include "tools/worldgen/LuaHerald.h"

#include <cstring>
#include <string>

#include "tools/worldgen/KingdomQuestWorld.h"
#include "tools/worldgen/SampleMobs.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

// Both rows must carry the same id and name, as they describe one monster.
void AddLuaHerald(DataBoxWorld& w) {
    // Detection 0: it attacks nobody; its script holds it still.
    AddSampleMob(w, luaherald::kHerald, luaherald::kName, 0, luaherald::kSight, 5000, 1);
    AddSampleWeapon(w, luaherald::kHerald, luaherald::kName, "-", 1000);
}

// Adds the herald to the files whose map is RouN and leaves the others as they are. A list without
// that map gets no herald, and nothing reports it.
void AddLuaHeraldRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files)
        if (f.map == luaherald::kMap) AddSingleRegen(f, "RouNHerald", luaherald::kName, luaherald::kX, luaherald::kY);
}

// Builds the whole script in memory and writes it in one go, returning whether the write
// succeeded. The Lua functions call one another by the names spelled out in the text, and the
// handlers are registered as strings, so the compiler notices no misspelling: a renamed function
// must be changed at its definition and wherever it is called or registered.
bool WriteLuaHeraldScript(const std::filesystem::path& data) {
    namespace h = luaherald;
    // Adds the quotes but escapes nothing, so the constants passed here must hold no quote,
    // backslash or line break.
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    auto n = [](auto v) { return std::to_string(v); };
    // As a std::string, it makes the first + below join text; two plain C strings could not be
    // added.
    const std::string name = h::kName;
    // Each value brings its own leading comma, so the list can follow the flag directly:
    // cScoreBoard(player, true, 1, 9, 250, 3, 100).
    std::string board;
    for (int v : h::kBoardAsked) board += ", " + n(v);
    // For "kq 1234" the lengths come from strlen("kq") = 2: characters 1 to 3 must be "kq " and
    // the handle is read from character 4. The quest's answers are stored by index and read back
    // with a fixed count of 7, because a nil among them would make the table's length unreliable.
    // HeraldScores sends the result list before it adds the three "Nobody" entries to the same
    // table, so these reach the top list alone; with two players, that list is given five entries
    // and a maximum of 3.
    const std::string script =
        "-- The herald: a click opens a menu of three items; \"help\" brings a dialog.\n"
        "local armed = {}\n"
        "\n"
        "function " + name + "(handle, map)\n"
        "  if not armed[handle] then\n"
        "    armed[handle] = true\n"
        "    cAIScriptFunc(handle, \"NPCClick\", \"HeraldClick\")\n"
        "    cTriggerRegist(handle, \"Chat\", \"HeraldChat\", " + n(h::kTriggerRange) + ")\n"
        "  end\n"
        "  return 0\n"
        "end\n"
        "\n"
        "function HeraldClick(object, player, charNo, text)\n"
        "  cServerMenu(player, object, " + q(h::kMenuTitle) + ", " + q(h::kItems[0]) + ", \"HeraldFirst\", " +
        q(h::kItems[1]) + ", \"HeraldSecond\", " + q(h::kItems[2]) + ", \"HeraldThird\")\n"
        "end\n"
        "\n"
        "function HeraldFirst(object, player, charNo, text)\n"
        "  cScriptMsg(player, object, " + q(h::kMessage) + ", " + q(h::kMessageText) + ")\n"
        "  local x, y = cObjectLocate(object)\n"
        "  cMapMark_Obj(player, {{Group = " + n(h::kMarkGroup) + ", x = x, y = y, IconIndex = " + q(h::kMarkIcon) +
        ", KeepTime = " + n(h::kMarkKeep) + "}})\n"
        "  cTimer_Obj(player, " + n(h::kTimer) + ")\n"
        "end\n"
        "\n"
        "function HeraldSecond(object, player, charNo, text)\n"
        "  cScoreInfo(player, 2, " + n(h::kScore1) + ", " + n(h::kScore2) + ")\n"
        "  cEffectMsg(player, " + n(h::kEffect) + ")\n"
        "  cNPCChat(object, " + q(h::kChat) + ")\n"
        "end\n"
        "\n"
        "function HeraldThird(object, player, charNo, text)\n"
        "  cRewardItem(player, " + q(h::kRewardItem) + ", 1)\n"
        "  cNoticeString(cGetCurMapIndex(player), " + q(h::kNotice) + ")\n"
        "end\n"
        "\n"
        "function HeraldChat(object, player, charNo, text)\n"
        "  if text == " + q(h::kHelpWord) + " then\n"
        "    cMobDialog_Obj(player, " + q(name) + ", " + q(h::kDialogDocument) + ", " + q(h::kDialogKey) + ")\n"
        "  elseif text == " + q(h::kScoresWord) + " then\n"
        "    HeraldScores(object, player)\n"
        "  elseif text == " + q(h::kCameraWord) + " then\n"
        "    HeraldCamera(object, player, 1)\n"
        "  elseif text == " + q(h::kStillWord) + " then\n"
        "    HeraldCamera(object, player, 0)\n"
        "  elseif text == " + q(h::kEraseWord) + " then\n"
        "    cItemErase(cGetCurMapIndex(player), " + q(h::kEraseItem) + ")\n"
        "  elseif string.sub(text, 1, " + n(std::strlen(h::kQuestWord) + 1) + ") == " + q(std::string(h::kQuestWord) + " ") +
        " then\n"
        "    HeraldQuest(object, player, tonumber(string.sub(text, " + n(std::strlen(h::kQuestWord) + 2) + ")))\n"
        "  elseif text == " + q(h::kStrikeWord) + " then\n"
        "    local damage = cSkillDamageCalculate(object, " + q(h::kStrikeSkill) + ", player, {TH = 5, MaxMA = 30})\n"
        "    local refused = cSkillDamageCalculate(player, " + q(h::kStrikeSkill) + ", object, {TH = 5})\n"
        "    local attr = cSetMobAttr(object, \"MobAggro\", true)\n"
        "    local delay = cSetDeadDelayTime(object, " + n(h::kDeadDelay) + ")\n"
        "    cNPCChat(object, " + q(h::kStrikeWord) + " .. \" \" .. tostring(damage) .. \" \" .. tostring(refused) .. "
        "\" \" .. tostring(attr) .. \" \" .. tostring(delay))\n"
        "  end\n"
        "end\n"
        "\n"
        "function HeraldQuest(object, player, joiner)\n"
        "  local map = " + q(kq::kMap) + "\n"
        "  local answers = {cGetKQTeamType(joiner), cIsKQJoiner(joiner), cIsKQJoiner(player), cGetKQLimitSecond(map)}\n"
        "  cSetTeamBattle(map, true)\n"
        "  answers[5] = cQuestResult(map, \"Fail\")\n"
        "  answers[6] = cReward(map, \"KQ\")\n"
        "  answers[7] = cEndOfKingdomQuest(map)\n"
        "  local said = " + q(h::kQuestWord) + "\n"
        "  for i = 1, 7 do said = said .. \" \" .. tostring(answers[i]) end\n"
        "  cNPCChat(object, said)\n"
        "end\n"
        "\n"
        "function HeraldScores(object, player)\n"
        "  local map = cGetCurMapIndex(player)\n"
        "  cScoreBoard(player, true" + board + ")\n"
        "  cSendRankingList(player, {{nRanking = 1, sCharID = cGetPlayerName(player), nScore = " +
        n(h::kRankingScore) + "}}, nil)\n"
        "  local entries = {}\n"
        "  for _, p in ipairs({cGetPlayerList(map)}) do\n"
        "    entries[#entries + 1] = {CharName = cGetPlayerName(p), Kill = " + n(h::kKill) + ", Death = " +
        n(h::kDeath) + ", Score = 0, Handle = p}\n"
        "  end\n"
        "  cScoreResultList(map, \"ConditionOfHero\", 0, 0, entries)\n"
        "  for i = 1, 3 do\n"
        "    entries[#entries + 1] = {CharName = \"Nobody\", Kill = 0, Death = 0, Score = 0, Handle = 65535}\n"
        "  end\n"
        "  cScoreTopList(map, \"\", " + n(h::kTopBonus) + ", " + n(h::kTopMaximum) + ", entries)\n"
        "end\n"
        "\n"
        "function HeraldCamera(object, player, on)\n"
        "  local x, y = cObjectLocate(object)\n"
        "  cCameraMove(cGetCurMapIndex(player), x, y, " + n(h::kCameraAngleXZ) + ", " + n(h::kCameraAngleY) + ", " +
        n(h::kCameraDist) + ", on)\n"
        "  if on == 1 then\n"
        "    cCastingBar(player, object, " + n(h::kBarTime) + ", " + q(h::kBarText) + ")\n"
        "    cTimerStart(player)\n"
        "    cDirectionalArrow(player, x, y)\n"
        "    cObjectEffect(object, " + n(h::kObjectEffect) + ")\n"
        "    local map = cGetCurMapIndex(player)\n"
        "    cMapFog(map, " + n(int(h::kFog)) + ", " + n(h::kFogDepth) + ")\n"
        "    cShowKQTimerWithLife(map, " + n(h::kKQTimer) + ")\n"
        "    cTimerEnd(map, " + n(h::kTimerEnd) + ")\n"
        "  end\n"
        "end\n";
    // The file takes the name of the main Lua function, giving Herald.lua.
    return WriteTextFile(data / "LuaScript" / "AIScript" / (name + ".lua"), script);
}

} // namespace worldgen
