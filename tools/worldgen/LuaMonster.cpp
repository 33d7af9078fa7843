/*
 * Adds the scripted monsters of the sample world, the lurker, the chatterer and the whelp, and
 * brings the herald along in each of its three steps: rows, regen entries and scripts. The
 * lurker's script answers chat words with one action each, and one of these words makes a whelp,
 * which has no regen entry here. The lurker and the whelp return 0 to keep native thinking off,
 * while the chatterer returns 2 to keep it on. The script step also writes the pet script and the
 * chatterer's trigger document.
 */
#include "tools/worldgen/LuaMonster.h"

#include <string>

#include "tools/worldgen/LuaHerald.h"
#include "tools/worldgen/SampleMobs.h"
#include "tools/worldgen/Stages.h"
#include "world/MobRowColumns.h"

namespace worldgen {

// The run speed and sight patches go to the last row of mobInfo, so each must stay after its own
// monster's AddSampleMob and before the next one. Moved further down, it would change another
// monster's row.
void AddLuaMonster(DataBoxWorld& w) {
    AddSampleMob(w, luamob::kLurker, luamob::kName, 1, luamob::kLurkerSight, 5000, 50);  // aggressive: only its script holds it back
    AddSampleWeapon(w, luamob::kLurker, luamob::kName, "-", 1000);
    // Its script may run it to a speaker.
    SetU16(w.mobInfo[w.mobInfo.size() - 1], MobInfoColumn::kRunSpeed, luamob::kLurkerRunSpeed);
    AddSampleMob(w, luamob::kChatterer, luamob::kChattererName, 1, luamob::kChattererSight, 5000, 1);
    AddSampleWeapon(w, luamob::kChatterer, luamob::kChattererName, "-", 1000);
    // Its meeting range (the client row's sight) is that of its triggers.
    SetU16(w.mobInfo.back(), MobInfoColumn::kSight, luamob::kChattererSight);
    // The whelp thinks nothing of its own (its script answers 0).
    AddSampleMob(w, luamob::kWhelp, luamob::kWhelpName, 0, 300, luamob::kWhelpHP, 1);
    AddSampleWeapon(w, luamob::kWhelp, luamob::kWhelpName, "-", 1000);
    // The herald's rows are added from here, so a caller that uses this function must not call
    // AddLuaHerald as well.
    AddLuaHerald(w);
}

// The lurker and the chatterer get their spots on the one map. The whelp is left out because the
// lurker's script makes it when a player says the summoning word.
void AddLuaMonsterRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files)
        if (f.map == luamob::kMap) {
            AddSingleRegen(f, "RouNLurker", luamob::kName, luamob::kLurkerX, luamob::kLurkerY);
            AddSingleRegen(f, "RouNChatterer", luamob::kChattererName, luamob::kChattererX, luamob::kChattererY);
        }
    // Stands outside the loop because it goes through all the files itself; inside, it would add
    // the herald once for every file.
    AddLuaHeraldRegen(files);
}

bool WriteLuaMonsterScript(const std::filesystem::path& data) {
    // One range serves the chat, jump and item triggers.
    const std::string range = std::to_string(luamob::kTriggerRange);
    // The registered table is keyed by handle, so each lurker registers its handlers on its first
    // round and not again. LurkerChat logs the line before it looks up the speaker's place, so the
    // chat is logged even when the lookup gives nil and the function stops there. The words are
    // compared whole and in turn, so a line sets off at most one action. A new whelp is given its
    // death handler only if one was made. The click function ends in error("no"), so every click
    // on the lurker finishes with a script error.
    const std::string script =
        "-- The lurker: never lets its native AI run, and tells the game log\n"
        "-- who chats, jumps or uses an item near it.\n"
        "local registered = {}\n"
        "\n"
        "function Lurker(handle, map)\n"
        "  if not registered[handle] then\n"
        "    registered[handle] = true\n"
        "    cTriggerRegist(handle, \"Chat\", \"LurkerChat\", " + range + ")\n"
        "    cTriggerRegist(handle, \"Jump\", \"LurkerJump\", " + range + ")\n"
        "    cTriggerRegist(handle, \"ItemUse\", \"LurkerItem\", " + range + ")\n"
        "    cAIScriptFunc(handle, \"NPCClick\", \"" + luamob::kFailingFunction + "\")\n"
        "  end\n"
        "  return 0\n"
        "end\n"
        "\n"
        "function LurkerChat(object, player, charNo, text)\n"
        "  cSendGameLogDataType_5(charNo, " + std::to_string(luamob::kChatCode) + ", object, #text)\n"
        "  local x, y = cObjectLocate(player)\n"
        "  if x == nil then return end\n"
        "  if text == \"" + luamob::kSummonWord + "\" then\n"
        "    local whelp = cMobRegen_XY(cGetCurMapIndex(player), \"" + luamob::kWhelpName + "\", x + " +
        std::to_string(luamob::kWhelpOffset) + ", y, 0)\n"
        "    if whelp ~= nil then cAIScriptFunc(whelp, \"ObjectDied\", \"WhelpDied\") end\n"
        "  elseif text == \"" + luamob::kGiftWord + "\" then\n"
        "    cDropItem(\"" + luamob::kGiftItem + "\", object, player, 1000000)\n"
        "  elseif text == \"" + luamob::kComeWord + "\" then\n"
        "    cRunTo(object, x, y)\n"
        "  elseif text == \"" + luamob::kAwayWord + "\" then\n"
        "    cLinkTo(player, \"" + luamob::kAwayMap + "\", " + std::to_string(luamob::kAwayX) + ", " +
        std::to_string(luamob::kAwayY) + ")\n"
        "  elseif text == \"" + luamob::kCurseWord + "\" then\n"
        "    cSetAbstate(player, \"" + std::string(luamob::kCurse.name) + "\", 1, " + std::to_string(luamob::kCurseMs) +
        ", object)\n"
        "  elseif text == \"" + luamob::kHitWord + "\" then\n"
        "    cDamaged(player, " + std::to_string(luamob::kHitDamage) + ", object)\n"
        "  elseif text == \"" + luamob::kRewardWord + "\" then\n"
        "    cRewardItem(player, \"" + luamob::kGiftItem + "\", " + std::to_string(luamob::kRewardCount) + ")\n"
        "  elseif text == \"" + luamob::kTitleWord + "\" then\n"
        "    cAddCharacterTitle(charNo, " + std::to_string(luamob::kTitle) + ", " +
        std::to_string(luamob::kTitleLevel) + ")\n"
        "  elseif text == \"" + luamob::kPayWord + "\" then\n"
        "    cUseMoney(player, " + std::to_string(luamob::kPayAmount) + ")\n"
        "  end\n"
        "end\n"
        "\n"
        "function LurkerJump(object, player, charNo, text)\n"
        "  cSendGameLogDataType_5(charNo, " + std::to_string(luamob::kJumpCode) + ", object, 0)\n"
        "end\n"
        "\n"
        "function LurkerItem(object, player, charNo, item)\n"
        "  cSendGameLogDataType_5(charNo, " + std::to_string(luamob::kItemUseCode) + ", object, item)\n"
        "end\n"
        "\n"
        "function " + luamob::kFailingFunction + "(object, player, charNo, text)\n"
        "  cExecCheck(\"" + luamob::kCheckText + "\")\n"
        "  error(\"no\")\n"
        "end\n";
    // Names the Lua function, the script file and the trigger file alike.
    const std::string chatterer = luamob::kChattererName;
    // The attack handler is armed once per handle, as with the lurker. Its log line passes 0 as
    // the character number, since the handler is given only a map and an attacker.
    const std::string chattererScript =
        "-- The chatterer thinks natively (2) and tells the game log of its swings.\n"
        "local armed = {}\n"
        "\n"
        "function " + chatterer + "(handle, map)\n"
        "  if not armed[handle] then\n"
        "    armed[handle] = true\n"
        "    cAIScriptFunc(handle, \"MobAttack\", \"ChattererSwings\")\n"
        "  end\n"
        "  return 2\n"
        "end\n"
        "\n"
        "function ChattererSwings(map, attacker)\n"
        "  cSendGameLogDataType_5(0, " + std::to_string(luamob::kAttackCode) + ", attacker, 0)\n"
        "end\n";
    // It greets whoever it meets: condition 1 (meeting), action 1 (the
    // greeter's notice of World/NPCAction.txt).
    const std::string triggers = TextDocument(
        "Triggers", {{"Trigger", {"dwrd", "dwrd"}, {"ConditionID", "ActionID"}, {{"1", "1"}}}});
    // The whelp: no native thinking; its death slot, set by the lurker,
    // drops an herb for whoever killed it.
    const std::string whelpScript = std::string("function ") + luamob::kWhelpName + "(handle, map)\n"
                                    "  return 0\n"
                                    "end\n"
                                    "\n"
                                    "function WhelpDied(map, killer, dead)\n"
                                    "  cDropItem(\"" + luamob::kGiftItem + "\", dead, -1, 1000000)\n"
                                    "end\n";
    // A call from a master who cannot be found changes nothing: the follow order and the new mind
    // are both set inside the nil check. The script returns 0 on every path.
    const std::string petScript = "-- A pet runs to the master who called it by name.\n"
                                  "function PetBase(handle, map)\n"
                                  "  if cPet_IsMasterCalling(handle) then\n"
                                  "    local master = cGetMaster(handle)\n"
                                  "    if master ~= nil then\n"
                                  "      cFollow(handle, master, " + std::to_string(luamob::kPetFollowNear) + ", " +
                                  std::to_string(luamob::kPetFollowFar) + ")\n"
                                  "      cPet_ChangeMind(handle, \"follow\")\n"
                                  "    end\n"
                                  "  end\n"
                                  "  return 0\n"
                                  "end\n";
    // The files are written from left to right and the chain stops at the first failure, so false
    // can mean that some files are already in place and the rest were not tried. The lurker's main
    // function is spelled out as "Lurker" in the text above, while its file name comes from
    // luamob::kName, so the two have to be changed together.
    return WriteLuaHeraldScript(data) && WriteTextFile(data / "LuaScript" / "PetSystem" / "PetBase.lua", petScript) &&
           WriteTextFile(data / "LuaScript" / "AIScript" / (std::string(luamob::kName) + ".lua"), script) &&
           WriteTextFile(data / "LuaScript" / "AIScript" / (std::string(luamob::kWhelpName) + ".lua"), whelpScript) &&
           WriteTextFile(data / "LuaScript" / "AIScript" / (chatterer + ".lua"), chattererScript) &&
           WriteTextFile(data / "MobSetting" / "Action" / (chatterer + ".txt"), triggers);
}

} // namespace worldgen
