/*
 * Sets up a street market without a network: traders get a session, money and an item box, and
 * request handlers are called directly with hand-built bodies. What a player is told is read from
 * his output batch, or from the recorded error codes when no trade answer came. A trade that goes
 * to the database returns 0, and the test then turns the captured request into an answer with
 * AnswerTrade. Booths and installed services are global, so TearDown has to remove them again for
 * the next test.
 */
#pragma once
// Players on a map that allows booths, with item boxes, money and the
// sample item table; the database link captured. Requests are sent as the
// client would (command word first) and the frames each player got are read
// back from his batch.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/BoothManager.h"
#include "item/BoothRequests.h"
#include "item/BoothStall.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemService.h"
#include "item/PlayerMoney.h"
#include "player/PlayerHooks.h"
#include "player/PlayerState.h"
#include "server/ClientSession.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "tools/worldgen/BoothRows.h"
#include "tools/worldgen/ShopItems.h"
#include "world/WorldServiceImpl.h"
#include "world/FieldListRow.h"
#include "world/MoveFixture.h"
#include "world/ObjectMode.h"

namespace booth_test {

using Player = OrvelObjectClass::OrvelPlayer;
namespace shop = worldgen::shopsample;
constexpr uint16_t kHerb = shop::kHerb;      // stacks to 50
constexpr uint16_t kDagger = shop::kDagger;  // does not stack
constexpr uint16_t kWanted = worldgen::boothsample::kBoothHerb;  // stacks to 50, may be wanted

// The upper six bits hold the department and the lower ten the command: 13/85 is 13 * 1024 + 85 =
// 13397. cmd must stay under 1024.
inline uint16_t Word(uint32_t dept, uint32_t cmd) { return uint16_t(dept << 10 | cmd); }

template <class T>
T At(const std::string& s, size_t o) {
    // A read past the end gives zero instead of touching memory outside the body, so check a
    // frame's size before reading anything into a zero.
    T v{};
    if (o + sizeof v <= s.size()) std::memcpy(&v, s.data() + o, sizeof v);
    return v;
}

// Little-endian request bodies.
struct Body {
    std::vector<uint8_t> b;
    Body& u8(uint8_t v) { return b.push_back(v), *this; }
    // Low byte first, and wider values are built from two halves: u32(0x01020304) appends 04 03 02
    // 01.
    Body& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    Body& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    Body& u64(uint64_t v) { return u32(uint32_t(v)).u32(uint32_t(v >> 32)); }
    Body& zeros(size_t n) { return b.insert(b.end(), n, 0), *this; }
};

struct Offer {
    uint8_t slot, board;
    uint64_t price;
    // For a buying booth, how many units this entry will take; the selling tests leave it 0.
    uint16_t wanted = 0;
};

// Distinct numbers for each player, and the codes told to them.
struct BoothOps : move_test::TestPlayerOps {
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override { return 7000u + self.so_OwnHandle(); }
    uint32_t sp_GetUserNo(const OrvelObjectClass::OrvelObject& self) override { return 8000u + self.so_OwnHandle(); }
    bool sp_MakeTentBriefInfo(OrvelObjectClass::OrvelObject& self) override {
        return PlayerHooks::sp_MakeTentBriefInfo(static_cast<Player&>(self));
    }
};

class BoothFixture : public move_test::MoveFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        SetUpMap(MapFileWriter::BlockBitmap::ForSize(4000, 4000));
        InstallWorldService();
        // The map is there only after SetUpMap, and its row must allow booths before a test opens
        // one.
        map->row[FieldListRow::kBooth] = 1;
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &boothOps);
        InstallPlayerItemBoxes();
        booth::ClearBoothManagers();
        booth::ClearPlayerBooths();
    }
    void TearDown() override {
        // The order matters: booths close while their owners and the map are still there, then the
        // players let go of their sessions, and only then does the base tear down.
        for (Player* p : players) booth::CloseStreetBooth(*p);
        for (Player* p : players) p->so_ply_SetClientSession(nullptr);
        MoveFixture::TearDown();
        WorldService::Install(nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        booth::ClearBoothManagers();
        booth::ClearPlayerBooths();
    }
    Player* Trader(int32_t x, int32_t y, uint64_t money = 100000) {
        Player* p = AddPlayer(x, y);
        // A real session: the database's answers are for players still here.
        sessions.push_back(std::make_unique<ClientSession>());
        p->so_ply_SetClientSession(sessions.back().get());
        p->sp_OutputBatch().pcb_Clear();
        p->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        PlayerMoney::sp_SetMoney(*p, money);
        booth::SetCharacterBoothSize(*p, booth::kEntries);
        return p;
    }
    static ItemRecord Herb(uint64_t regNo, uint8_t lot, uint16_t id = kHerb) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        r.ir_Attr[0] = lot;
        return r;
    }
    static ItemRecord Dagger(uint64_t regNo) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = kDagger;
        r.ir_Attr[64] = 1;
        return r;
    }
    static void Put(Player& p, uint16_t slot, const ItemRecord& r) {
        PlayerItems::OfPlayer(p).inventory.inventory.ib_MutableCell(slot)->iic_Store(r);
    }
    static const ItemInventoryCell& Cell(Player& p, uint16_t slot) {
        return PlayerItems::OfPlayer(p).inventory.inventory.ib_Cell(slot);
    }
    static uint32_t Lot(Player& p, uint16_t slot) {
        const ItemInventoryCell& c = Cell(p, slot);
        return c.iic_Item.ir_IsEmpty() ? 0 : c.iic_GetLot();
    }
    static void Send(void (*h)(Player&, const NETCOMMAND*, int), Player& p, const Body& body) {
        // Two zero bytes hold the place of the command word. The caller names the handler, so
        // nothing here picks it by that word.
        std::vector<uint8_t> f{0, 0};
        f.insert(f.end(), body.b.begin(), body.b.end());
        h(p, reinterpret_cast<const NETCOMMAND*>(f.data()), int(f.size()));
    }
    static Body OpenBody(bool selling, const std::vector<Offer>& offers) {
        Body b;
        // The last byte of the head packs the offer count above the selling bit: one offer for
        // sale is 1 << 1 | 1 = 3, two wanted entries are 4. More than 127 offers would not fit. An
        // offer then takes 12 bytes.
        b.zeros(28).u16(7).u8(uint8_t(offers.size() << 1 | (selling ? 1 : 0)));
        for (const Offer& o : offers) b.u8(o.slot).u8(o.board).u64(o.price).u16(o.wanted);
        return b;
    }
    // The code of the last 26/2 after opening (0: none came).
    uint16_t Open(Player& p, bool selling, const std::vector<Offer>& offers) {
        p.sp_OutputBatch().pcb_Clear();
        Send(booth::sp_NC_BOOTH_OPEN_REQ, p, OpenBody(selling, offers));
        const std::string answer = move_test::LastBody(p, Word(26, 2));
        return answer.size() >= 2 ? At<uint16_t>(answer, 0) : 0;
    }
    // The code of the visitor's last 26/14 (or 12/4) after a trade request.
    uint16_t Trade(Player& visitor, Player& owner, uint8_t index, uint16_t units) {
        visitor.sp_OutputBatch().pcb_Clear();
        boothOps.errors.clear();
        Send(booth::sp_NC_BOOTH_ITEMTRADE_REQ, visitor, Body().u16(uint16_t(owner.so_GetHandle())).u8(index).u16(units));
        const std::string answer = move_test::LastBody(visitor, Word(26, 14));
        // Without a 26/14 the last recorded error code counts. 0 means the visitor was told
        // nothing, which is how a trade waiting for the database looks.
        if (answer.size() >= 2) return At<uint16_t>(answer, 0);
        return boothOps.errors.empty() ? 0 : boothOps.errors.back().second;
    }
    // 13/86 as the database answers a request (its head copied).
    static void AnswerTrade(const std::string& request, uint32_t kind, uint16_t units, uint16_t code) {
        // The low ten bits are the command. 13/83 has the item number at 27, the split and merge
        // requests two bytes later at 29, and the answer must name the same item.
        const uint16_t command = At<uint16_t>(request, 0) & 0x3FF;
        Body b;
        b.u16(Word(13, 86));
        b.u16(At<uint16_t>(request, 2)).u32(At<uint32_t>(request, 4)).u16(At<uint16_t>(request, 8));
        b.u32(At<uint32_t>(request, 10)).u16(At<uint16_t>(request, 22)).u16(At<uint16_t>(request, 24)).u32(kind);
        b.u64(At<uint64_t>(request, command == 83 ? 27 : 29)).u16(units).u16(code);
        booth::gds_NC_ITEMDB_BOOTHTRADE_ACK(reinterpret_cast<const NETCOMMAND*>(b.b.data()), int(b.b.size()));
    }
    booth::BoothManager& Index() { return booth::BoothManagerOf(*map->map); }

    databox_test::TestWorld world;
    BoothOps boothOps;
    // Owned here, since players are given bare pointers; unique_ptr keeps a session at its address
    // when the vector grows.
    std::vector<std::unique_ptr<ClientSession>> sessions;
};

} // namespace booth_test
