// The generated world's own guilds, as a plain run plays them: Gilda and
// Garrick of guild 301 log in unedited and open one storage with the sample
// money and tokens; Hesper of guild 302 opens his guild's own, and Ione of
// 301's academy opens the academy storage of 301.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"

namespace sample_guild_process_test {

namespace {

using namespace zone_e2e;

uint64_t SampleGuildMoneyAt(const std::string& s, size_t at) { return U32(s, at) | uint64_t(U32(s, at + 4)) << 32; }

class SampleGuildProcess : public ZoneProcess {
protected:
    bool Stored(const std::string& id) const {
        for (int i = 0; i < int(store_.Characters().size()); ++i)
            if (Character(i).id == id) return true;
        return false;
    }
};

TEST_F(SampleGuildProcess, TheStoredGuildMembersOpenTheirGuildsStoragesAsTheyStand) {
    for (const char* id : {"Gilda", "Garrick", "Hesper", "Ione"}) ASSERT_TRUE(Stored(id)) << id;
    Start();
    Player gilda = Enter("Gilda"), garrick = Enter("Garrick"), hesper = Enter("Hesper"), ione = Enter("Ione");
    for (Player* p : {&gilda, &garrick, &hesper, &ione}) ASSERT_NE(p->handle, 0xFFFF);
    for (Player* p : {&gilda, &garrick, &hesper}) {
        ASSERT_TRUE(p->client->SendScrambled(Command(29, 145)));
        auto got = p->Until([](const Frame& f) { return f.command == Command(29, 146); }, 15000);
        ASSERT_TRUE(got.has_value()) << p->Printed();
        ASSERT_EQ(got->body.size() + 2, 21u);
        EXPECT_EQ(U16(got->body, 0), 4672);
        EXPECT_EQ(SampleGuildMoneyAt(got->body, 2), 5000u);
        EXPECT_EQ(SampleGuildMoneyAt(got->body, 10), 300u);
    }
    ASSERT_TRUE(ione.client->SendScrambled(Command(38, 109), std::string(1, '\0')));
    auto academy = ione.Until([](const Frame& f) { return f.command == Command(38, 110); }, 15000);
    ASSERT_TRUE(academy.has_value()) << ione.Printed();
    EXPECT_EQ(U16(academy->body, 0), 6104);
    EXPECT_EQ(SampleGuildMoneyAt(academy->body, 2), 5000u);
}

} // namespace

}  // namespace sample_guild_process_test
