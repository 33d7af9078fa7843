// The academy reward storage over the real zoneserver: a guild member opens
// it (38/109: 13/130 and 38/112 answered), deposits and withdraws money
// through the database (12/49 and 12/47: 13/135, 13/133), and a refused
// withdrawal moves nothing at the client, the zone or the database; a held
// withdrawal changes the client's money only with its answer, and a link
// cut after the request moves nobody's money.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"

namespace academy_storage_process_test {

namespace {

using namespace zone_e2e;

constexpr uint32_t kAcademyGuildNo = 10;

std::string AcadU64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }
uint64_t AcadMoneyAt(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }

class AcademyStorageProcess : public ZoneProcess {
protected:
    // The storage opened (38/109 → 38/110) and a withdrawal of 1 through
    // once this opening's grade came; the player's money after it.
    void OpenWithGrade(Player& a) {
        ASSERT_TRUE(a.client->SendScrambled(Command(38, 109), std::string(1, '\0')));
        ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(38, 110); }, 15000)) << a.Printed();
        for (int attempt = 0; attempt < 50; ++attempt) {
            ASSERT_TRUE(a.client->SendScrambled(Command(12, 47), AcadU64(1)));
            std::optional<Frame> answer = MoneyAnswer(a, Command(12, 48));
            ASSERT_TRUE(answer.has_value()) << a.Printed();
            if (U16(answer->body, 8) == 6112) return;
            a.Until([](const Frame&) { return false; }, 100);
        }
        FAIL() << "no grade came" << a.Printed();
    }

    // The next 12/48 or 12/50: {storage money, code}.
    static std::optional<Frame> MoneyAnswer(Player& p, uint16_t command) {
        return p.Until([command](const Frame& f) { return f.command == command; }, 15000);
    }
    // The money the client was last told (4/51) since frame from.
    static std::optional<uint64_t> Told(const Player& p, size_t from) {
        std::optional<uint64_t> v;
        for (size_t i = from; i < p.got.size(); ++i)
            if (p.got[i].command == Command(4, 51) && p.got[i].body.size() >= 8) v = AcadMoneyAt(p.got[i].body, 0);
        return v;
    }
};

TEST_F(AcademyStorageProcess, MoneyGoesInAndOutThroughTheDatabaseAndARefusalMovesNothing) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.guildNo = kAcademyGuildNo, c.money = 1000;
    }));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(a.client->SendScrambled(Command(38, 109), std::string(1, '\0')));
    auto contents = a.Until([](const Frame& f) { return f.command == Command(38, 110); }, 15000);
    ASSERT_TRUE(contents.has_value()) << a.Printed();
    EXPECT_EQ(U16(contents->body, 0), 6104);
    EXPECT_EQ(AcadMoneyAt(contents->body, 2), 5000u);

    // 300 in: the storage holds 5,300 and the player 700.
    size_t from = a.got.size();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 49), AcadU64(300)));
    auto deposited = MoneyAnswer(a, Command(12, 50));
    ASSERT_TRUE(deposited.has_value()) << a.Printed();
    EXPECT_EQ(U16(deposited->body, 8), 6560);
    EXPECT_EQ(AcadMoneyAt(deposited->body, 0), 5300u);
    EXPECT_EQ(Told(a, from), std::optional<uint64_t>(700));
    EXPECT_EQ(local_->Guilds().AcademyMoneyOf(kAcademyGuildNo), 5300u);

    // 800 out once this opening's grade came (6117 until then).
    std::optional<Frame> withdrawn;
    for (int attempt = 0; attempt < 50; ++attempt) {
        from = a.got.size();
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 47), AcadU64(800)));
        withdrawn = MoneyAnswer(a, Command(12, 48));
        ASSERT_TRUE(withdrawn.has_value()) << a.Printed();
        if (U16(withdrawn->body, 8) != 6117) break;
        a.Until([](const Frame&) { return false; }, 100);
    }
    EXPECT_EQ(U16(withdrawn->body, 8), 6112) << a.Printed();
    EXPECT_EQ(AcadMoneyAt(withdrawn->body, 0), 4500u);
    EXPECT_EQ(Told(a, from), std::optional<uint64_t>(1500));
    EXPECT_EQ(local_->Guilds().AcademyMoneyOf(kAcademyGuildNo), 4500u);

    // The database refuses the next: 6120, and nobody's money moved.
    local_->Guilds().SetAcademyMoneyCode(6199);
    from = a.got.size();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 47), AcadU64(100)));
    auto refused = MoneyAnswer(a, Command(12, 48));
    ASSERT_TRUE(refused.has_value()) << a.Printed();
    EXPECT_EQ(U16(refused->body, 8), 6120);
    EXPECT_EQ(Told(a, from), std::nullopt);
    EXPECT_EQ(local_->Guilds().AcademyMoneyOf(kAcademyGuildNo), 4500u);
    // The storage still shows 4,500 to the next opening.
    local_->Guilds().SetAcademyMoneyCode(0);
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 49), AcadU64(1)));
    auto after = MoneyAnswer(a, Command(12, 50));
    ASSERT_TRUE(after.has_value()) << a.Printed();
    EXPECT_EQ(AcadMoneyAt(after->body, 0), 4501u);
}

TEST_F(AcademyStorageProcess, AHeldWithdrawalPaysOnlyWithItsAnswerAndACutOneMovesNothing) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.guildNo = kAcademyGuildNo, c.money = 1000;
    }));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_NO_FATAL_FAILURE(OpenWithGrade(a));
    ASSERT_EQ(local_->Guilds().AcademyMoneyOf(kAcademyGuildNo), 4999u);

    // Held: the database took it, the client hears nothing and a deposit
    // meanwhile finds the list busy; the answer pays.
    local_->ItemPlay().HoldAnswers(-1);
    size_t from = a.got.size();
    const size_t asked = DatabaseGot(Command(13, 133));
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 47), AcadU64(400)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 133)) == asked + 1; }));
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 49), AcadU64(5)));
    std::optional<Frame> busy = MoneyAnswer(a, Command(12, 50));
    ASSERT_TRUE(busy.has_value()) << a.Printed();
    EXPECT_EQ(U16(busy->body, 8), 6561);
    EXPECT_FALSE(a.Until([](const Frame& f) { return f.command == Command(12, 48); }, 1000).has_value());
    EXPECT_EQ(Told(a, from), std::nullopt);
    local_->ItemPlay().Release();
    std::optional<Frame> paid = MoneyAnswer(a, Command(12, 48));
    ASSERT_TRUE(paid.has_value()) << a.Printed();
    EXPECT_EQ(U16(paid->body, 8), 6112);
    EXPECT_EQ(AcadMoneyAt(paid->body, 0), 4599u);
    EXPECT_EQ(Told(a, from), std::optional<uint64_t>(1401));
    EXPECT_EQ(local_->Guilds().AcademyMoneyOf(kAcademyGuildNo), 4599u);

    // Cut after the request: the player is cut and nobody's money moved;
    // the storage shows the same money to his next opening.
    local_->ItemPlay().CloseOn(Command(13, 133), false);
    from = a.got.size();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 47), AcadU64(300)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LogsOfZone().find("requests in doubt") != std::string::npos; },
                                           30000));
    ASSERT_TRUE(a.client->Peer().WaitClosed(20000)) << a.Printed();
    EXPECT_EQ(Told(a, from), std::nullopt);
    EXPECT_EQ(local_->Guilds().AcademyMoneyOf(kAcademyGuildNo), 4599u);
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    ASSERT_TRUE(again.client->SendScrambled(Command(38, 109), std::string(1, '\0')));
    auto shown = again.Until([](const Frame& f) { return f.command == Command(38, 110); }, 15000);
    ASSERT_TRUE(shown.has_value()) << again.Printed();
    EXPECT_EQ(AcadMoneyAt(shown->body, 2), 4599u);
}

} // namespace

}  // namespace academy_storage_process_test
