// The abnormal-state statements of a scenario: "abstateset all" reaches
// the living players of the film's map only, "abstatereset" one object,
// "HasAbstate" answers by the held strength.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "QuillFilmFixture.h"
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"

namespace {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using quill_film::QuillFilm;

constexpr uint16_t kQasState = 41;

// Keeps what the statements ask for by object handle: resets are noted in order, and a lookup is
// answered from the strengths a test puts in held.
class QasRecordingStates : public abstate::ObjectOps {
public:
    void asl_AbstateReset(OrvelObject& self, uint16_t index) override { resets[self.so_OwnHandle()].push_back(index); }
    bool asl_Find(const OrvelObject& self, uint16_t index, abstate::AbstateFound* out) override {
        auto it = held.find(self.so_OwnHandle());
        // A state other than kQasState counts as not held, and out is left untouched whenever the
        // answer is false.
        if (it == held.end() || index != kQasState) return false;
        out->index = index;
        out->strength = it->second;
        return true;
    }
    std::map<uint16_t, std::vector<uint16_t>> resets;
    std::map<uint16_t, uint8_t> held;
};

class QuillAbstateStatements : public QuillFilm {
protected:
    void SetUp() override {
        QuillFilm::SetUp();
        AbnormalStateDictionary::AbStateNameTrie().bt_Insert("StaQasTest", kQasState);
    }
    QasRecordingStates states_;
    // Holds a pointer to states_, so it must stay declared after it: members are built in order
    // and destroyed in reverse.
    behaviour_test::Installed<abstate::ObjectOps> installed_{&states_, {ObjectKind::Player, ObjectKind::Mob}};
};

TEST_F(QuillAbstateStatements, AllReachesTheLivingPlayersOnly) {
    OrvelPlayer* a = Player("A");
    OrvelPlayer* b = Player("B", 1, 520);
    ASSERT_TRUE(a && b);
    // Mode 3 takes b out of the living, though b stands on the same map only 20 away from a.
    b->so_SetMode(3);
    // The dictionary has no entry for the index: the state ends instead.
    Run(" abstateset all \"StaQasTest\" 3 5000 .\n abstateset all \"NoSuchState\" 3 5000 .");
    // A single entry also shows that the unknown state name reset nothing.
    EXPECT_EQ(states_.resets[a->so_OwnHandle()], (std::vector<uint16_t>{kQasState}));
    EXPECT_TRUE(states_.resets[b->so_OwnHandle()].empty());
}

TEST_F(QuillAbstateStatements, ResetOneObjectAndTestTheStrength) {
    OrvelPlayer* a = Player("A");
    ASSERT_NE(a, nullptr);
    states_.held[a->so_OwnHandle()] = 3;
    const std::string h = H(a);
    EXPECT_EQ(Run(" HasAbstate r " + h + " \"StaQasTest\" 3 ."), "1");
    // Strength 3 is held and 2 is asked: the answer 0 shows that a stronger state does not satisfy
    // a weaker one.
    EXPECT_EQ(Run(" HasAbstate r " + h + " \"StaQasTest\" 2 ."), "0");
    // A handle with no object answers 0 and logs, but the film still runs to its end, which Run
    // checks.
    EXPECT_EQ(Run(" HasAbstate r 65000 \"StaQasTest\" 3 ."), "0");
    EXPECT_NE(Log().find("QuillEventScriptNode::HasAbstate::sa_Step : No obj"), std::string::npos);
    Run(" h = " + h + " .\n abstatereset h \"StaQasTest\" .");
    EXPECT_EQ(states_.resets[a->so_OwnHandle()], (std::vector<uint16_t>{kQasState}));
}

} // namespace
