#include "tools/worldgen/LuaHerald.h"

#include <string>

#include "tools/worldgen/SampleMobs.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

void AddLuaHerald(DataBoxWorld& w) {
    // Detection 0: it attacks nobody; its script holds it still.
    AddSampleMob(w, luaherald::kHerald, luaherald::kName, 0, luaherald::kSight, 5000, 1);
    AddSampleWeapon(w, luaherald::kHerald, luaherald::kName, "-", 1000);
}

void AddLuaHeraldRegen(std::vector<RegenFile>& files) {
    for (RegenFile& f : files)
        if (f.map == luaherald::kMap) AddSingleRegen(f, "RouNHerald", luaherald::kName, luaherald::kX, luaherald::kY);
}

bool WriteLuaHeraldScript(const std::filesystem::path& data) {
    namespace h = luaherald;
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    auto n = [](auto v) { return std::to_string(v); };
    const std::string name = h::kName;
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
        "  end\n"
        "end\n";
    return WriteTextFile(data / "LuaScript" / "AIScript" / (name + ".lua"), script);
}

} // namespace worldgen
