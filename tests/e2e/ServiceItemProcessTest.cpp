// The service items over the real zoneserver: a rename ticket is spent
// only by the database's 8368 (a refusal keeps it); an unbind scroll frees
// BoundBlade with the scroll spent, the bound word cleared and a game-log
// record of type 2000, while one cell named twice is refused before
// anything is asked and a link cut after the request loses nothing; the
// storage charm opens the account storage once (four pages asked) until
// it is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ChargedPlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/ServiceItemRows.h"

namespace service_item_process_test {

namespace {

using namespace zone_e2e;
namespace si = worldgen::serviceitems;

constexpr uint16_t kTicketSlot = 24, kScrollSlot = 25, kBladeSlot = 26;
constexpr uint64_t kTicketNo = 0x7E000301, kScrollNo = 0x7E000302, kBladeNo = 0x7E000303;

// A weapon's 64 bytes (its bound word at 3) and its option count.
constexpr size_t kBoundAt = 3;
std::vector<uint8_t> BoundBlade() {
    std::vector<uint8_t> form(65, 0);
    form[kBoundAt] = 1;
    return form;
}

class ServiceItemProcess : public ZoneProcess {
protected:
    void StartWithServiceItems() {
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kTicketSlot, kTicketNo, si::kRenameTicket, {2}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kScrollSlot, kScrollNo, si::kUnbindScroll, {1}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kBladeSlot, kBladeNo, si::kBoundBlade, BoundBlade()}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    std::optional<peers::StoredItem> Stored(uint16_t slot) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return i;
        return std::nullopt;
    }
    // In play once its own chat comes back.
    static bool InPlay(Player& p) {
        const std::string text = "ready";
        if (!p.client->SendScrambled(Command(8, 1), std::string(1, char(text.size())) + text)) return false;
        return p.Until([&](const Frame& f) {
                    return f.command == Command(8, 2) && f.body.size() >= 2 && U16(f.body, 0) == p.handle;
                }, 20000).has_value();
    }
    static std::optional<Frame> Next(Player& p, uint16_t command) {
        return p.Until([command](const Frame& f) { return f.command == command; }, 15000);
    }
    static std::optional<uint16_t> Rename(Player& p) {
        if (!p.client->SendScrambled(Command(45, 16), std::string{char(kTicketSlot)})) return std::nullopt;
        std::optional<Frame> f = Next(p, Command(45, 19));
        if (!f || f->body.size() != 4) return std::nullopt;
        return U16(f->body, 0);
    }
    static std::optional<uint16_t> Unbind(Player& p, uint16_t cancel, uint16_t target) {
        if (!p.client->SendScrambled(Command(12, 72), std::string{char(cancel), char(target)})) return std::nullopt;
        std::optional<Frame> f = Next(p, Command(12, 73));
        if (!f || f->body.size() != 2) return std::nullopt;
        return U16(f->body, 0);
    }
};

TEST_F(ServiceItemProcess, TheRenameTicketIsSpentOnlyByTheDatabasesSuccess) {
    StartWithServiceItems();
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    local_->ItemPlay().RefuseWith(8371);
    EXPECT_EQ(Rename(p), std::optional<uint16_t>(8371)) << p.Printed();
    local_->ItemPlay().RefuseWith(0);
    EXPECT_EQ(peers::StoredLot(*Stored(kTicketSlot)), 2u);

    EXPECT_EQ(Rename(p), std::optional<uint16_t>(8368)) << p.Printed();
    EXPECT_EQ(peers::StoredLot(*Stored(kTicketSlot)), 1u);
    const auto asked = local_->GameDB().FramesOf(Command(45, 17));
    ASSERT_EQ(asked.size(), 2u);
    // 40 bytes and the lowered lot's one byte at offset 38.
    EXPECT_EQ(asked[1].frame.body.size() + 2, 41u);
    EXPECT_EQ(U16(asked[1].frame.body, 33), 38);
    EXPECT_EQ(uint8_t(asked[1].frame.body[37]), 0);

    // The last unit: used up, no attribute bytes.
    EXPECT_EQ(Rename(p), std::optional<uint16_t>(8368)) << p.Printed();
    EXPECT_FALSE(Stored(kTicketSlot).has_value());
    const Frame last = local_->GameDB().FramesOf(Command(45, 17)).at(2).frame;
    EXPECT_EQ(last.body.size() + 2, 40u);
    EXPECT_EQ(U16(last.body, 33), 0);
    EXPECT_EQ(uint8_t(last.body[37]), 1);
}

TEST_F(ServiceItemProcess, TheUnbindScrollFreesTheBladeAndIsLogged) {
    StartWithServiceItems();
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    // One cell as both: refused before anything is locked or asked.
    EXPECT_EQ(Unbind(p, kScrollSlot, kScrollSlot), std::optional<uint16_t>(10377)) << p.Printed();
    // The scroll is not a target of its own kind.
    EXPECT_EQ(Unbind(p, kBladeSlot, kScrollSlot), std::optional<uint16_t>(10380)) << p.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 166)), 0u);

    EXPECT_EQ(Unbind(p, kScrollSlot, kBladeSlot), std::optional<uint16_t>(10368)) << p.Printed();
    EXPECT_FALSE(Stored(kScrollSlot).has_value());
    EXPECT_EQ(Stored(kBladeSlot)->attributes, std::vector<uint8_t>(65, 0));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return !local_->GameLog().FramesOf(Command(1, 1016)).empty(); }));
    const Frame logged = local_->GameLog().FramesOf(Command(1, 1016)).front().frame;
    ASSERT_EQ(logged.body.size() + 2, 62u);
    EXPECT_EQ(U32(logged.body, 0), 2000u);  // the unbind record's type
    EXPECT_EQ(U32(logged.body, 4), Character(0).charNo);
    EXPECT_EQ(U32(logged.body, 32), si::kBoundBlade);
    EXPECT_EQ(U32(logged.body, 44), si::kUnbindScroll);
    EXPECT_EQ(U32(logged.body, 48), 1u);
    // Unbound now: refused before the (spent) scroll is looked at.
    EXPECT_EQ(Unbind(p, kScrollSlot, kBladeSlot), std::optional<uint16_t>(10381)) << p.Printed();
}

TEST_F(ServiceItemProcess, ALinkCutAfterTheUnbindRequestLosesNothing) {
    StartWithServiceItems();
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    local_->ItemPlay().CloseOn(Command(13, 166), false);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 72), std::string{char(kScrollSlot), char(kBladeSlot)}));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 166)) == 1; }));
    p.Until([](const Frame&) { return false; }, 5000);
    EXPECT_NE(LogsOfZone().find("requests in doubt"), std::string::npos);
    EXPECT_EQ(peers::StoredLot(*Stored(kScrollSlot)), 1u);
    EXPECT_EQ(Stored(kBladeSlot)->attributes, BoundBlade());
}

// A 36/1 the world manager keeps: the character logs in with the charm.
peers::Frame CharmStarted(uint32_t charNo) {
    std::string body(32, '\0');
    const uint32_t slot = 0, start = 0x00010101, never = 0x76BBECFF;
    const uint16_t effect = si::kStorageCharmEffect;
    std::memcpy(&body[0], &charNo, 4);
    std::memcpy(&body[14], &slot, 4);
    std::memcpy(&body[18], &effect, 2);
    std::memcpy(&body[20], &start, 4);
    std::memcpy(&body[24], &never, 4);
    return peers::Frame{Command(36, 1), body};
}

TEST_F(ServiceItemProcess, TheStorageCharmOpensTheAccountStorageOnceUntilClosed) {
    StartWithServiceItems();
    if (IsSkipped() || HasFatalFailure()) return;
    {
        Player p = Enter(Character(0).id);
        ASSERT_NE(p.handle, 0xFFFF);
        ASSERT_TRUE(InPlay(p)) << p.Printed();
        ASSERT_TRUE(p.client->SendScrambled(Command(12, 76)));
        ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LogsOfZone().find("No ChargedBuff") != std::string::npos; }));
        EXPECT_EQ(DatabaseGot(Command(13, 68)), 0u);
    }
    peers::TheChargedPlay().Keep(CharmStarted(Character(1).charNo));
    Player p = Enter(Character(1).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(InPlay(p)) << p.Printed();
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 76)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 68)) == 4; }));
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 76)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LogsOfZone().find("Already Open") != std::string::npos; }));
    EXPECT_EQ(DatabaseGot(Command(13, 68)), 4u);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 77)));
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 76)));
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 68)) == 8; }));
    peers::TheChargedPlay().Clear();
}

} // namespace

}  // namespace service_item_process_test
