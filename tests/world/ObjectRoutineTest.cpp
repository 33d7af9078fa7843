// The object routines: the player's receive step and output flush, and the
// routines that end objects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MoveFixture.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "server/ClientSession.h"
#include "server/ProtocolPacket.h"
#include "support/LogFiles.h"
#include "world/ObjectRoutines.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMover.h"
#include "world/OrvelServant.h"
#include "world/PacketBuild.h"

using MapFileWriter::BlockBitmap;

namespace {

// A client session without a socket: it counts the frames handed to the
// parser, answers each with a small packet, and keeps what it is asked to write.
class CountingSession : public ClientSession {
public:
    // The reply goes into the player's output batch, not straight to zbs_Write, so parsing and
    // writing can be counted apart. It takes 5 bytes on the wire: a length byte, the two-byte
    // command word and the u16.
    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) override {
        ++parsed;
        PacketBuilder<> out;
        PacketBuild(out, 8, 2).u16(0).pb_Finish();
        player->so_SendProtocol(out);
    }
    // Bytes are kept even when writeResult is 0, so a test that makes the write fail can still see
    // the attempt.
    int zbs_Write(const void* data, uint32_t length) override {
        ++writes;
        written.append(static_cast<const char*>(data), length);
        return writeResult;
    }
    // Appends frames [2][command word] as if the network had received them.
    void Receive(int frames) {
        // Fills the session's receive buffer directly. The length byte 2 counts the command word
        // but not itself, so each frame adds 3 bytes. Nothing here checks that the buffer has room
        // for them.
        CPacket& f = Packet();
        for (int i = 0; i < frames; ++i) {
            char* w = f.WriteArea();
            uint16_t word = MakeCommandWord(8, 3);
            w[0] = 2;
            std::memcpy(w + 1, &word, 2);
            f.cp_AddFill(3);
        }
    }
    // Adds no framing of its own, which lets a test put a malformed frame behind good ones.
    void ReceiveBytes(const std::string& bytes) {
        std::memcpy(Packet().WriteArea(), bytes.data(), bytes.size());
        Packet().cp_AddFill(int32_t(bytes.size()));
    }
    int parsed = 0, writes = 0, writeResult = 1;
    std::string written;
};

class RoutineTest : public move_test::MoveFixture {
protected:
    void SetUp() override { SetUpMap(BlockBitmap::ForSize(1000, 1000)); }
    // The sessions are locals of the test bodies and are already destroyed when this runs. The
    // players must be turned to the placeholder before the base teardown touches them, or they
    // would still point at a dead session.
    void TearDown() override {
        for (auto* p : players) p->so_ply_SetClientSession(OrvelObjectClass::OrvelPlayer::s_PlaceholderSession);
        MoveFixture::TearDown();
    }
    OrvelObjectClass::OrvelPlayer* Connected(CountingSession& s) {
        auto* p = AddPlayer(500, 500);
        s.zbs_SetState(ZoneBaseSession::kConnected);
        p->so_ply_SetClientSession(&s);
        return p;
    }
};

} // namespace

// One routine call parses at most 1000 frames. Of 1500, the first call leaves 500 waiting and
// holds the replies back; the second takes those 500 and flushes all 7500 bytes. The number of
// writes is left open, only the byte total is fixed.
TEST_F(RoutineTest, AThousandFramesARoundTheRestAndTheFlushNextRound) {
    CountingSession s;
    auto* p = Connected(s);
    s.Receive(1500);
    p->so_Routine(nullptr, 0);
    EXPECT_EQ(s.parsed, 1000);
    EXPECT_EQ(s.writes, 0);  // no flush while frames wait
    p->so_Routine(nullptr, 0);
    EXPECT_EQ(s.parsed, 1500);
    EXPECT_GE(s.writes, 1);  // the buffer ran empty: the replies leave
    EXPECT_EQ(p->sp_OutputBatch().pcb_Length(), 0);
    EXPECT_EQ(s.written.size(), 1500u * 5);
    EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kConnected);
}

TEST_F(RoutineTest, ABadFrameClosesTheSessionWithItsLogLine) {
    CountingSession s;
    auto* p = Connected(s);
    s.Receive(2);
    // The length is passed explicitly because the literal starts with a NUL and would otherwise
    // give an empty string.
    s.ReceiveBytes(std::string("\0\0\0\0\0", 5));  // a long form announcing 0 bytes
    p->so_Routine(nullptr, 0);
    EXPECT_EQ(s.parsed, 2);
    EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kClosing);
    // The two good frames ahead of the bad one were parsed and answered, but their replies are not
    // flushed once the session is closing.
    EXPECT_EQ(s.writes, 0);
    EXPECT_NE(zone_test::AllLogText().find("Char as abnormal packet "), std::string::npos);
    // Nothing more is parsed from a closing session.
    s.Receive(1);
    p->so_Routine(nullptr, 0);
    EXPECT_EQ(s.parsed, 2);
}

TEST_F(RoutineTest, AFailedFlushClosesTheSession) {
    CountingSession s;
    auto* p = Connected(s);
    s.writeResult = 0;
    s.Receive(1);
    p->so_Routine(nullptr, 0);
    EXPECT_EQ(s.writes, 1);
    EXPECT_EQ(s.zbs_GetState(), ZoneBaseSession::kClosing);
    EXPECT_NE(zone_test::AllLogText().find("Char as write fail "), std::string::npos);
}

TEST_F(RoutineTest, PlayersOffTheirMapOrOutsideItAreDisconnected) {
    auto* p = AddPlayer(500, 500);
    p->so_SetFieldMap(nullptr);
    p->so_Routine(nullptr, 0);
    ASSERT_EQ(port.disconnects.size(), 1u);
    EXPECT_EQ(port.disconnects[0], 1669);
    // Back on its map, but with x equal to the width: valid columns end at width - 1, so this is
    // the first x that counts as outside. It gives a different code from the missing map.
    p->so_SetFieldMap(map->map.get());
    *p->so_GetLocation() = {int32_t(map->map->fm_Width), 500};
    p->so_Routine(nullptr, 0);
    ASSERT_EQ(port.disconnects.size(), 2u);
    EXPECT_EQ(port.disconnects[1], 1664);
}

TEST_F(RoutineTest, TheMobileRoutineStepsMovesAndClearsFear) {
    auto* p = AddPlayer(100, 500);
    LocationRecord to{400, 500};
    // At 150 units a second the first 1000 ms take x from 100 to 250. The 500 ms after that would
    // reach 325 if hp were not 0.
    p->smo_MoveManager().mm_MoveStart(&to, 150, 1);
    p->smo_SetFear(true);
    clock.clock.AdvanceMs(1000);
    p->so_Routine(nullptr, 0);
    EXPECT_FALSE(p->smo_IsFear());
    EXPECT_EQ(p->so_GetLocationX(), 250);
    ops.hp = 0;  // the dead do not move
    clock.clock.AdvanceMs(500);
    p->so_Routine(nullptr, 0);
    EXPECT_EQ(p->so_GetLocationX(), 250);
}

TEST_F(RoutineTest, ServantsWithoutMasterAndEffectsPastTheirEndGo) {
    ObjectHandle hs = kNoObject, he = kNoObject;
    auto* servant = static_cast<OrvelObjectClass::OrvelServant*>(
        g_OrvelObjectManager.som_AllocObject(&hs, ObjectKind::Servant));
    ASSERT_NE(servant, nullptr);
    servant->smo_SetMaster(nullptr);
    // Mode, HP and the dead flag are set up as for a living servant, so the missing master is what
    // is left to end it.
    servant->so_SetMode(1);
    servant->so_SetHP(100);
    servant->so_ClearDeadFlag();
    servant->so_Routine(nullptr, 0);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(hs), nullptr);

    auto* effect = static_cast<OrvelObjectClass::OrvelEffectObject*>(
        g_OrvelObjectManager.som_AllocObject(&he, ObjectKind::Effect));
    ASSERT_NE(effect, nullptr);
    const uint32_t now = ServerTick::Now();
    effect->seo_SetEndTick(now + 50);
    effect->so_Routine(nullptr, 0);
    EXPECT_NE(g_OrvelObjectManager.som_GetObject(he), nullptr);
    // An effect ends as soon as the clock reaches its end tick, not one tick later; the drop
    // item's vanish tick is treated differently.
    effect->seo_SetEndTick(now);
    effect->so_Routine(nullptr, 0);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(he), nullptr);
}

TEST_F(RoutineTest, GroundItemsOpenToEveryoneThenRunOut) {
    auto* watcher = AddPlayer(500, 500);
    ObjectHandle h = kNoObject;
    auto* item = static_cast<OrvelObjectClass::OrvelDropItem*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::DropItem));
    ASSERT_NE(item, nullptr);
    item->so_SetFieldMap(map->map.get());
    *item->so_GetLocation() = {510, 500};
    // A real item id, so that the 0xFFFF read at the end shows the record was cleared when the
    // item went.
    uint16_t id = 5;
    std::memcpy(item->sdi_Record().item, &id, 2);
    map->map->fmb_LinkObject(item);
    item->so_SetMarked(true);
    const uint32_t now = ServerTick::Now();
    // This routine gets the item's own slot index, decoded from its handle, where the other tests
    // pass 0.
    uint16_t index = 0;
    oh_Decode(h, &index);
    item->sdi_SetOwner(77, -1);
    item->sdi_SetTimes(now + 10, now + 20);
    item->so_Routine(nullptr, index);
    EXPECT_EQ(item->sdi_GetOwner(), 77);
    // The two limits compare differently. Reaching the first tick already clears the owner to -1,
    // while the second has to be passed before the item goes.
    item->sdi_SetTimes(now, now + 20);  // the owner-only time is over
    item->so_Routine(nullptr, index);
    EXPECT_EQ(item->sdi_GetOwner(), -1);
    EXPECT_NE(g_OrvelObjectManager.som_GetObject(h), nullptr);
    (void)watcher;
    item->sdi_SetTimes(now, now);  // the clock has reached the vanish tick: not yet past it
    item->so_Routine(nullptr, index);
    EXPECT_NE(g_OrvelObjectManager.som_GetObject(h), nullptr);
    item->sdi_SetTimes(now, now - 1);  // the clock is past it
    item->so_Routine(nullptr, index);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);
    // The handle no longer resolves, but the slot's record is still read through the old pointer
    // to see what the removal left in it.
    std::memcpy(&id, item->sdi_Record().item, 2);
    EXPECT_EQ(id, 0xFFFF);
}

TEST_F(RoutineTest, AMoverCarriesItsRidersAndGoesWithoutMoverData) {
    auto* rider = AddPlayer(300, 300);
    // Rider and mover are tied from both sides: this flag on the rider, and the passenger list
    // that the mover's ops return below.
    rider->smo_ServerMove().carried = true;
    ObjectHandle h = kNoObject;
    auto* mover = static_cast<OrvelObjectClass::OrvelMover*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mover));
    ASSERT_NE(mover, nullptr);
    mover->so_SetFieldMap(map->map.get());
    *mover->so_GetLocation() = {300, 300};
    // The routine finds the mover's step by comparing with this position, so it must match the
    // starting point. Rider and mover start together, so 340/320 is both the mover's new place and
    // the rider's moved by 40/20.
    mover->smv_LastRoutinePosition() = {300, 300};
    mover->so_SetMode(1);
    map->map->fmb_LinkObject(mover);
    mover->so_SetMarked(true);
    struct Seats : mob::ObjectOps {
        OrvelObjectClass::OrvelObject* rider = nullptr;
        int smv_RoutineCheck(OrvelObjectClass::OrvelObject&) override { return 0; }
        // Returns how many entries of out were filled; the array holds at most 14.
        int smv_GetPassengers(const OrvelObjectClass::OrvelObject&, OrvelObjectClass::OrvelObject* out[14]) override {
            out[0] = rider;
            return 1;
        }
    } seats;
    seats.rider = rider;
    // The table keeps a pointer to a local, so it has to be taken out again before the test
    // returns. The later Install with nullptr does that and also sets up the dismissal.
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, &seats);
    mover->so_SetLocation({340, 320}, 0);
    mover->so_Routine(nullptr, 0);
    EXPECT_EQ(rider->so_GetLocationX(), 340);
    EXPECT_EQ(rider->so_GetLocationY(), 320);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, nullptr);
    mover->so_Routine(nullptr, 0);  // no mover data: dismissed
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);
}
