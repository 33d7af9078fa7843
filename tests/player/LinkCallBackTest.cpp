// The pending call-back event of a player's next map link: the world
// manager's roll-back (4/184) replaces an earlier one, a player off the map
// frees it without running it, and the link record's unset bytes are zero.
#include <cstring>

#include "PlayerFixture.h"
#include "player/LinkCallBack.h"
#include "player/PlayerState.h"
#include "server/ProtocolCommands.h"

namespace {

using namespace LinkCallBack;

std::string ZoneLinkFrom(uint32_t charNo, const char* map, int32_t x, int32_t y, size_t length = 32) {
    std::string p(32, '\0');
    const uint16_t word = uint16_t(proto::NC_CHAR_ZONE_LINK_FROM_CMD.Word());
    memcpy(&p[0], &word, 2);
    memcpy(&p[8], &charNo, 4);
    memcpy(&p[12], map, strlen(map));
    memcpy(&p[24], &x, 4);
    memcpy(&p[28], &y, 4);
    p.resize(length);
    return p;
}

struct Counted : CallBackEvent {
    int* runs;
    int* alive;
    Counted(int* r, int* a) : runs(r), alive(a) { ++*alive; }
    ~Counted() override { --*alive; }
    void cbe_Run(Player&) override { ++*runs; }
};

class LinkCallBackTest : public player_test::PlayerFixture {};

TEST_F(LinkCallBackTest, TheSecondRollBackReplacesTheFirst) {
    const std::string first = ZoneLinkFrom(501, "RouN", 100, 200), second = ZoneLinkFrom(501, "Rou", 300, 400);
    wms_NC_CHAR_ZONE_LINK_FROM_CMD(first.data(), int(first.size()));
    wms_NC_CHAR_ZONE_LINK_FROM_CMD(second.data(), int(second.size()));
    MapLinkRecord link;
    ASSERT_TRUE(sp_TakeRollBackLink(*player, &link));
    EXPECT_EQ(link.mlr_Map(), Name3("Rou"));
    EXPECT_EQ(link.mlr_X(), 300);
    EXPECT_EQ(link.mlr_Y(), 400);
    // Taken once: the next link goes where it was asked to.
    EXPECT_FALSE(sp_TakeRollBackLink(*player, &link));
}

TEST_F(LinkCallBackTest, UnsetBytesOfTheRecordAreZero) {
    const std::string p = ZoneLinkFrom(501, "Rou", 300, 400);
    wms_NC_CHAR_ZONE_LINK_FROM_CMD(p.data(), int(p.size()));
    MapLinkRecord link;
    memset(&link, 0xAB, sizeof link);
    ASSERT_TRUE(sp_TakeRollBackLink(*player, &link));
    for (int i : {0, 19, 32, 52, 65, 85, 94, 95, 96}) EXPECT_EQ(link.bytes[i], 0) << i;
}

TEST_F(LinkCallBackTest, StrangersAndShortRecordsChangeNothing) {
    for (const std::string& p : {ZoneLinkFrom(777, "Rou", 1, 2), ZoneLinkFrom(501, "Rou", 1, 2, 31)})
        wms_NC_CHAR_ZONE_LINK_FROM_CMD(p.data(), int(p.size()));
    EXPECT_EQ(sp_GetLinkCallBackEvent(*player), nullptr);
}

TEST_F(LinkCallBackTest, OffTheMapTheEventIsFreedWithoutRunning) {
    int runs = 0, alive = 0;
    sp_SetLinkCallBackEvent(*player, std::make_shared<Counted>(&runs, &alive));
    player->so_SetMode(0);
    EXPECT_TRUE(sp_RunLinkCallBackEvent(*player));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(sp_RunLinkCallBackEvent(*player));
    // A replaced event is freed at once.
    sp_SetLinkCallBackEvent(*player, std::make_shared<Counted>(&runs, &alive));
    sp_SetLinkCallBackEvent(*player, std::make_shared<Counted>(&runs, &alive));
    EXPECT_EQ(alive, 1);
    player->so_SetMode(1);
    EXPECT_TRUE(sp_RunLinkCallBackEvent(*player));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(alive, 0);
}

} // namespace
