// Riding a mover on a map: the ride-on request's checks (kind, map,
// dimension, range, seat), passengers shown and carried, and the owner's
// ride-off that takes everyone off and removes the mover.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "mob/MobService.h"
#include "mob/MobServiceImpl.h"
#include "mob/MoverPackets.h"
#include "mob/MoverSeats.h"
#include "mob/MoverUpgradeDataBox.h"
#include "mob/PetSystem.h"
#include "mob/MobTableRows.h"
#include "player/PlayerObjectOps.h"
#include "player/PlayerState.h"
#include "player/OrvelCommonParameter.h"
#include "foundation/ServerTick.h"
#include "server/ClientSession.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "world/MoveFixture.h"
#include "world/OrvelMover.h"

namespace {

using OrvelObjectClass::OrvelMover;
using OrvelObjectClass::OrvelPlayer;

// A connected client without a socket: its player is not gone.
class Connected : public ClientSession {
public:
    void zbs_Parsing(OrvelPlayer*, uint16_t) override {}
    // Drops the bytes and answers 1, so sending to such a player needs no network.
    int zbs_Write(const void*, uint32_t) override { return 1; }
};

MapFileWriter::BlockBitmap Open() { return MapFileWriter::BlockBitmap::ForSize(2000, 2000); }

// Keeps the mover rows, the sessions and the list of placed movers for as long as a test runs.
// Movers and players hold pointers into these members, so TearDown has to undo those links before
// the members are destroyed.
class MoverRide : public move_test::MoveFixture {
protected:
    void SetUp() override {
        SetUpMap(Open());
        mover::InstallMoverOps();
        // Three seats means seats 0 to 2. Only the main row is linked to the entry, and it is
        // linked by pointer, so a test can change a speed in it even after the mover is placed.
        main.id = 5;
        main.seats = 3;
        entry.main = &main;
    }
    void TearDown() override {
        // The sessions belong to this fixture and die with it, so the players are first given the
        // placeholder session back.
        for (OrvelPlayer* p : players) p->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
        for (OrvelMover* m : movers)
            if (g_OrvelObjectManager.som_GetObject(m->so_OwnHandle()) == m) {
                // A test may already have removed its mover, so the check above compares the
                // object under the handle with the kept pointer. For one still present the seats
                // are emptied first, then it is taken off the map, and only then is its object
                // freed.
                mover::SeatsOf(*m)->Reset();
                m->so_Unmark(0, false, 0);
                g_OrvelObjectManager.som_FreeObject(m->so_OwnHandle(), 0, 0);
            }
        // The mover operations go only after the movers have been freed, and before the base
        // fixture takes down the map and players.
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, nullptr);
        MoveFixture::TearDown();
    }
    // Adds a player whose session counts as connected. The state is set before the session is
    // handed over, and the fixture keeps the session alive.
    OrvelPlayer* Add(int32_t x, int32_t y) {
        OrvelPlayer* p = AddPlayer(x, y);
        sessions.push_back(std::make_unique<Connected>());
        sessions.back()->zbs_SetState(ZoneBaseSession::kConnected);
        p->so_ply_SetClientSession(sessions.back().get());
        return p;
    }
    // A mover standing at the point with its owner in seat 0.
    OrvelMover* Place(OrvelPlayer* owner, int32_t x, int32_t y) {
        ObjectHandle h = kNoObject;
        auto* m = static_cast<OrvelMover*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mover));
        EXPECT_NE(m, nullptr);
        m->so_SetFieldMap(map->map.get());
        *m->so_GetLocation() = {x, y};
        // The last routine position starts equal to the location, so a freshly placed mover has no
        // step outstanding.
        m->smv_LastRoutinePosition() = {x, y};
        m->so_SetMode(1);
        map->map->fmb_LinkObject(m);
        m->so_SetMarked(true);
        mover::MoverSeats* s = mover::SeatsOf(*m);
        s->Reset();
        s->SetData(&entry);
        s->owner = owner;
        // No real character number yet. Tests that depend on the owner's number, for link data or
        // the speed rate, write it after Place, because Place would overwrite an earlier value.
        s->ownerCharNo = 0xFFFFFFFFu;
        movers.push_back(m);
        // Seats the owner directly, without the ride-on request, so Place does not depend on the
        // checks that the tests are about.
        EXPECT_EQ(mover::PlayerGetOn(*owner, m, 0), 0);
        return m;
    }

    // The owner (character 1000 + handle) on a mover of the hit points, and
    // a rider in seat 2; the players' numbers come from Numbered.
    struct Aboard {
        OrvelPlayer* owner = nullptr;
        OrvelMover* mover = nullptr;
        OrvelPlayer* rider = nullptr;
        uint32_t ownerNo = 0, riderNo = 0;
    };
    // Install Numbered before calling this, or the numbers written here will not match what the
    // players answer. Seat 1 is left empty on purpose, so that link data made from this mover
    // shows a gap between two riders.
    Aboard OwnerAndRider(uint32_t hp) {
        Aboard a;
        a.owner = Add(1000, 1000);
        a.mover = Place(a.owner, 1000, 1000);
        a.ownerNo = 1000u + a.owner->so_OwnHandle();
        mover::SeatsOf(*a.mover)->ownerCharNo = a.ownerNo;
        mover::SeatsOf(*a.mover)->hp = hp;
        a.rider = Add(1000, 1000);
        a.riderNo = 1000u + a.rider->so_OwnHandle();
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(mover::RideOnRequest(*a.rider, a.mover->so_OwnHandle(), 2), 0);
        return a;
    }

    mover::MainRow main;
    mover::Entry entry;
    std::vector<OrvelMover*> movers;
    std::vector<std::unique_ptr<Connected>> sessions;
};

TEST_F(MoverRide, TheRequestIsCheckedBeforeThePlayerGetsOn) {
    OrvelPlayer* owner = Add(1000, 1000);
    OrvelMover* m = Place(owner, 1000, 1000);
    // Mode 6 is the mode of a player on a mover; getting off puts it back to 1.
    EXPECT_EQ(owner->so_GetMode(), 6);
    EXPECT_EQ(owner->sp_GetMover(), m);

    OrvelPlayer* near = Add(1300, 1000);   // exactly 300 units
    OrvelPlayer* far = Add(1000, 1301);    // 301 units
    OrvelPlayer* other = Add(1010, 1000);
    OrvelPlayer* late = Add(1020, 1000);
    struct Case {
        const char* what;
        OrvelPlayer* who;
        uint16_t handle;
        uint8_t seat;
        uint16_t code;
    } cases[] = {
        {"a handle of a player", other, near->so_OwnHandle(), 1, mover::kNoMover},
        {"no object", other, 0xFFFE, 1, mover::kNoMover},
        {"301 units away", far, m->so_OwnHandle(), 1, mover::kTooFar},
        {"seat 10", other, m->so_OwnHandle(), 10, mover::kNoSuchSeat},
        {"a seat past the count", other, m->so_OwnHandle(), 3, mover::kNoSuchSeat},
        {"300 units away", near, m->so_OwnHandle(), 1, 0},
        {"the same seat", other, m->so_OwnHandle(), 1, mover::kSeatTaken},
        {"one already riding", near, m->so_OwnHandle(), 2, mover::kNotNow},
    };
    // The rows run in order and build on each other. The refused requests come first and must
    // leave seat 1 free, then the player at 300 units takes it. Only after that can the same seat
    // be reported as taken, and that player be refused a second seat.
    for (const Case& c : cases) EXPECT_EQ(mover::RideOnRequest(*c.who, c.handle, c.seat), c.code) << c.what;
    // The passenger stands on the mover and is told its seat.
    EXPECT_EQ(near->so_GetLocationX(), 1000);
    EXPECT_EQ(near->sp_GetSeat(), 1);
    EXPECT_TRUE(move_test::Has(*near, DEPT_MOVER, 2));
    // The seat's handle in the mover's brief record shows the passenger.
    EXPECT_EQ(BriefRecord::Get16(m->smv_BriefRecord(), BriefRecord::Mover::kPassengers + 2), near->so_OwnHandle());

    // Another dimension is not allowed, nor another mode than normal or fight.
    late->so_SetDimension(3, 0);
    // The player is 20 units away and seat 2 is free, so the dimension is the only thing left to
    // refuse. It is set back to 0 before the mode is tried, so that each refusal has one cause.
    EXPECT_EQ(mover::RideOnRequest(*late, m->so_OwnHandle(), 2), mover::kNotNow);
    late->so_SetDimension(0, 0);
    late->so_SetMode(3);
    EXPECT_EQ(mover::RideOnRequest(*late, m->so_OwnHandle(), 2), mover::kNotNow);
}

TEST_F(MoverRide, APassengerGetsOffAloneAndTheOwnerTakesEveryoneOff) {
    OrvelPlayer* owner = Add(1000, 1000);
    OrvelMover* m = Place(owner, 1000, 1000);
    // The handle is copied now because the mover is removed later, and the last check must not go
    // through its pointer.
    const ObjectHandle handle = m->so_OwnHandle();
    OrvelPlayer* a = Add(1000, 1100);
    OrvelPlayer* b = Add(1000, 1200);
    ASSERT_EQ(mover::RideOnRequest(*a, handle, 1), 0);
    ASSERT_EQ(mover::RideOnRequest(*b, handle, 2), 0);

    EXPECT_EQ(mover::RideOff(*a, 0), 0);
    EXPECT_EQ(a->sp_GetMover(), nullptr);
    EXPECT_EQ(a->sp_GetSeat(), mover::kNoSeat);
    EXPECT_EQ(a->so_GetMode(), 1);
    EXPECT_TRUE(move_test::Has(*a, DEPT_MOVER, 6));
    // The count includes the owner: of three aboard one got off, which leaves the owner and b.
    EXPECT_EQ(mover::SeatsOf(*m)->PassengerCount(), 2);
    EXPECT_EQ(mover::RideOff(*a, 0), mover::kNotRiding);

    // The owner's ride-off does more than free seat 0. The remaining passenger returns to mode 1
    // with no mover, and the handle no longer finds an object.
    EXPECT_EQ(mover::RideOff(*owner, 0), 0);
    EXPECT_EQ(b->sp_GetMover(), nullptr);
    EXPECT_EQ(b->so_GetMode(), 1);
    EXPECT_EQ(owner->so_GetMode(), 1);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(handle), nullptr);
}

// Counts the walking look kept and given back.
struct Looks : move_test::TestPlayerOps {
    int saved = 0, restored = 0;
    void sp_SaveNormalLook(OrvelObjectClass::OrvelObject&) override { ++saved; }
    void sp_RestoreNormalLook(OrvelObjectClass::OrvelObject&) override { ++restored; }
};

// Every rider keeps its walking look while seated and rides with the
// grade's riding recovery; getting off gives the look back and stops it.
TEST_F(MoverRide, ARiderKeepsItsLookAndRecoversWhileSeated) {
    zone_test::ScopedTempDir data;
    std::filesystem::create_directories(data.path() / "9Data" / "Orvel");
    std::filesystem::create_directories(data.path() / "ZoneServer");
    // The upgrade tables are written and loaded with no path given, so the current directory has
    // to be set before the first Put.
    std::filesystem::current_path(data.path() / "ZoneServer");
    using table_test::Bytes;
    table_test::Put(std::vector<RareMoverRate>{Bytes<RareMoverRate>().U16(0, 100).row});
    table_test::Put(std::vector<RareMoverEachRate>{});
    // A load needs at least one sub-rate row, and as many of them as there are effect rows. One of
    // each makes grade 0 the only grade.
    table_test::Put(std::vector<RareMoverSubRate>{RareMoverSubRate{}});
    // The values at offsets 2 and 4 are the riding recovery's interval and amount. They come back
    // below as 2000 ms and 30 in the rider's state.
    table_test::Put(std::vector<MoverUpgradeEffect>{
        Bytes<MoverUpgradeEffect>().U16(2, 2000).U16(4, 30).Text(42, "-").row});
    ASSERT_TRUE(g_MoverUpgradeDataBox.mudb_Load());

    static Looks looks;  // the fixture's players still use it when they leave
    // The object is static and would keep its counts if the test ran twice in one process.
    looks.saved = looks.restored = 0;
    // Installed before Place, because the owner's look is saved as soon as it takes seat 0.
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &looks);
    OrvelPlayer* owner = Add(1000, 1000);
    OrvelMover* m = Place(owner, 1000, 1000);
    OrvelPlayer* rider = Add(1000, 1100);
    PlayerState& state = rider->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
    ASSERT_EQ(mover::RideOnRequest(*rider, m->so_OwnHandle(), 1), 0);
    EXPECT_EQ(looks.saved, 2);  // the owner's and the rider's
    EXPECT_EQ(state.points.ride.intervalMs, 2000);
    EXPECT_EQ(state.points.ride.rate, 30);
    ASSERT_EQ(mover::RideOff(*rider, 0), 0);
    EXPECT_EQ(looks.restored, 1);
    // A rate of 0 is how the recovery is stopped once the rider is off.
    EXPECT_EQ(state.points.ride.rate, 0);
    EXPECT_EQ(mover::RideOff(*owner, 0), 0);
    EXPECT_EQ(looks.restored, 2);

    table_test::Put(std::vector<RareMoverSubRate>{});
    EXPECT_FALSE(g_MoverUpgradeDataBox.mudb_Load());  // no grades for the other tests
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
}

TEST_F(MoverRide, TheRoutineCarriesRidersAndDismissesAMoverWhoseOwnerLeft) {
    OrvelPlayer* owner = Add(1000, 1000);
    OrvelMover* m = Place(owner, 1000, 1000);
    const ObjectHandle handle = m->so_OwnHandle();
    OrvelPlayer* a = Add(1000, 1050);
    ASSERT_EQ(mover::RideOnRequest(*a, handle, 2), 0);
    a->smo_ServerMove().carried = true;
    // Only the mover is moved, so the rider can reach (1200, 1100) only through the routine that
    // follows.
    m->so_SetLocation({1200, 1100}, 0);
    m->so_Routine(nullptr, 0);
    EXPECT_EQ(a->so_GetLocationX(), 1200);
    EXPECT_EQ(a->so_GetLocationY(), 1100);
    // The owner leaves its seat without the mover going: the next round
    // takes the rest off and removes it.
    ASSERT_EQ(mover::SeatsOf(*m)->GetOff(owner, 0), 0);
    m->so_Routine(nullptr, 0);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(handle), nullptr);
    EXPECT_EQ(a->sp_GetMover(), nullptr);
}

// Players with character numbers of their own (the handle + 1000).
struct Numbered : move_test::TestPlayerOps {
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override { return 1000u + self.so_OwnHandle(); }
};

TEST_F(MoverRide, ALinkedRiderTakesOnlyItsReservedSeat) {
    Numbered numbered;
    // The table keeps a pointer to this local object. The fixture's own operations have to be put
    // back before the test returns, because TearDown still works with the players.
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbered);
    OrvelPlayer* owner = Add(1000, 1000);
    OrvelMover* m = Place(owner, 1000, 1000);
    const uint32_t ownerNo = 1000u + owner->so_OwnHandle();
    mover::SeatsOf(*m)->ownerCharNo = ownerNo;
    // About 707 units from the mover, far beyond the 300 that a ride-on request allows. Getting on
    // by link data at map login is therefore not bound by that range.
    OrvelPlayer* rider = Add(1500, 1500);
    OrvelPlayer* stranger = Add(1000, 1000);
    const uint32_t riderNo = 1000u + rider->so_OwnHandle();

    mover::LinkData link;
    link.marker = 0;
    link.moverId = 5;
    link.owner = ownerNo;
    link.passengers[0] = ownerNo;
    link.passengers[2] = riderNo;
    // Link data is kept in two places. This call reserves the seats on the mover, and
    // TakePlayerLinkData below stores the same data under the rider's character number, where
    // MapLogin finds it.
    mover::SeatsOf(*m)->TakeLinkData(link, ServerTick::Now());
    // Seat 2 is empty and the stranger stands at the mover, so only the reservation can turn the
    // request down.
    EXPECT_EQ(mover::RideOnRequest(*stranger, m->so_OwnHandle(), 2), mover::kSeatTaken);

    mover::TakePlayerLinkData(riderNo, link);
    mover::MapLogin(*rider);
    EXPECT_EQ(rider->sp_GetMover(), m);
    EXPECT_EQ(rider->sp_GetSeat(), 2);
    EXPECT_EQ(rider->so_GetLocationX(), 1000);  // moved onto the mover
    // The link data is used once.
    mover::MapLogin(*rider);
    EXPECT_EQ(rider->sp_GetSeat(), 2);
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
}

// The owner's movement-speed rate: its parameters' total.
struct Paced : Numbered {
    int32_t rate = 1000;
    int32_t pc_Component(const OrvelObjectClass::OrvelObject& self, int kind, int source) override {
        return kind == 19 && source == 15 ? rate : Numbered::pc_Component(self, kind, source);
    }
};

// The owner's rate is added as a difference from 1000, not multiplied. At 1200 the run speed is
// 300 * (1500 + 200) / 1000 = 510, where a product would give 540. At 0 it is 300 * (1500 - 1000)
// / 1000 = 150, while the walk speed falls to 0.
TEST_F(MoverRide, TheOwnersSpeedRateMovesTheMoversSpeeds) {
    Paced paced;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &paced);
    // The base speeds are global, so they are remembered here and put back at the end. The setter
    // takes the run speed first and the walk speed second.
    const uint32_t run = g_OrvelCommonParameter.scp_RunSpeed(), walk = g_OrvelCommonParameter.scp_WalkSpeed();
    g_OrvelCommonParameter.scp_SetSpeeds(300, 100);
    main.walkSpeed = 1000;
    main.runSpeed = 1500;
    OrvelPlayer* owner = Add(1000, 1000);
    OrvelMover* m = Place(owner, 1000, 1000);
    // The rate counts only while this number matches the owner's; the last part of the test breaks
    // the match.
    mover::SeatsOf(*m)->ownerCharNo = 1000u + owner->so_OwnHandle();
    struct Case {
        const char* what;
        int32_t rate;
        uint16_t walk, run;
    } cases[] = {
        {"an owner at the plain rate", 1000, 100, 450},
        {"a faster owner", 1200, 120, 510},
        {"a slowed owner", 500, 50, 300},
        {"an owner stopped dead", 0, 0, 150},
    };
    for (const Case& c : cases) {
        // The rate changes while the mover stands placed, and the next speed query already has to
        // follow it with no routine in between.
        paced.rate = c.rate;
        EXPECT_EQ(m->so_GetWalkSpeed(), c.walk) << c.what;
        EXPECT_EQ(m->so_GetRunSpeed(), c.run) << c.what;
    }
    // An owner's fixed speed wins over every rate.
    owner->so_SetForcedWalkSpeed(1, 77);
    // The rate is still 0 from the last case, which alone would give 0, so 77 can only be the
    // fixed speed.
    EXPECT_EQ(m->so_GetWalkSpeed(), 77);
    owner->so_SetForcedWalkSpeed(0, 0);
    // Without its owner the mover goes at the plain rate.
    mover::SeatsOf(*m)->ownerCharNo = 1u;
    paced.rate = 2000;
    // A rate of 2000 would give 200 if it were still applied; 100 is the plain base speed for a
    // row of 1000.
    EXPECT_EQ(m->so_GetWalkSpeed(), 100);
    g_OrvelCommonParameter.scp_SetSpeeds(int32_t(run), int32_t(walk));
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
}

TEST_F(MoverRide, ALinkingPassengerKeepsTheMoversLinkDataForTheCharactersHandOver) {
    Numbered numbered;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbered);
    const Aboard a = OwnerAndRider(321);
    OrvelMover* m = a.mover;
    OrvelPlayer* rider = a.rider;
    const uint32_t ownerNo = a.ownerNo, riderNo = a.riderNo;

    // Stands in for the world manager's link and collects what is sent to it, so both the silence
    // at the link and the later save can be checked.
    zone_test::LinkCapture<WorldManagerSession> wm{WorldManagerLinks()};
    mover::StoreSeatForLink(*m, *rider);
    const mover::LinkData& kept = mover::PlayerLinkData(riderNo);
    // A marker of 0 says that link data is present; -1 says that there is none.
    EXPECT_EQ(kept.marker, 0);
    EXPECT_EQ(kept.moverId, 5);
    EXPECT_EQ(kept.hp, 321u);
    EXPECT_EQ(kept.owner, ownerNo);
    EXPECT_EQ(kept.rideCell, -1);  // a passenger has no ride item
    EXPECT_EQ(kept.passengers[0], ownerNo);
    EXPECT_EQ(kept.passengers[1], mover::kNoChar);
    EXPECT_EQ(kept.passengers[2], riderNo);
    // Nothing leaves at the link: the hand-over's save sends it.
    EXPECT_TRUE(wm.Sent().empty());
    mover::sp_MoverSystem_LinkDataSave2World(*rider);
    const std::vector<std::string> sent = wm.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // Two bytes of command word, four of character number and the link data make up the 63 bytes,
    // the same size that the reading test asks of an incoming command.
    ASSERT_EQ(sent[0].size(), 63u);
    uint16_t word = 0;
    uint32_t charNo = 0;
    std::memcpy(&word, sent[0].data(), 2);
    // Copied out, because the number starts at byte 2 and is not aligned for a direct 32-bit read.
    std::memcpy(&charNo, sent[0].data() + 2, 4);
    EXPECT_EQ(word, MakeCommandWord(51, 11));
    EXPECT_EQ(charNo, riderNo);
    // The data is kept by character number outside the fixture, so it would outlast this test and
    // could meet a player with the same number later.
    mover::ClearPlayerLinkData(riderNo);
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
}

// A gate or a town portal hands the riders the mover's link data through
// the player's own operation: a seated rider in play keeps it for his
// hand-over; a player on no mover, or one whose character data never came,
// keeps nothing.
TEST_F(MoverRide, AGateHandsASeatedRiderInPlayTheMoversLinkData) {
    Numbered numbered;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbered);
    const Aboard a = OwnerAndRider(77);
    OrvelPlayer* owner = a.owner;
    OrvelPlayer* rider = a.rider;
    OrvelPlayer* walker = Add(1000, 1000);
    const uint32_t ownerNo = a.ownerNo, riderNo = a.riderNo, walkerNo = 1000u + walker->so_OwnHandle();

    // From here the server's own player and pet operations answer.
    for (OrvelPlayer* p : {owner, rider, walker}) {
        PlayerState& s = p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        // Numbered stops answering once the server's operations are installed, so the same number,
        // 1000 plus the handle, goes into the player's state.
        s.nCharRegNo = 1000u + p->so_OwnHandle();
        // The flag says that the character's data has arrived. The walker starts without it.
        s.baseStored = p != walker;
    }
    PlayerObjectOps_Install();
    pets::InstallPetSystem();
    uint16_t handles[14];
    // Unused places in the list hold 0xFFFF, the value for no handle.
    for (uint16_t& h : handles) h = 0xFFFF;
    handles[0] = owner->so_OwnHandle(), handles[1] = rider->so_OwnHandle();
    player::ObjectOps::Of(*rider).so_MoverSystem_SetLinkData(*rider, handles);
    const mover::LinkData& kept = mover::PlayerLinkData(riderNo);
    EXPECT_EQ(kept.marker, 0);
    EXPECT_EQ(kept.moverId, 5);
    EXPECT_EQ(kept.hp, 77u);
    EXPECT_EQ(kept.owner, ownerNo);
    EXPECT_EQ(kept.passengers[2], riderNo);

    // The walker now counts as in play, which leaves its missing mover as the only reason to keep
    // nothing.
    walker->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player).baseStored = true;
    player::ObjectOps::Of(*walker).so_MoverSystem_SetLinkData(*walker, handles);
    EXPECT_EQ(mover::PlayerLinkData(walkerNo).marker, -1) << "on no mover";
    PlayerState::Of(*rider)->baseStored = false;
    // The first call's data has to go before the second try, or its marker of 0 would remain and
    // hide whether the call stored anything.
    mover::ClearPlayerLinkData(riderNo);
    player::ObjectOps::Of(*rider).so_MoverSystem_SetLinkData(*rider, handles);
    EXPECT_EQ(mover::PlayerLinkData(riderNo).marker, -1) << "not in play";

    for (uint32_t no : {ownerNo, riderNo, walkerNo}) mover::ClearPlayerLinkData(no);
    // Takes out the operations installed above, for players and pets alike, and puts the fixture's
    // own back for TearDown.
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, nullptr);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Pet, nullptr);
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
}

// A new login forgets link data an earlier one left (a link that never
// completed): the next map login puts the rider on no mover.
TEST_F(MoverRide, ANewLoginForgetsTheLinkDataAnEarlierOneLeft) {
    Numbered numbered;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbered);
    OrvelPlayer* owner = Add(1000, 1000);
    OrvelMover* m = Place(owner, 1000, 1000);
    const uint32_t ownerNo = 1000u + owner->so_OwnHandle();
    mover::SeatsOf(*m)->ownerCharNo = ownerNo;
    OrvelPlayer* rider = Add(1500, 1500);
    const uint32_t riderNo = 1000u + rider->so_OwnHandle();
    mover::LinkData link;
    link.marker = 0;
    link.moverId = 5;
    link.owner = ownerNo;
    link.passengers[2] = riderNo;
    // The mover goes on reserving seat 2 throughout the test. Only the player's half of the link
    // data is forgotten, and that is enough to keep MapLogin from seating the rider.
    mover::SeatsOf(*m)->TakeLinkData(link, ServerTick::Now());
    mover::TakePlayerLinkData(riderNo, link);

    MobPlayerOps players;
    // The operation accepts objects of other kinds and does nothing for them, so the rider's
    // stored data survives this call and is removed by the next one.
    players.sp_MoverSystem_ForgetLinkData(*m);  // not a player: nothing
    players.sp_MoverSystem_ForgetLinkData(*rider);
    mover::MapLogin(*rider);
    EXPECT_EQ(rider->sp_GetMover(), nullptr);
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
}

TEST_F(MoverRide, LinkDataIsReadOnlyFromAWholeBody) {
    PacketBuilder<128> packet;
    mover::LinkDataCmd* cmd = packet.pp_Layout<mover::LinkDataCmd>({DEPT_MOVER, 12});
    ASSERT_NE(cmd, nullptr);
    cmd->charNo = 42;
    cmd->moverId = 5;
    cmd->owner = 42;
    // All ten places are filled because the command has a fixed size; 0xFFFFFFFF marks a place
    // without a rider, whatever the mover's seat count.
    for (int i = 0; i < 10; ++i) cmd->passengers[i] = 0xFFFFFFFFu;
    cmd->passengers[0] = 42;
    uint32_t charNo = 0;
    mover::LinkData link;
    // The whole command is 63 bytes, so a length of 62 must be refused even though the buffer
    // itself holds a full one. The length passed in decides, not the contents.
    EXPECT_FALSE(mover::LinkDataFromPacket(packet.pp_Data(), 62, &charNo, &link));
    ASSERT_TRUE(mover::LinkDataFromPacket(packet.pp_Data(), 63, &charNo, &link));
    EXPECT_EQ(charNo, 42u);
    EXPECT_EQ(link.moverId, 5);
    EXPECT_EQ(link.passengers[0], 42u);
    EXPECT_EQ(link.passengers[1], 0xFFFFFFFFu);
}

} // namespace
