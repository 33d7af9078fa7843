// Buying with guild tokens: the purchase lands in the guild storage the
// buyer has open, the tokens are checked in 64 bits, and the database's
// answer tells the world manager what was spent before the cell applies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemBuy.h"
#include "item/ItemDB.h"
#include "item/ItemPacketHandlers.h"
#include "item/ItemService.h"
#include "item/ItemStorage.h"
#include "item/NPCShop.h"
#include "mob/MobPlayerState.h"
#include "mob/NPCConversation.h"
#include "mob/NPCManager.h"
#include "mob/NPCRole.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/ShopItems.h"
#include "world/ScanTestSupport.h"

namespace {

using namespace record_test;
namespace tokshop = worldgen::shopsample;
// Purchases are driven here from raw request bytes to the packets and errors they cause. The
// fixture puts alice at an open merchant menu, Open gives her a guild storage with a chosen token
// count, Buy feeds the request and Answer plays the database's reply. A test then reads the error
// calls recorded on the player, the captured database packets and the captured world manager
// packets. The reply has to carry the lock index found in the captured request, so a test must
// read that packet before it answers.
constexpr uint32_t kTokenGuild = 91;

// Whatever object is asked about has level 10, so a purchase's outcome does not hang on a level
// set in the player.
struct TokenLevelOps : IdentityOps {
    uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject&) override { return 10; }
};

class GuildTokenBuy : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        // The load returns null on success. Any other result ends SetUp here and prints the
        // world's failure log.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        UsePlayerOps(&ops);
        InstallPlayerItemBoxes();
        scan_test::InitDistanceTable();
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        *alice->so_GetLocation() = {5000, 5000};
        alice->so_ListCheck().lcs_Init(AreaScan::WalkSerials());
        map = std::make_unique<scan_test::ScanMap>(g_OrvelObjectManager);
        map->field.fmb_LinkObject(alice);
        alice->so_SetMode(1);
        // strlen leaves the terminator out of the copy; the name still ends properly because row
        // starts as all zero bytes.
        std::memcpy(row, tokshop::kListNPC, std::strlen(tokshop::kListNPC));
        entry = NPCEntry{row, &role, 77};
        MobPlayerState& s = alice->so_FeatureStateOrMake<MobPlayerState>(ObjectFeature::Mob);
        s.openEntry = &entry;
        s.openHandle = 77;
        s.openMobId = 13;
        NPCConversation::SetMenuLink(*alice, &role);
        // The list is a global, so it is emptied before the sample goes in and again in TearDown.
        // Otherwise one test's goods would show up in the next.
        NPCShop::g_NPCItemList.nilt_Clear();
        NPCShop::g_NPCItemList.nilt_Add({tokshop::kListNPC, {{5, tokshop::kGuildBanner}}});
        GuildStorage::TheGuildStorages().gsm_Clear();
    }
    void TearDown() override {
        NPCShop::g_NPCItemList.nilt_Clear();
        GuildStorage::TheGuildStorages().gsm_Clear();
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }
    // Opens the guild's shared element first and then the storage for the player. With grade false
    // it stops before the withdraw grade is set, so a test can buy in that gap. The returned
    // reference is the live element, and tests change its tokens between purchases.
    GuildStorage::GuildStorageElement& Open(uint64_t tokens, bool grade) {
        PlayerState::Of(*alice)->guildNo = kTokenGuild;
        GuildStorage::GuildStorageElement& e = GuildStorage::TheGuildStorages().gsm_Open(kTokenGuild);
        e.tokens = tokens;
        ItemStorage::sp_GuildStorageOpen(*alice);
        if (grade) ItemStorage::SetGuildWithdrawGrade(*alice, 0);
        return e;
    }
    // The body is two zero bytes, the 16-bit item id and the 32-bit count, both low byte first. A
    // count of 43 ends the body as 2B 00 00 00.
    void Buy(uint32_t count) {
        const uint16_t id = tokshop::kGuildBanner;
        std::vector<uint8_t> body{0, 0, uint8_t(id), uint8_t(id >> 8), uint8_t(count), uint8_t(count >> 8),
                                  uint8_t(count >> 16), uint8_t(count >> 24)};
        ItemBuy::sp_NC_ITEM_BUY_REQ(*alice, reinterpret_cast<const NETCOMMAND*>(body.data()), int(body.size()));
    }
    std::vector<std::string> Calls() {
        // Reading also clears, so each expectation sees just the calls made since the previous
        // read.
        std::vector<std::string> c = Rec(*alice).calls;
        Rec(*alice).calls.clear();
        return c;
    }
    // Packet fields may sit at unaligned offsets, hence the memcpy. A field that would run past
    // the end reads as 0 instead of touching foreign memory.
    template <class T>
    static T At(const std::string& s, size_t o) {
        T v{};
        if (o + sizeof v <= s.size()) std::memcpy(&v, s.data() + o, sizeof v);
        return v;
    }
    // Builds the header the handlers expect: command word, handle and character number, 8 bytes in
    // all, so the tail starts at offset 8. The high byte 13 << 2 is the department shifted into
    // place; 145 gives 91 34 on the wire. Command 145 goes to the success handler, any other to
    // the failure handler.
    void Answer(uint8_t command, std::vector<uint8_t> tail) {
        std::vector<uint8_t> p{command, uint8_t(13 << 2)};
        const uint16_t handle = Handle(alice);
        const uint32_t charNo = Rec(*alice).charNo;
        p.insert(p.end(), {uint8_t(handle), uint8_t(handle >> 8)});
        for (int i = 0; i < 4; ++i) p.push_back(uint8_t(charNo >> (8 * i)));
        p.insert(p.end(), tail.begin(), tail.end());
        GameDBSession s;
        auto* packet = reinterpret_cast<NETCOMMAND*>(p.data());
        if (command == 145) ItemGameDBPackets::gds_NC_ITEMDB_GUILD_TOKEN_BUYALLSUC_ACK(s, packet, int(p.size()));
        else ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK(s, packet, int(p.size()));
    }
    static void Put32(std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    }

    databox_test::TestWorld world;
    TokenLevelOps ops;
    std::unique_ptr<scan_test::ScanMap> map;
    uint8_t row[NPCManager::kRowSize] = {};
    NPCRole_Merchant role{reinterpret_cast<const uint8_t*>("Item\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0")};
    NPCEntry entry;
};

TEST_F(GuildTokenBuy, RefusalsNeedAnOpenStorageItsGradeAndTokensFor64BitProducts) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    // No storage open: 582 on 12/12.
    PlayerState::Of(*alice)->guildNo = kTokenGuild;
    Buy(1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/12 582"});
    // Open, but this opening's grade has not come: no answer, nothing sent.
    GuildStorage::GuildStorageElement& e = Open(300, false);
    Buy(1);
    EXPECT_TRUE(Calls().empty());
    // With the grade in place the refusals below can come from the tokens and the free cells.
    ItemStorage::SetGuildWithdrawGrade(*alice, 0);
    // A banner costs 7, so 43 cost 301 against 300 tokens. For the second case 613566757 x 7 is
    // 4294967299, four more than the tokens held; cut to 32 bits it would be 3 and the purchase
    // would pass.
    struct Case {
        const char* what;
        uint32_t count;
        uint64_t tokens;
    } short_[] = {
        {"43 banners of 7 need 301", 43, 300},
        // 0xFFFFFFFF x 7 wraps to a small number in 32 bits.
        {"a count whose 32-bit product wraps", 0x24924925u, 0xFFFFFFFFull},
    };
    for (const Case& c : short_) {
        SCOPED_TRACE(c.what);
        e.tokens = c.tokens;
        Buy(c.count);
        EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 523"});
    }
    // A full storage: 522.
    e.tokens = 300;
    // Each cell gets a record with its own number. The 300 tokens would pay for a banner, so the
    // lack of room is what refuses it.
    for (int s = 0; s < e.box.ib_Capacity(); ++s) {
        ItemRecord r;
        r.ir_RegNo = 0x900 + s;
        r.ir_ItemID = tokshop::kHerb;
        e.box.ib_MutableCell(s)->iic_Store(r);
    }
    Buy(1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 522"});
    EXPECT_TRUE(db.Sent().empty());
}

TEST_F(GuildTokenBuy, ThePurchaseLandsInTheStorageAfterTheAnswerAndTellsTheWorldManager) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    zone_test::LinkCapture<WorldManagerSession> wm(WorldManagerLinks());
    GuildStorage::GuildStorageElement& e = Open(300, true);
    // Cell 0 is taken, so the purchase has to pick cell 1.
    ItemRecord first;
    first.ir_RegNo = 0x901;
    first.ir_ItemID = tokshop::kHerb;
    e.box.ib_MutableCell(0)->iic_Store(first);
    const uint64_t moneyBefore = PlayerState::Of(*alice)->Money();
    // Five of an item that does not stack: tokens checked for five, one bought for one price.
    Buy(5);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u) << testing::PrintToString(Calls());
    EXPECT_EQ(At<uint16_t>(sent[0], 0), 13 << 10 | 144);
    EXPECT_EQ(At<uint32_t>(sent[0], 8), kTokenGuild);
    EXPECT_EQ(At<uint16_t>(sent[0], 36), ItemBoxType::GuildStorage << 10 | 1);
    EXPECT_EQ(At<uint16_t>(sent[0], 46), tokshop::kGuildBanner);
    EXPECT_EQ(At<uint16_t>(sent[0], 48), 54);
    // The price of one banner; charging for the five asked would give 35.
    EXPECT_EQ(At<uint32_t>(sent[0], 52), 7u);
    // The lock index names the request's record, and the answer must bring it back for the right
    // cell to be freed or filled.
    const uint16_t index = At<uint16_t>(sent[0], 50);
    // Nothing lands before the answer, and the cell is locked meanwhile.
    EXPECT_TRUE(e.box.ib_Cell(1).iic_Item.ir_IsEmpty());
    // A refusal frees the cell: the next purchase takes the same cell.
    std::vector<uint8_t> fail{0x42, 0x02, uint8_t(index), uint8_t(index >> 8)};
    // The tail opens with 0x0242, which is the 578 the player is told, followed by the lock index.
    Answer(146, fail);
    EXPECT_EQ(Calls(), std::vector<std::string>{"error 12/4 578"});
    Buy(1);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(At<uint16_t>(sent[0], 36), ItemBoxType::GuildStorage << 10 | 1);
    // The refused request's index is spent, so the success must quote the one from the new packet.
    const uint16_t second = At<uint16_t>(sent[0], 50);
    std::vector<uint8_t> ok{uint8_t(second), uint8_t(second >> 8)};
    Put32(ok, kTokenGuild);
    Put32(ok, 7);
    Answer(145, ok);
    EXPECT_EQ(e.box.ib_Cell(1).iic_Item.ir_ItemID, tokshop::kGuildBanner);
    const std::vector<std::string> calls = Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "error 12/4 513"), calls.end()) << testing::PrintToString(calls);
    // 29/192: guild and the tokens spent in 64 bits. The ring's 29/147 may follow.
    std::vector<std::string> told = wm.Sent();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(At<uint16_t>(told[0], 0), 29 << 10 | 192);
    // Two bytes of command, four of guild number and eight of tokens.
    EXPECT_EQ(told[0].size(), 14u);
    EXPECT_EQ(At<uint32_t>(told[0], 2), kTokenGuild);
    EXPECT_EQ(At<uint64_t>(told[0], 6), 7u);
    // The database took the tokens; the world manager's 29/193 lowers them here.
    EXPECT_EQ(e.tokens, 300u);
    // A token purchase leaves the buyer's money alone.
    EXPECT_EQ(PlayerState::Of(*alice)->Money(), moneyBefore);
}

} // namespace
