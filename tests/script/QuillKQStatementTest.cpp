// The statements that settle a kingdom quest on its map: the result clears
// the map's monsters, the reward tells players short of the kills so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "QuillFilmFixture.h"
#include "script/KQContribute.h"
#include "script/KingdomQuest.h"
#include "script/ScriptService.h"
#include "social/SocialService.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"

namespace {

using quill_film::QuillFilm;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

// Plays the quest reward, quest result and party scenario statements, and checks what players and
// monsters receive. Small classes installed in the behaviour tables record the calls: error codes
// per player here, scenario events and party lookups further down. QuestHere binds a quest to the
// film's map and must come before the Run that settles it. TearDown removes the binding and the
// quests, since both are global state.
class KqErrorPlayers : public quill_film::ClassedPlayers {
public:
    void so_SendErrorCode(OrvelObjectClass::OrvelObject& self, uint16_t command, uint16_t code) override {
        // Keyed by handle, so a player who was told nothing reads back as an empty list.
        errors[self.so_OwnHandle()].push_back({command, code});
    }
    std::map<uint16_t, std::vector<std::pair<uint16_t, uint16_t>>> errors;
};

class QuillKQStatementTest : public QuillFilm {
protected:
    void TearDown() override {
        // The map is tested for null first; -1 for both numbers takes the quest off it.
        if (map_) KingdomQuest::kq_BindMap(*map_, -1, -1);
        KingdomQuest::kq_ResetAll();
        QuillFilm::TearDown();
    }
    // A quest on the film's map needing that many kills.
    void QuestHere(int32_t handle, uint16_t kills) {
        // Drops the quests of an earlier call, so the one made here is the only one.
        KingdomQuest::kq_ResetAll();
        KingdomQuest::KQElement* e = KingdomQuest::g_KingdomQuestContainer.kqc_Alloc();
        ASSERT_NE(e, nullptr);
        // The record is plain bytes with fields at fixed offsets, so the copied sizes, 4 and 2,
        // must match the types of handle and kills.
        std::memcpy(e->record + KingdomQuest::Record::kHandle, &handle, 4);
        std::memcpy(e->record + KingdomQuest::Record::kRequiredKills, &kills, 2);
        KingdomQuest::kq_BindMap(*map_, handle, 3);
        // Kills are counted per quest under this same handle, which kqcl_SendMobKill is given
        // later.
        KQContribute::g_KQContributeList.kqcl_NewKQ(handle);
    }
};

TEST_F(QuillKQStatementTest, RewardTellsPlayersShortOfTheKills) {
    KqErrorPlayers recorder;
    behaviour_test::Installed<player::ObjectOps> installed{&recorder, {ObjectKind::Player}};
    OrvelPlayer* a = Player("A");
    OrvelPlayer* b = Player("B", 1, 520);
    ASSERT_TRUE(a && b);
    QuestHere(44, 1);
    // Gives A the single kill the quest asks for; B stays at none.
    KQContribute::g_KQContributeList.kqcl_SendMobKill(44, *a, 9, 1);
    Run(" reward kingdomquest .\n reward other .");
    EXPECT_TRUE(recorder.errors[a->so_OwnHandle()].empty());
    // Exactly one code although two rewards ran, so "reward other" sends nothing here.
    ASSERT_EQ(recorder.errors[b->so_OwnHandle()].size(), 1u);
    // The command packs 22 above the low ten bits and 35 into them: 22 * 1024 + 35 = 22563.
    EXPECT_EQ(recorder.errors[b->so_OwnHandle()][0], (std::pair<uint16_t, uint16_t>{uint16_t(22 << 10 | 35), 4356}));
}

// QuestHere is not called, so the film's map has no quest bound to it.
TEST_F(QuillKQStatementTest, RewardWithoutQuestLogsAndGoesOn) {
    Run(" reward kingdomquest .\n r = 1 .");
    EXPECT_NE(Log().find("QuillEventScriptNode::OrvelEventReward::sa_Step : No KQ info"), std::string::npos);
}

TEST_F(QuillKQStatementTest, ResultClearsMonstersAndKeepsPlayers) {
    OrvelPlayer* a = Player("A");
    OrvelObject* mob = Placed(ObjectKind::Mob, 600, 600);
    ASSERT_TRUE(a && mob);
    QuestHere(45, 0);
    Run(" questresult suc .");
    // The monster is marked for removal and not yet freed, so its pointer can still be read here.
    EXPECT_TRUE(CastToMobileObject(mob)->smo_IsRemoveMarked());
    EXPECT_FALSE(CastToMobileObject(a)->smo_IsRemoveMarked());
}

} // namespace

namespace {

// A party whose record claims nine members; members are found by slot.
class KqParty : public SocialService {
public:
    party::PartyRecord& pm_GetParty(uint16_t) override {
        // Set on each request, so the record claims more members than the list holds and the
        // statement's own limit has to stop the search.
        record.memberCount = 9;
        return record;
    }
    OrvelObjectClass::OrvelObject* pm_FindMember(uint16_t, int n) override {
        // Remembers the highest slot asked for; -1 means that no lookup was made.
        asked = std::max(asked, n);
        return n < int(members.size()) ? members[size_t(n)] : nullptr;
    }
    party::PartyRecord record;
    std::vector<OrvelObjectClass::OrvelObject*> members;
    int asked = -1;
};

class KqPartyPlayers : public quill_film::ClassedPlayers {
public:
    uint16_t so_GetPartyNo(const OrvelObjectClass::OrvelObject&) override { return 12; }
};

class KqQuestZones : public script::ObjectOps {
public:
    // Every player passes this test, which leaves distance and slot as the deciding factors.
    bool CQuestZone_Has(const OrvelObjectClass::OrvelObject&) override { return true; }
    void CQuestZone_QuestPlayer_ScenarioDone_Server(OrvelObjectClass::OrvelObject& self, int event) override {
        done.push_back({self.so_OwnHandle(), event});
    }
    std::vector<std::pair<uint16_t, int>> done;
};

// The leader stands at 500, so 1500 is exactly 1000 away and still counts, while 1501 is one too
// far. The highest slot asked for is 4, that is five lookups, though the record claims nine
// members.
TEST_F(QuillKQStatementTest, PartyCodeReachesMembersWithinAThousandUnitsAndAtMostFive) {
    KqPartyPlayers partyPlayers;
    behaviour_test::Installed<player::ObjectOps> players{&partyPlayers, {ObjectKind::Player}};
    KqQuestZones zones;
    behaviour_test::Installed<script::ObjectOps> quests{&zones, {ObjectKind::Player}};
    KqParty party;
    SocialService::Install(&party);
    OrvelPlayer* leader = Player("Lead", 1, 500);
    OrvelPlayer* near = Player("Near", 1, 1500);
    OrvelPlayer* far = Player("Far", 1, 1501);
    ASSERT_TRUE(leader && near && far);
    party.members = {leader, near, far};
    Run(" h = " + H(leader) + " .\n ScinarioCodeParty h 31 .");
    // The service holds a pointer to the local party, so it is taken out before that object goes
    // away.
    SocialService::Install(nullptr);
    EXPECT_EQ(zones.done, (std::vector<std::pair<uint16_t, int>>{{leader->so_OwnHandle(), 31}, {near->so_OwnHandle(), 31}}));
    EXPECT_EQ(party.asked, 4);
}

} // namespace
