/*
 * Checks how a player answers calls it shares with other objects: which packets reach it, which
 * corrections are logged, how item lots are counted, when target information goes out, and what
 * neighbours see of deletes and animations. Small structs put in place through Installed stand in
 * for the item, target and player services, while MapZone supplies the map and pooled objects.
 * Packets gather in a player's output batch, and Frames splits that into frames that begin with
 * the command word. Reading does not empty the batch, so later counts include the earlier frames.
 */
#include <gtest/gtest.h>

#include "BehaviourTestSupport.h"
#include "WorldTestSupport.h"
#include "item/ItemService.h"
#include "world/OrvelMob.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using world_test::Count;
using world_test::ReadLogs;

namespace {

// Members are destroyed in reverse order, so guard goes before the players ops it refers to. Keep
// it declared after them.
class PlayerOverrides : public ::testing::Test {
protected:
    zone_test::ScopedTempDir dir;
    TestPlayerOps players;
    Installed<player::ObjectOps> guard{&players, {ObjectKind::Player}};
};

TEST_F(PlayerOverrides, AConnectedPlayerGetsNothingFromTheMapUntilItsMapLoginCompletes) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    FieldMap* map = zone.First();
    OrvelPlayer* player = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelMob* mob = zone.Take<OrvelMob>(ObjectKind::Mob);
    PacketBuilder<16> packet;
    packet.pp_SetProtocol(2, 9);
    packet.pp_SetPacketLen(2);

    // Before its connection nothing reaches it at all.
    player->so_SendProtocol(packet);
    EXPECT_EQ(player->sp_OutputBatch().pcb_Length(), 0);

    // Leaves the player with mode 0 and no map, so placing it and setting mode 1 have to come
    // afterwards.
    player->so_FirstActionAfterSocketConnect();
    EXPECT_EQ(player->so_GetMode(), 0);
    EXPECT_EQ(player->so_GetFieldMap(), nullptr);
    MapZone::Place(player, map, 1000, 1000);
    MapZone::Place(mob, map, 1100, 1000);
    player->so_SetMode(1); // standing on the map, login not complete
    uint8_t body[20] = {};
    // Gives the monster a stored move packet, which so_SendMyBriefInfo sends after the brief
    // packet. One such call therefore yields two frames.
    mob->smo_StoreLastMovePacket(23, body, 0);
    mob->so_SendMyBriefInfo(player);
    mob->so_AnimateStart("Wave");
    player->smo_ply_ReinforceRun({1100, 1000}, 26, 1);
    EXPECT_EQ(player->sp_OutputBatch().pcb_Length(), 0);
    // Direct answers do arrive.
    player->so_SendProtocol(packet);
    EXPECT_EQ(Frames(player->sp_OutputBatch()).size(), 1u);

    // Opening the sink replays nothing: what was held off before is lost, so the calls are
    // repeated. The four frames are the direct answer, the brief packet, the stored move and the
    // animation.
    player->sp_MapSinkOpen();
    mob->so_SendMyBriefInfo(player);
    mob->so_AnimateStart("Wave");
    auto frames = Frames(player->sp_OutputBatch());
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(Word(frames[1]), Command(7, 8)); // the monster's brief packet
    EXPECT_EQ(Word(frames[2]), Command(8, 23));
    EXPECT_EQ(Word(frames[3]), Command(8, 116));
}

TEST_F(PlayerOverrides, AMovementCorrectionIsLoggedOnlyBeyondAThousandUnits) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    OrvelPlayer* player = zone.Take<OrvelPlayer>(ObjectKind::Player);
    LoggedIn(*player);
    MapZone::Place(player, zone.First(), 500, 500);
    // The correction does not change the stored location: the second call is still measured, and
    // logged, from 500/500. Its distance of 1001 is the first to be logged.
    player->smo_ply_ReinforceRun({1500, 500}, 0x1C1A, 7); // exactly 1000 away
    EXPECT_EQ(ReadLogs("ReinforceMoveLog"), "");
    player->smo_ply_ReinforceRun({1501, 500}, 0x1C1A, 8);
    std::string log = ReadLogs("ReinforceMoveLog");
    EXPECT_EQ(Count(log, "[8]500/500 => 1501/500"), 1u);
    EXPECT_EQ(Count(log, "[7]"), 0u);
    auto frames = Frames(player->sp_OutputBatch());
    ASSERT_EQ(frames.size(), 2u);
    // Two bytes of command word and two four-byte coordinates, with x at offset 2.
    EXPECT_EQ(frames[0].size(), 10u);
    // 0x1C1A is 7 * 1024 + 0x1A. The 7 is dropped and the packet goes out under 8.
    EXPECT_EQ(Word(frames[0]), Command(8, 0x1A)); // the command's low ten bits
    EXPECT_EQ(Int(frames[0], 2), 1500);
    EXPECT_EQ(Int(frames[1], 2), 1501);
}

TEST_F(PlayerOverrides, ItemLotsCountBothBoxesUnlessTheInventoryIsBusy) {
    struct Items : item::ObjectOps {
        int32_t icl_IsBusy(const OrvelObject&) override { return busy; }
        // Different lots for the two boxes, so that the sum 3 + 4 = 7 shows both were asked.
        int32_t ib_GetItemLot(const OrvelObject&, Box box, uint16_t) override { return box == Inventory ? 3 : 4; }
        int32_t busy = 0;
    } items;
    Installed<item::ObjectOps> i(&items, {ObjectKind::Player});
    OrvelPlayer player;
    // The -5 values tell the two refusals apart: a null name leaves both outputs alone, a busy
    // inventory writes count 0 and error 1.
    int64_t count = -5;
    int32_t error = -5;
    EXPECT_FALSE(player.so_GetItemLot(nullptr, &count, &error));
    EXPECT_EQ(count, -5); // nothing written
    EXPECT_TRUE(player.so_GetItemLot("ShortSword", &count, &error));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(error, 0);
    items.busy = 2; // only 1 means busy
    EXPECT_TRUE(player.so_GetItemLot("ShortSword", &count, &error));
    items.busy = 1;
    EXPECT_FALSE(player.so_GetItemLot("ShortSword", &count, &error));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(error, 1);
}

TEST_F(PlayerOverrides, TargetInformationOnlyAboutThePlayersTarget) {
    struct Targets : combat::ObjectOps {
        void to_GetTargets(const OrvelObject&, OrvelObject** a, OrvelObject** b) override {
            *a = first;
            *b = second;
        }
        void to_SendInform(OrvelObject&) override { ++sent; }
        OrvelObject* first = nullptr;
        OrvelObject* second = nullptr;
        int sent = 0;
    } targets;
    Installed<combat::ObjectOps> c(&targets, {ObjectKind::Player});
    OrvelPlayer player;
    OrvelMob one, two;
    targets.second = &two;
    // sent runs on through the whole test, so an unchanged count means the request was refused.
    player.so_GetTargetInfo(&one);
    EXPECT_EQ(targets.sent, 0);
    player.so_GetTargetInfo(&two); // its second target while it has no first
    EXPECT_EQ(targets.sent, 1);
    // With a first target set, the second no longer qualifies, though the same request was
    // answered just before.
    targets.first = &one;
    player.so_GetTargetInfo(&two);
    EXPECT_EQ(targets.sent, 1);
    player.so_GetTargetInfo(&one);
    EXPECT_EQ(targets.sent, 2);
}

TEST_F(PlayerOverrides, BriefDeletesGoBothWaysAndAnimationsAreKept) {
    MapZone zone;
    ASSERT_TRUE(zone.loaded);
    OrvelPlayer* a = zone.Take<OrvelPlayer>(ObjectKind::Player);
    OrvelPlayer* b = zone.Take<OrvelPlayer>(ObjectKind::Player);
    LoggedIn(*a);
    LoggedIn(*b);
    MapZone::Place(a, zone.First(), 1000, 1000);
    MapZone::Place(b, zone.First(), 1300, 1000);
    // Each side is told to drop the other, so each frame carries the other player's handle.
    a->so_BriefDeleteAround();
    auto fa = Frames(a->sp_OutputBatch()), fb = Frames(b->sp_OutputBatch());
    ASSERT_EQ(fa.size(), 1u);
    ASSERT_EQ(fb.size(), 1u);
    EXPECT_EQ(Word(fa[0]), Command(7, 14));
    EXPECT_EQ(Word(fa[0], 2), b->so_OwnHandle());
    EXPECT_EQ(Word(fb[0], 2), a->so_OwnHandle());

    a->so_AnimateStart("Sit");
    EXPECT_EQ(std::string(a->sp_PositionRecord().animation), "Sit");
    a->so_AnimateStop();
    EXPECT_EQ(a->sp_PositionRecord().animation[0], 0);
    fb = Frames(b->sp_OutputBatch());
    ASSERT_EQ(fb.size(), 3u);
    EXPECT_EQ(Word(fb[1]), Command(8, 116));
    EXPECT_EQ(Word(fb[2]), Command(8, 117));
    // The stop packet still names the animation it ends, although the player's record is empty by
    // then.
    EXPECT_EQ(fb[2].substr(4, 3), "Sit");
    EXPECT_EQ(Frames(a->sp_OutputBatch()).size(), 1u); // not to itself
}

TEST_F(PlayerOverrides, SilenceAnswersAndServerBanLine) {
    OrvelPlayer op, target;
    OrvelMob mob;
    // A monster cannot be silenced and produces the error notice; the player in the next call
    // produces the success one.
    mob.so_KeepFromChat(&op);
    target.so_KeepFromChat(&op);
    ASSERT_EQ(players.notices.size(), 2u);
    EXPECT_EQ(players.notices[0], "Error in KeepFromChat");
    EXPECT_EQ(players.notices[1], "Success to silence");
    EXPECT_TRUE(target.so_IsGone()); // no real client
    // Still returns true and writes its log line for a target that is already gone.
    EXPECT_TRUE(target.so_ply_BanByServerDisconnect());
    EXPECT_EQ(Count(ReadLogs("MoreDisconnectLog"), "Char so_ply_BanByServerDisconnect "), 1u);
    target.sp_SetConnectFrom(1);
    EXPECT_EQ(target.sp_GetConnectFrom(), 1);
}

} // namespace
