// "&serversocketcut" over the real zoneserver: an operator's item request is
// in flight when the database links are cut; the zone cuts him, the database
// applied the request once, the links come back and his next login shows the
// store as it is. The operator who cuts has no requests in flight and plays
// on.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/BattleMaps.h"

namespace operator_command_link_cut_process_test {

namespace {

using namespace zone_e2e;

// A cut link comes back only after the link set's reconnect delay (20 s of
// the zone's clock, then 1.2 s more per failed attempt): on the fast clock the
// wait for the links below covers many such rounds on a loaded machine.
class OperatorLinkCutProcess : public FastClockProcess {
protected:
    static void Type(Player& p, const std::string& text) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text));
    }
    static std::optional<std::string> Told(Player& p, const std::string& start, int ms = 30000) {
        std::optional<Frame> f = p.Until([&](const Frame& fr) {
            return fr.command == Command(8, 17) && fr.body.size() > 1 && fr.body.compare(1, start.size(), start) == 0;
        }, ms);
        if (!f) return std::nullopt;
        return f->body.substr(1, uint8_t(f->body[0]));
    }
    size_t Inventory(uint32_t charNo) {
        const std::optional<peers::CharacterItems> items = local_->Items().Get(charNo);
        return items ? items->Box(9).size() : size_t(0);
    }
};

TEST_F(OperatorLinkCutProcess, TheRequestInFlightOnACutLinkCutsItsPlayerAndIsAppliedOnce) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        c.adminLevel = i < 2 ? 100 : 0;
        c.map = worldgen::battlemaps::kArena;
        c.x = uint32_t(1500 + 40 * int32_t(i)), c.y = 1500;
    }));
    StartWithItems();
    ASSERT_FALSE(HasFatalFailure());
    Player op, other;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(op, 0, other, 1));
    const uint32_t charNo = Character(0).charNo;
    const size_t before = Inventory(charNo);

    // A number past the four links cuts nothing: the operator is still served.
    ASSERT_NO_FATAL_FAILURE(Type(op, "&serversocketcut 4"));
    ASSERT_NO_FATAL_FAILURE(Type(op, "&adminlevel"));
    ASSERT_TRUE(Told(op, "Admin level is")) << op.Printed();

    // The database applies the new item and holds its answer; the other
    // operator then cuts every link of the zone. Not the one who waits: he is
    // cut the round after the link with his request closes, and his cuts
    // still unread then (a loaded machine spreads them over rounds) go with
    // him, leaving links that never come back.
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_NO_FATAL_FAILURE(Type(op, "&makeitem DropHerb"));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Inventory(charNo) == before + 1; }, 30000));
    const size_t asked = DatabaseGot(Command(13, 1));
    for (int link = 0; link < 4; ++link)
        ASSERT_NO_FATAL_FAILURE(Type(other, "&serversocketcut " + std::to_string(link)));

    // His request is in doubt: he is cut. The other operator has none and is
    // still served.
    EXPECT_TRUE(op.client->Peer().WaitClosed(60000)) << op.Printed();
    EXPECT_NE(LogsOfZone().find("database link cut with requests in doubt"), std::string::npos);
    ASSERT_NO_FATAL_FAILURE(Type(other, "&adminlevel"));
    EXPECT_TRUE(Told(other, "Admin level is")) << other.Printed();

    // The links come back; his next login shows the one item the store holds.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        return local_->GameDB().Connections() >= 8 && local_->GameDB().Confirmed().size() == 4 &&
               local_->WorldManager().Connections() >= 8 && local_->WorldManager().Confirmed().size() == 4;
    }, 60000));
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    // The held answer finds its link gone: nothing comes of it.
    local_->ItemPlay().Release();
    ASSERT_NO_FATAL_FAILURE(Type(again, "&adminlevel"));
    ASSERT_TRUE(Told(again, "Admin level is")) << again.Printed();
    EXPECT_EQ(Inventory(charNo), before + 1);
    EXPECT_EQ(DatabaseGot(Command(13, 1)), asked);
    std::optional<Frame> inventory;
    for (const Frame& f : again.got)
        if (f.command == Command(4, 71) && f.body.size() >= 2 && uint8_t(f.body[1]) == 9) inventory = f;
    ASSERT_TRUE(inventory) << again.Printed();
    EXPECT_EQ(uint8_t(inventory->body[0]), before + 1);
}

} // namespace

}  // namespace operator_command_link_cut_process_test
