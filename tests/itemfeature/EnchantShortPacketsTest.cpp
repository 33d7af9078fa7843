// The random option, enchant socket and mount merge requests and answers,
// each one byte short of its length: dropped with a line, nothing answered,
// nothing sent, nothing locked.
#include <gtest/gtest.h>

#include <string>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemService.h"
#include "itemfeature/EnchantSocket.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/MoverUpgrade.h"
#include "itemfeature/RandomOptionChange.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "world/OrvelPlayer.h"

namespace {

using Player = OrvelObjectClass::OrvelPlayer;

// Sends packets cut one byte short to ten handlers and then checks once that none of them had an
// effect. Setup makes alice a working player with item boxes and item use installed. Client
// handlers get her as an argument, while the database answers are given her handle in their bytes.
// The checks at the end cover her outgoing packets, recorded calls, the database link, her cell
// locks and the log.
class EnchantShortPackets : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        InstallPlayerItemBoxes();
        item_use::Install();
        alice->so_SetMode(1);
    }
    void TearDown() override {
        // The installed operations belong to the player kind and not to this fixture, so they are
        // taken out before the base tears down.
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }
    databox_test::TestWorld world;
};

TEST_F(EnchantShortPackets, EveryRequestAndAnswerShortOfItsLengthIsDropped) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    struct ClientCase {
        void (*handler)(Player&, const NETCOMMAND*, int);
        // The full length the handler asks for; the packet is built with one byte less.
        int need;
    };
    const ClientCase client[] = {
        {&randopt_change::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ, 4},
        {&randopt_change::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ, 4},
        {&mover_upgrade::sp_NC_ITEM_MOVER_UPGRADE_REQ, 4},
        {&enchant_socket::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ, 6},
        {&enchant_socket::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ, 6},
        {&enchant_socket::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ, 7},
    };
    for (const ClientCase& c : client) {
        zone_test::ExactPacket p(c.need - 1);
        c.handler(*alice, p.data(), p.n);
    }
    struct PeerCase {
        void (*handler)(const NETCOMMAND*, int);
        int need;
    };
    const PeerCase peer[] = {
        {&enchant_socket::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK, 20},
        {&enchant_socket::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK, 28},
        {&enchant_socket::gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK, 17},
    };
    for (const PeerCase& c : peer) {
        zone_test::ExactPacket p(c.need - 1);
        // Alice's handle is written at every even offset from 2 that has room for it. Whichever of
        // these the handler reads, it would find a live player, so the drop must come from the
        // length.
        for (int i = 2; i + 1 < p.n; i += 2) p.Put<uint16_t>(i, Handle(alice));
        c.handler(p.data(), p.n);
    }
    // 13/194's body after its command word: 21 bytes.
    const std::string body(20, '\0');
    // This function is given the player directly, so no handle has to be planted and a body of
    // zeros will do.
    randopt_change::so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(
        *alice, reinterpret_cast<const uint8_t*>(body.data()), int(body.size()));

    EXPECT_TRUE(record_test::Packets(*alice).empty());
    EXPECT_TRUE(record_test::Rec(*alice).calls.empty());
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(ItemDB::LockListOf(*alice)->icl_Count(), 0);
    // Six client requests, three database answers and the random option answer make 10 lines, one
    // for each short packet.
    EXPECT_EQ(record_test::Count(record_test::FilesStartingWith("Assert"), "Short packet"), 10u);
}

} // namespace
