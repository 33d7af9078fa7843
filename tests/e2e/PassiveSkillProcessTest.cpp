// Skill empowerment over the real zoneserver: the allocation (18/17) goes to
// the game database (18/18) and only its answer (18/19) reaches the client
// (18/20); a refused allocation cuts the player.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"

namespace passive_skill_process_test {

namespace {

using namespace zone_e2e;

class PassiveSkillProcess : public ZoneProcess {
protected:
    // The database answers 18/18 with 18/19 {handle, character, lock
    // index, skill, result, items-used flag} and changes no items.
    void TeachAllocation() {
        peers::ItemDBPlay::Rule rule;
        rule.changes = false;
        rule.character = [](const peers::Frame& r, uint32_t* charNo) {
            if (r.body.size() < 40) return false;
            *charNo = U32(r.body, 2);
            return true;
        };
        rule.apply = [](const peers::Frame&, peers::CharacterItems&, uint16_t*) { return true; };
        auto answer = [](const peers::Frame& r, uint16_t code) {
            peers::Frame f;
            f.command = Command(18, 19);
            f.body = r.body.substr(0, 6);                      // handle, character
            f.body += r.body.substr(6, 2) + r.body.substr(8, 2);  // lock index, skill
            f.body += std::string(reinterpret_cast<const char*>(&code), 2);
            f.body += r.body.substr(10, 1);                    // items used
            return f;
        };
        rule.success = [answer](const peers::Frame& r, const peers::CharacterItems&) { return answer(r, 2177); };
        rule.failure = answer;
        local_->ItemPlay().Teach(Command(18, 18), rule);
    }
    static std::string Alloc(uint16_t skill, uint16_t add, uint16_t remove) {
        std::string body(6, '\0');
        memcpy(body.data(), &skill, 2), memcpy(body.data() + 2, &add, 2), memcpy(body.data() + 4, &remove, 2);
        return body;
    }
};

TEST_F(PassiveSkillProcess, AnAllocationIsDecidedByTheDatabaseAndARefusalCutsThePlayer) {
    Start();
    TeachAllocation();
    ASSERT_FALSE(Character(0).skills.empty());
    const uint16_t skill = Character(0).skills.front().id;
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));

    // Nothing moved: no reset items, straight to the database.
    ASSERT_TRUE(a.client->SendScrambled(Command(18, 17), Alloc(skill, 0, 0)));
    std::optional<Frame> done = a.Until([](const Frame& f) { return f.command == Command(18, 20); });
    ASSERT_TRUE(done.has_value()) << a.Printed();
    EXPECT_EQ(U16(done->body, 0), skill);
    EXPECT_EQ(U16(done->body, 2), 2177);
    const auto asked = local_->GameDB().FramesOf(Command(18, 18));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].frame.body.size() + 2, 42u);
    EXPECT_EQ(U16(asked[0].frame.body, 0), a.handle);
    EXPECT_EQ(U32(asked[0].frame.body, 2), Character(0).charNo);
    EXPECT_EQ(uint8_t(asked[0].frame.body[10]), 0);

    // A short request changes nothing and is not answered.
    ASSERT_TRUE(a.client->SendScrambled(Command(18, 17), Alloc(skill, 0, 0).substr(0, 4)));

    local_->ItemPlay().RefuseWith(2180);
    ASSERT_TRUE(a.client->SendScrambled(Command(18, 17), Alloc(skill, 0, 0)));
    std::optional<Frame> refused = a.Until([](const Frame& f) { return f.command == Command(18, 20); });
    local_->ItemPlay().RefuseWith(0);
    ASSERT_TRUE(refused.has_value()) << a.Printed();
    EXPECT_EQ(U16(refused->body, 2), 2180);
    EXPECT_TRUE(a.client->Peer().WaitClosed(10000));
    EXPECT_EQ(local_->GameDB().FramesOf(Command(18, 18)).size(), 2u);
}

} // namespace

}  // namespace passive_skill_process_test
