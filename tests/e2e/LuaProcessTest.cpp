// Lua scripts over the real zoneserver and the local world: the lurker on
// RouN would attack by its row but its script answers 0; its chat and jump
// triggers send 1/1005 with the character number of a player in range to the
// game-log peer, and a click on it runs a function that fails after naming
// its step. A syntax error in an AI script stops the zone at start.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/LuaMonster.h"

namespace {

using namespace zone_e2e;
namespace luamob = worldgen::luamob;

class LuaProcess : public ZoneProcess {
protected:
    // The 1/1005 records the game-log peer got: {charNo, code}.
    std::vector<std::pair<uint32_t, uint32_t>> Records() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& r : local_->GameLog().FramesOf(Command(1, 1005)))
            if (r.frame.body.size() >= 16) out.push_back({U32(r.frame.body, 0), U32(r.frame.body, 4)});
        return out;
    }
    bool RecordCame(uint32_t charNo, uint32_t code) {
        return peers::ServerPeer::WaitFor([&] {
            for (const auto& [c, k] : Records())
                if (c == charNo && k == code) return true;
            return false;
        });
    }
    size_t RecordsOf(uint32_t charNo) {
        size_t n = 0;
        for (const auto& r : Records()) n += r.first == charNo;
        return n;
    }
    static uint32_t U32(const std::string& s, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, s.data() + at, 4);
        return v;
    }
    static void Say(Player& p, const std::string& text) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
};

TEST_F(LuaProcess, TheLurkersScriptHoldsItBackAndItsTriggersTellTheGameLogWhoIsNear) {
    // The first character beside the lurker, the second far out of its range.
    ASSERT_NO_FATAL_FAILURE(Place(0, luamob::kMap, luamob::kLurkerX + 150, luamob::kLurkerY));
    ASSERT_NO_FATAL_FAILURE(Place(1, luamob::kMap, luamob::kLurkerX, luamob::kLurkerY - 800));
    Start();
    Player far = Enter(Character(1).id);
    ASSERT_NE(far.handle, 0xFFFF);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    uint16_t lurker = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (lurker = MonsterShown(f, luamob::kLurker)) != 0xFFFF; }, 20000))
        << a.Printed();
    // Within its sight and aggressive by its row, it never swings at him.
    EXPECT_FALSE(a.Until([&](const Frame& f) {
                      return f.command == Command(9, 71) && f.body.size() >= 2 && U16(f.body, 0) == lurker;
                  }, 5000).has_value());

    const uint32_t near = Character(0).charNo, away = Character(1).charNo;
    ASSERT_NO_FATAL_FAILURE(Say(a, "hello lurker"));
    EXPECT_TRUE(RecordCame(near, luamob::kChatCode)) << LogsOfZone();
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 36)));
    EXPECT_TRUE(RecordCame(near, luamob::kJumpCode)) << LogsOfZone();
    // Out of range nothing is pulled.
    ASSERT_NO_FATAL_FAILURE(Say(far, "hello"));
    ASSERT_TRUE(far.client->SendScrambled(Command(8, 36)));
    far.Until([](const Frame&) { return false; }, 2000);
    EXPECT_EQ(RecordsOf(away), 0u);
    EXPECT_EQ(RecordsOf(near), 2u) << "one record a pull";

    // A click runs the failing function: its line names the check text.
    std::string handle(2, '\0');
    std::memcpy(handle.data(), &lurker, 2);
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), handle));
    const std::string line = std::string("LuaScriptScenario::lss_FuncExec : function call error[") +
                             luamob::kFailingFunction + ":" + luamob::kCheckText + "]";
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return LogsOfZone().find(line) != std::string::npos; }))
        << LogsOfZone();
}

TEST_F(LuaProcess, ASyntaxErrorInAnAIScriptStopsTheZoneAtStart) {
    const auto script = world_.root / "9Data" / "Orvel" / "LuaScript" / "AIScript" / (std::string(luamob::kName) + ".lua");
    ASSERT_TRUE(std::filesystem::exists(script));
    std::ofstream(script) << "function Lurker(handle, map\n";
    local_ = std::make_unique<peers::LocalWorld>(store_);
    ASSERT_TRUE(local_->Start("127.0.0.1", {}));
    ASSERT_TRUE(zone_test::InstallServerUnit(world_));
    clientPort_ = FreePort("127.0.0.1");
    PointZoneAt(world_, clientPort_, local_->BoundPorts());
    pid_ = zone_test::SpawnProcess({world_.exe.string()});
    ASSERT_GT(pid_, 0);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Ended(); }, zone_test::kServerStartMs)) << LogsOfZone();
    EXPECT_NE(LogsOfZone().find("AIScriptMobContainer::aismc_Load : AIScript load error[../9Data/Orvel/LuaScript/"
                                "AIScript/Lurker.lua]"),
              std::string::npos)
        << LogsOfZone();
}

} // namespace
