#include "tools/worldgen/LuaMonster.h"

#include <string>

#include "tools/worldgen/SampleMobs.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

void AddLuaMonster(DataBoxWorld& w) {
    AddSampleMob(w, luamob::kLurker, luamob::kName, 1, luamob::kLurkerSight, 5000, 50);  // aggressive: only its script holds it back
    AddSampleWeapon(w, luamob::kLurker, luamob::kName, "-", 1000);
}

void AddLuaMonsterRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files)
        if (f.map == luamob::kMap) AddSingleRegen(f, "RouNLurker", luamob::kName, luamob::kLurkerX, luamob::kLurkerY);
}

bool WriteLuaMonsterScript(const std::filesystem::path& data) {
    const std::string range = std::to_string(luamob::kTriggerRange);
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
    return WriteTextFile(data / "LuaScript" / "AIScript" / (std::string(luamob::kName) + ".lua"), script);
}

} // namespace worldgen
