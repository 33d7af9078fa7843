// Job dungeons: a free copy here takes the player in at its default point
// with the film started on it; otherwise the search goes round the ring, the
// first zone with a free copy takes it and marks the search found, and back
// at its origin the player is linked there or his quest is answered. The
// mode check, the entry's refusals; a first class change is the player subsystem's.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BehaviourTestSupport.h"
#include "script/ScriptService.h"
#include "server/PacketRegistry.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "support/RingRecorder.h"
#include "world/JobDungeonRing.h"
#include "world/MapClusterManager.h"
#include "world/WorldPacketHandlers.h"
#include "world/WorldServiceImpl.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using namespace MapClusterManager;
using namespace JobDungeonRing;

namespace {

struct Film {
    std::string name;
    const void* subject;
    FieldMapBase* map;
};
std::vector<Film> g_jobDungeonFilms;

class JobDungeonFilmLog : public Movie::CinemaComplex {
public:
    int32_t cc_PlayFilm(const char* scenario, const void* argument, FieldMapBase* map) override {
        g_jobDungeonFilms.push_back({scenario, argument, map});
        running = true;
        return 0;
    }
    bool cc_IsRunning() const override { return running; }
    bool running = false;
};
class JobDungeonFilmService : public script::Service {
public:
    std::unique_ptr<Movie::CinemaComplex> ss_NewCinemaComplex() override { return std::make_unique<JobDungeonFilmLog>(); }
};

class JobOps : public TestPlayerOps {
public:
    void so_SendErrorCode(OrvelObject&, uint16_t command, uint16_t code) override { errors.push_back({command, code}); }
    uint8_t sp_GetClass(const OrvelObject&) override { return cls; }
    uint8_t sp_GetPreviousClass(const OrvelObject&) override { return previous; }
    bool sp_MapSummonCheck(OrvelObject&) override { return !refuseSummons; }
    std::vector<std::pair<uint16_t, uint16_t>> errors;
    uint8_t cls = 1, previous = 1;
    bool refuseSummons = false;
};

// The answers the player's quest gets {quest, statement, value}.
class QuestAnswers : public script::ObjectOps {
public:
    struct Answer {
        uint16_t quest;
        uint8_t statement;
        int32_t value;
        bool operator==(const Answer&) const = default;
    };
    void Recv_NC_QUEST_SCRIPT_CMD_ACK(OrvelObject&, uint16_t quest, uint8_t statement, int32_t value) override {
        got.push_back({quest, statement, value});
    }
    std::vector<Answer> got;
};

std::vector<std::string>& g_ring = zone_test::RingPackets();
using zone_test::RecordRing;

using zone_test::Field;

// "Town" and the job dungeon range "Job01"-"Job02" (default point 10/20);
// the range "Odd01"-"Odd02" has no row in the map table.
class JobDungeon : public ::testing::Test {
protected:
    JobDungeon() {
        script::Install(&films);
        z.MapTable({{"Town", 1, 700, 10, 20}, {"Job", 2, 700, 10, 20}});
        z.Block("Town", 2000, 2000);
        z.Block("Job", 2000, 2000);
        z.Block("Odd", 2000, 2000);
        FieldListWriter::Field town = map_test::OneMap("Town", 1), job = map_test::OneMap("Job", 2),
                               odd = map_test::OneMap("Odd", 3);
        job.first = "01", job.last = "02";
        odd.first = "01", odd.last = "02";
        z.Fields({town, job, odd});
        loaded = z.Load() == nullptr;
        ZoneFields_Set(z.container.get());
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    }
    ~JobDungeon() override { script::Install(nullptr); }
    void SetUp() override {
        ASSERT_TRUE(loaded) << z.tree.AssertLog();
        g_jobDungeonFilms.clear();
        g_ring.clear();
        InstallWorldService();
        g_ZoneIPContainer.zipc_Clear();  // a ring of one
        PacketRegistry::pr_Reset();
        g_ZoneListenProtocol.pft_Store(17, 31, &RecordRing);
        g_ClusterManager.cm_Reset();
        ASSERT_TRUE(g_ClusterManager.AddInstanceDungeonCluster(Name3("Job"), 0));
        for (const char* name : {"Town", "Job01", "Job02"}) g_ClusterManager.cm_RegistMap(Map(name), 0);
    }
    void TearDown() override {
        taken.FreeAll();
        g_ClusterManager.cm_Reset();
        PacketRegistry::pr_Reset();
        WorldService::Install(nullptr);
        ZoneFields_Set(nullptr);
    }

    FieldMap* Map(const char* name) const { return z.container->fc_FindFieldMap(name); }
    OrvelPlayer* Enter(FieldMap* map) { return taken.Enter(map); }
    // A player standing on each copy: a copy taken has its objects cleared,
    // players among them, so only a cleared copy's bystander is marked for removal.
    void Bystanders() {
        for (const char* name : {"Job01", "Job02"}) bystander[Map(name)] = Enter(Map(name));
    }
    bool Cleared(FieldMap* map) { return bystander.at(map)->smo_IsRemoveMarked(); }
    static Request JobRequest(const char* map) {
        Request r;
        strncpy(r.map, map, sizeof r.map - 1);
        strncpy(r.film, "JobFilm", sizeof r.film - 1);
        r.quest = 0x0506, r.statement = 3, r.value = 0x01020304;
        return r;
    }
    // Everything copies of "Job" are busy with: a film runs on each.
    void TakeEveryCopy() {
        for (const char* name : {"Job01", "Job02"}) Map(name)->fm_PlayFilm("Busy", nullptr);
    }

    JobDungeonFilmService films;
    zone_test::ScopedTempDir dir;
    map_test::FieldZone z;
    bool loaded = false;
    JobOps ops;
    Installed<player::ObjectOps> guard{&ops, {ObjectKind::Player}};
    QuestAnswers quests;
    Installed<script::ObjectOps> questGuard{&quests, {ObjectKind::Player}};
    // What goes to the world manager.
    zone_test::LinkCapture<WorldManagerSession> worldManager{WorldManagerLinks()};
    ZoneListenSession listen;
    TakenObjects taken;
    std::map<FieldMap*, OrvelPlayer*> bystander;
};

TEST_F(JobDungeon, AFreeCopyHereTakesThePlayerInWithItsFilm) {
    Bystanders();
    OrvelPlayer* p = Enter(Map("Town"));
    Request r = JobRequest("Job");
    RequestFind(*p, r);
    EXPECT_EQ(r.state, 0);
    FieldMap* copy = dynamic_cast<FieldMap*>(p->so_GetFieldMap());
    ASSERT_TRUE(copy == Map("Job01") || copy == Map("Job02"));
    EXPECT_EQ(p->so_GetLocationX(), 10);
    EXPECT_EQ(p->so_GetLocationY(), 20);
    EXPECT_EQ(copy->fm_GetReviveFlags() & 3, 0);
    // Cleared of every kind a taken copy loses (players too), before the player came.
    EXPECT_TRUE(Cleared(copy));
    EXPECT_FALSE(Cleared(copy == Map("Job01") ? Map("Job02") : Map("Job01")));
    EXPECT_FALSE(p->smo_IsRemoveMarked());
    ASSERT_EQ(g_jobDungeonFilms.size(), 1u);
    EXPECT_EQ(g_jobDungeonFilms[0].name, "JobFilm");
    EXPECT_EQ(g_jobDungeonFilms[0].subject, p);
    EXPECT_EQ(g_jobDungeonFilms[0].map, copy);
    EXPECT_TRUE(g_ring.empty());
}

TEST_F(JobDungeon, OnlyModesOneTwoAndSixMayGo) {
    OrvelPlayer* p = Enter(Map("Town"));
    for (uint8_t mode = 0; mode <= 7; ++mode) {
        p->so_SetMode(mode);
        ops.errors.clear();
        g_ring.clear();
        Request r = JobRequest("Nowhere");
        RequestFind(*p, r);
        bool allowed = mode == 1 || mode == 2 || mode == 6;
        EXPECT_EQ(r.state, allowed ? 0 : kRefused) << int(mode);
        EXPECT_EQ(g_ring.size(), allowed ? 1u : 0u) << int(mode);
        if (!allowed) {
            ASSERT_EQ(ops.errors.size(), 1u) << int(mode);
            EXPECT_EQ(ops.errors[0], std::make_pair(uint16_t(17 << 10 | 32), uint16_t(12482)));
        }
    }
}

TEST_F(JobDungeon, WithoutAFreeCopyTheSearchGoesRoundTheRing) {
    TakeEveryCopy();
    OrvelPlayer* p = Enter(Map("Town"));
    Request r = JobRequest("Job");
    RequestFind(*p, r);
    EXPECT_EQ(p->so_GetFieldMap(), Map("Town"));
    ASSERT_EQ(g_ring.size(), 1u);
    const std::string& s = g_ring[0];
    ASSERT_EQ(s.size(), size_t(kFindLength));
    EXPECT_EQ(Field<uint16_t>(s, 0), 17 << 10 | 31);
    EXPECT_EQ(uint8_t(s[2]), g_ZoneIPContainer.zipc_OwnMachine());
    EXPECT_EQ(Field<uint16_t>(s, 3), uint16_t(p->so_OwnHandle()));
    EXPECT_EQ(Field<uint32_t>(s, 5), ops.sp_GetCharNo(*p));
    EXPECT_EQ(Field<uint16_t>(s, kCode), kFindCode);
    EXPECT_EQ(std::string(s.data() + kMap), "Job");
    EXPECT_EQ(s.substr(kFoundMap, kNameWidth), std::string(kNameWidth, '\0'));
    EXPECT_EQ(std::string(s.data() + kFilm), "JobFilm");
    EXPECT_EQ(Field<uint16_t>(s, 110), 0x0506);  // the answer record: quest, statement, value
    EXPECT_EQ(uint8_t(s[112]), 3);
    EXPECT_EQ(Field<uint32_t>(s, 113), 0x01020304u);
}

TEST_F(JobDungeon, AMapThatRefusesSummonsKeepsThePlayer) {
    ops.refuseSummons = true;
    OrvelPlayer* p = Enter(Map("Town"));
    Request r = JobRequest("Job");
    RequestFind(*p, r);
    EXPECT_EQ(p->so_GetFieldMap(), Map("Town"));
    EXPECT_TRUE(g_ring.empty());
    EXPECT_TRUE(g_jobDungeonFilms.empty());
}

// A 17/31 as it arrives: origin machine, player, state, cluster, found copy.
std::vector<char> FindPacket(uint8_t origin, uint16_t handle, uint32_t charNo, uint16_t code, const char* found = "") {
    std::vector<char> packet(kFindLength, 0);
    uint16_t word = 17 << 10 | 31;
    memcpy(packet.data(), &word, 2);
    packet[2] = char(origin);
    memcpy(packet.data() + 3, &handle, 2);
    memcpy(packet.data() + 5, &charNo, 4);
    memcpy(packet.data() + kCode, &code, 2);
    memcpy(packet.data() + kMap, "Job", 3);
    memcpy(packet.data() + kFoundMap, found, strlen(found));
    memcpy(packet.data() + kFilm, "JobFilm", 7);
    const uint16_t quest = 0x0506;
    memcpy(packet.data() + kQuest, &quest, 2);
    packet[kStatement] = 3;
    return packet;
}

// Passing through: the first zone with a free copy takes it, marks the
// search found with the copy's name, and passes it on; a found search or a
// zone without a copy passes it on as it came.
TEST_F(JobDungeon, ARingZoneTakesAFreeCopyMarksItFoundAndPassesItOn) {
    // Machine 2 started it; this zone (0) has no next zone of its own, so
    // what it passes on comes straight back to the recorder.
    g_ZoneIPContainer.zipc_Store(0, "10.0.0.10", 9010);
    g_ZoneIPContainer.zipc_Store(2, "10.0.0.12", 9012);
    g_ZoneIPContainer.zipc_SetNextZone(0);
    Bystanders();
    std::vector<char> searching = FindPacket(2, 3, 33, kFindCode);
    WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(listen, searching.data(), kFindLength);
    ASSERT_EQ(g_jobDungeonFilms.size(), 1u);
    EXPECT_EQ(g_jobDungeonFilms[0].name, "JobFilm");
    FieldMap* copy = static_cast<FieldMap*>(g_jobDungeonFilms[0].map);
    ASSERT_TRUE(copy == Map("Job01") || copy == Map("Job02"));
    EXPECT_TRUE(Cleared(copy));
    ASSERT_EQ(g_ring.size(), 1u) << "passed on";
    const std::string& on = g_ring[0];
    ASSERT_EQ(on.size(), size_t(kFindLength));
    EXPECT_EQ(Field<uint16_t>(on, kCode), kFoundCode);
    EXPECT_EQ(on.substr(kFoundMap, kNameWidth), std::string(copy->fm_Name.fn_Bytes, 12) + std::string(21, '\0'));
    EXPECT_EQ(on.substr(0, kCode), std::string(searching.data(), kCode)) << "the head unchanged";
    EXPECT_EQ(on.substr(kFilm), std::string(searching.data() + kFilm, kFindLength - kFilm));

    // Found already, or no copy left: passed on unchanged, nothing taken.
    TakeEveryCopy();
    g_jobDungeonFilms.clear();
    for (uint16_t code : {kFoundCode, kFindCode}) {
        g_ring.clear();
        std::vector<char> p = FindPacket(2, 3, 33, code, code == kFoundCode ? "Job01" : "");
        WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(listen, p.data(), kFindLength);
        ASSERT_EQ(g_ring.size(), 1u) << code;
        EXPECT_EQ(g_ring[0], std::string(p.data(), p.size())) << code;
    }
    EXPECT_TRUE(g_jobDungeonFilms.empty());
}

// Back at its origin: found links the player to the copy unanswered; not
// found answers his quest with 0; a mode that may not go gets 12482 and 2.
TEST_F(JobDungeon, BackHomeTheSearchLinksThePlayerOrAnswersHisQuest) {
    OrvelPlayer* p = Enter(Map("Town"));
    const uint16_t handle = uint16_t(p->so_OwnHandle());
    const uint32_t charNo = ops.sp_GetCharNo(*p);
    const uint8_t own = uint8_t(g_ZoneIPContainer.zipc_OwnMachine());

    std::vector<char> missed = FindPacket(own, handle, charNo, kFindCode);
    WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(listen, missed.data(), kFindLength);
    EXPECT_EQ(quests.got, (std::vector<QuestAnswers::Answer>{{0x0506, 3, 0}}));
    EXPECT_TRUE(ops.errors.empty());
    EXPECT_TRUE(g_ring.empty()) << "not passed on again";

    quests.got.clear();
    p->so_SetMode(4);
    WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(listen, missed.data(), kFindLength);
    EXPECT_EQ(quests.got, (std::vector<QuestAnswers::Answer>{{0x0506, 3, 2}}));
    ASSERT_EQ(ops.errors.size(), 1u);
    EXPECT_EQ(ops.errors[0], std::make_pair(uint16_t(17 << 10 | 32), uint16_t(12482)));

    // Another character under the number: nobody is answered.
    quests.got.clear();
    p->so_SetMode(1);
    std::vector<char> stranger = FindPacket(own, handle, charNo + 1, kFindCode);
    WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(listen, stranger.data(), kFindLength);
    EXPECT_TRUE(quests.got.empty());

    // Found: the player goes to the copy at the cluster's entry point.
    std::vector<char> found = FindPacket(own, handle, charNo, kFoundCode, "Job02");
    WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(listen, found.data(), kFindLength);
    EXPECT_TRUE(quests.got.empty());
    EXPECT_EQ(p->so_GetFieldMap(), Map("Job02"));
    EXPECT_EQ(p->so_GetLocationX(), 10);
    EXPECT_EQ(p->so_GetLocationY(), 20);

    // A short one is dropped with a line.
    WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(listen, found.data(), kFindLength - 1);
    EXPECT_NE(zone_test::AllLogText().find("ZoneListenSession::zls_NC_QUEST_JOBDUNGEON_FIND_RNG : Short packet"),
              std::string::npos);
}

TEST_F(JobDungeon, EntryRefusesACopyWithoutFieldRowOrMapTableRow) {
    OrvelPlayer* p = Enter(Map("Town"));
    OrvelPlayer* onOdd = Enter(Map("Odd01"));
    FieldMap loose("Job09");
    EXPECT_FALSE(p->so_ply_2JobDungeon(&loose, "JobFilm"));
    EXPECT_FALSE(p->so_ply_2JobDungeon(nullptr, "JobFilm"));
    ASSERT_NE(Map("Odd01"), nullptr);
    EXPECT_FALSE(p->so_ply_2JobDungeon(Map("Odd01"), "JobFilm"));
    EXPECT_EQ(p->so_GetFieldMap(), Map("Town"));
    EXPECT_TRUE(g_jobDungeonFilms.empty());
    EXPECT_FALSE(onOdd->smo_IsRemoveMarked());
    std::string log = zone_test::AllLogText();
    EXPECT_NE(log.find("OrvelObjectClass::OrvelPlayer::so_ply_2JobDungeon : Null option"), std::string::npos);
    EXPECT_NE(log.find("OrvelObjectClass::OrvelPlayer::so_ply_2JobDungeon : Null info"), std::string::npos);
}

TEST_F(JobDungeon, AFirstClassChangeIsThePlayerSubsystems) {
    OrvelPlayer* p = Enter(Map("Town"));
    ops.cls = 6, ops.previous = 1, ops.level = 20;
    EXPECT_EQ(p->so_ply_FirstJobChange(), 6);  // what the player subsystem answers
    EXPECT_TRUE(worldManager.Sent().empty());
}

} // namespace
