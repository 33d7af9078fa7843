// A whole round of play over real sockets, with the fast clock and the local
// world's peers: in the town, a client kills the drop slime, picks up its
// herbs and its blade and wears the blade, runs to the item merchant to sell
// herbs and buy a dagger, runs back and opens a selling booth from which a
// second client buys arrows, then gives that client the slime's herbs and
// some money in a trade; both log out. Every cell and money change the
// clients are told is followed: at the end the database peer's store holds
// exactly what each client last saw, and both characters' saves reached it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "player/CharacterDataRecords.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/NPCFiles.h"
#include "tools/worldgen/ShopItems.h"

namespace stage_play_process_test {

namespace {

using namespace zone_e2e;
namespace drops = worldgen::drops;
namespace shop = worldgen::shopsample;

constexpr uint16_t kNoItem = 0xFFFF;
constexpr uint16_t kStagePlayArrow = 41;  // 300 in the first character's cell 1, 301 in the second's
constexpr uint8_t kStagePlayArrowSlot = 1;
constexpr uint64_t kArrowPrice = 2;
constexpr uint16_t kArrowsBought = 100;
constexpr uint8_t kShopHerbSlot = 10;  // the merchant's herbs the seller brings
constexpr uint32_t kShopHerbs = 20, kHerbsSold = 5;
constexpr uint64_t kTradeMoney = 50;  // given with the slime's herbs

// The killer starts by the slime, the buyer a little aside; the seller
// shops beside the item merchant and opens his booth beside the buyer, far
// from every NPC.
constexpr int32_t kBuyerX = drops::kTownSlimeX - 150, kBuyerY = drops::kTownSlimeY + 200;
constexpr int32_t kCounterX = shop::kItemMerchantX - 50, kCounterY = shop::kItemMerchantY;
constexpr int32_t kBoothX = kBuyerX - 100, kBoothY = kBuyerY;

std::string StagePlayLe(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}

// An item in a cell: its id and attribute form.
struct Cell {
    uint16_t id = kNoItem;
    std::string attributes;
};
using Cells = std::map<uint16_t, Cell>;  // location (box << 10 | slot) -> item

std::string Show(const Cells& cells) {
    std::string out;
    for (const auto& [location, cell] : cells) {
        char head[40];
        std::snprintf(head, sizeof head, "\n%u/%u id %u:", location >> 10, location & 0x3FF, cell.id);
        out += head;
        for (char c : cell.attributes) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02x", uint8_t(c));
            out += byte;
        }
    }
    return out;
}

// What a client was told of its cells and money, frame by frame: the boxes
// of the login (4/71) and the money of its base record (4/56), then every
// cell change (12/1, 12/2) and money change (4/51).
struct StagePlayTold {
    Cells cells;
    std::set<uint8_t> boxes;
    uint64_t money = 0;
    size_t next = 0;  // the first frame of the player's not read yet

    void Read(const Player& p) {
        for (; next < p.got.size(); ++next) Take(p.got[next]);
    }
    void Put(uint16_t location, uint16_t id, std::string attributes) {
        if (id == kNoItem)
            cells.erase(location);
        else
            cells[location] = {id, std::move(attributes)};
    }
    void Take(const Frame& f) {
        const std::string& b = f.body;
        if (f.command == Command(4, 71) && b.size() >= 3) {
            boxes.insert(uint8_t(b[1]));
            size_t at = 3;
            for (size_t i = 0; i < uint8_t(b[0]); ++i) {
                // {length, location, registration number, id, attributes}
                const size_t length = at < b.size() ? uint8_t(b[at]) : 0;
                if (length < 12 || at + 1 + length > b.size()) break;
                Put(U16(b, at + 1), U16(b, at + 11), b.substr(at + 13, length - 12));
                at += 1 + length;
            }
        } else if (f.command == Command(4, 56) && b.size() >= sizeof(layout::CharBaseRecord)) {
            std::memcpy(&money, b.data() + offsetof(layout::CharBaseRecord, money), 8);
        } else if (f.command == Command(4, 51) && b.size() >= 8) {
            std::memcpy(&money, b.data(), 8);
        } else if (f.command == Command(12, 1) && b.size() >= 6) {
            Put(U16(b, 2), U16(b, 4), b.substr(6));
        } else if (f.command == Command(12, 2) && b.size() >= 5) {
            Put(uint16_t(8 << 10 | uint8_t(b[2])), U16(b, 3), b.substr(5));
        }
    }
    // The cell that holds the first item of that id; 0xFFFF none.
    uint16_t Where(uint16_t id) const {
        for (const auto& [location, cell] : cells)
            if (cell.id == id) return location;
        return 0xFFFF;
    }
};

// The store's items in the boxes the client was shown.
Cells StoreCells(const peers::CharacterItems& items, const std::set<uint8_t>& boxes) {
    Cells out;
    for (const peers::StoredItem& i : items.items)
        if (boxes.count(i.box))
            out[uint16_t(i.box << 10 | i.slot)] = {i.itemID, std::string(i.attributes.begin(), i.attributes.end())};
    return out;
}

class StagePlay : public FastClockProcess {
protected:
    void SetUp() override {
        FastClockProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(Place(0, drops::kTownMap, drops::kTownSlimeX - 60, drops::kTownSlimeY));
        ASSERT_NO_FATAL_FAILURE(Place(1, drops::kTownMap, kBuyerX, kBuyerY));
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = Stored(0);
        std::string error;
        ASSERT_TRUE(items.Add({9, kShopHerbSlot, 0x5100000000000001ull, shop::kHerb, {uint8_t(kShopHerbs)}}, &error))
            << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    peers::CharacterItems Stored(int i) {
        return local_->Items().Get(Character(i).charNo).value_or(peers::CharacterItems{});
    }
    // A frame already received that answers done, else the next one.
    static std::optional<Frame> Seen(Player& p, size_t from, const std::function<bool(const Frame&)>& done,
                                     int ms = 10000) {
        for (size_t i = from; i < p.got.size(); ++i)
            if (done(p.got[i])) return p.got[i];
        return p.Until(done, ms);
    }
    static std::optional<uint16_t> Code(Player& p, uint16_t command, int ms = 15000) {
        std::optional<Frame> f = p.Until([&](const Frame& f) { return f.command == command; }, ms);
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    }
    // Runs from (*x, *y) to (tx, ty) and waits until the run is over (run
    // speed 120 at ten times the speed, and a margin for a loaded host).
    static void RunTo(Player& p, int32_t* x, int32_t* y, int32_t tx, int32_t ty) {
        ASSERT_TRUE(p.client->SendScrambled(Command(8, 5), RunBody(*x, *y, tx, ty)));
        const double length = std::hypot(double(tx - *x), double(ty - *y));
        *x = tx, *y = ty;
        p.Until([](const Frame&) { return false; }, int(length / 120 * 100) + 2000);
    }
    // The item merchant's handle among the monster briefs received.
    static std::optional<uint16_t> Merchant(const Frame& f) {
        std::optional<uint16_t> found;
        auto one = [&](size_t at) {
            if (U16(f.body, at + 3) == worldgen::npcsample::kShopkeeperId &&
                int32_t(U32(f.body, at + 5)) == shop::kItemMerchantX &&
                int32_t(U32(f.body, at + 9)) == shop::kItemMerchantY)
                found = U16(f.body, at);
        };
        if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
        if (f.command == Command(7, 9) && !f.body.empty())
            for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                one(1 + i * kMobBriefSize);
        return found;
    }
    // Logout ready, then the normal logout once it is served; every frame up
    // to the zone closing the connection is kept.
    static void LogOut(Player& a, Player& b) {
        for (Player* p : {&a, &b}) ASSERT_TRUE(p->client->SendScrambled(Command(4, 113)));
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        for (Player* p : {&a, &b}) ASSERT_TRUE(p->client->SendScrambled(Command(3, 24)));
        for (Player* p : {&a, &b}) {
            p->Until([](const Frame&) { return false; }, 15000);
            ASSERT_TRUE(p->client->Peer().WaitClosed(1000)) << p->Printed();
        }
    }
};

TEST_F(StagePlay, KillPickEquipShopBoothAndTradeThenTheStoreHoldsWhatTheClientsLastSaw) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    const uint64_t moneyA = Stored(0).money, moneyB = Stored(1).money;

    // The slime's blade and herbs, picked up once the database has them.
    SlimeKill kill;
    ASSERT_NO_FATAL_FAILURE(KillDropSlime(a, &kill, drops::kTownSlimeX, drops::kTownSlimeY));
    for (uint16_t id : {drops::kBlade, drops::kHerb}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(WalkAndPick(a, kill.items.at(id), &kill.ax, &kill.ay, 10000), 833) << a.Printed();
    }
    auto cellOf = [](uint16_t id) {
        return [id](const Frame& f) { return f.command == Command(12, 1) && f.body.size() >= 6 && U16(f.body, 4) == id; };
    };
    std::optional<Frame> bladeCell = Seen(a, 0, cellOf(drops::kBlade));
    ASSERT_TRUE(bladeCell) << a.Printed();
    ASSERT_EQ(U16(bladeCell->body, 2) >> 10, 9) << "into the inventory";

    // The blade is worn in the weapon hand.
    size_t from = a.got.size();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 15), std::string(1, char(U16(bladeCell->body, 2) & 0x3FF))));
    EXPECT_EQ(Code(a, Command(12, 17)), std::optional<uint16_t>(641)) << a.Printed();
    std::optional<Frame> worn = Seen(a, from, [](const Frame& f) {
        return f.command == Command(12, 2) && f.body.size() >= 5 && U16(f.body, 3) == drops::kBlade;
    });
    ASSERT_TRUE(worn) << a.Printed();
    EXPECT_EQ(uint8_t(worn->body[2]), 12);

    // At the item merchant: five herbs sold, a dagger bought.
    int32_t &ax = kill.ax, &ay = kill.ay;
    ASSERT_NO_FATAL_FAILURE(RunTo(a, &ax, &ay, kCounterX, kCounterY));
    std::optional<Frame> merchantShown = Seen(a, 0, [](const Frame& f) { return Merchant(f).has_value(); }, 20000);
    ASSERT_TRUE(merchantShown) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), U16Body(*Merchant(*merchantShown))));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(15, 11); })) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 6), std::string(1, char(kShopHerbSlot)) + StagePlayLe(kHerbsSold, 4)));
    EXPECT_EQ(Code(a, Command(12, 5)), std::optional<uint16_t>(897)) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 3), StagePlayLe(shop::kDagger, 2) + StagePlayLe(1, 4)));
    EXPECT_EQ(Code(a, Command(12, 4)), std::optional<uint16_t>(513)) << a.Printed();
    // The shop window closes (8/11): an open shop would refuse the trade below.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 11)));

    // Back beside the buyer: a selling booth with the arrows at 2 each on
    // board 0, from which the buyer takes 100.
    ASSERT_NO_FATAL_FAILURE(RunTo(a, &ax, &ay, kBoothX, kBoothY));
    std::string booth(28, '\0');
    booth += StagePlayLe(7, 2) + std::string(1, char(1 << 1 | 1));
    booth += std::string(1, char(kStagePlayArrowSlot)) + std::string(1, '\0') + StagePlayLe(kArrowPrice, 8) + StagePlayLe(0, 2);
    ASSERT_TRUE(a.client->SendScrambled(Command(26, 1), booth));
    EXPECT_EQ(Code(a, Command(26, 2)), std::optional<uint16_t>(2625)) << a.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(26, 13), StagePlayLe(a.handle, 2) + std::string(1, '\0') + StagePlayLe(kArrowsBought, 2)));
    from = b.got.size();
    ASSERT_TRUE(Seen(b, from, cellOf(kStagePlayArrow))) << b.Printed() << LogsOfZone();
    ASSERT_TRUE(a.client->SendScrambled(Command(26, 4)));
    EXPECT_EQ(Code(a, Command(26, 5)), std::optional<uint16_t>(2625)) << a.Printed();

    // A trade: the seller gives the buyer the slime's herbs and some money;
    // the buyer offers nothing; both lock and decide.
    StagePlayTold seen;
    seen.Read(a);
    const uint16_t herbs = seen.Where(drops::kHerb);
    ASSERT_NE(herbs, 0xFFFF) << a.Printed();
    from = b.got.size();
    auto expect = [](Player& p, uint16_t command) {
        return p.Until([&](const Frame& f) { return f.command == Command(19, command); }).has_value();
    };
    ASSERT_TRUE(a.client->SendScrambled(Command(19, 1), U16Body(b.handle)));
    ASSERT_TRUE(expect(b, 2)) << b.Printed() << "\n" << a.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(19, 6)));
    ASSERT_TRUE(expect(a, 9)) << a.Printed();
    ASSERT_TRUE(expect(b, 9)) << b.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(19, 13), std::string(1, char(herbs & 0x3FF))));
    ASSERT_TRUE(expect(a, 15)) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(19, 21), StagePlayLe(kTradeMoney, 8)));
    ASSERT_TRUE(expect(a, 23)) << a.Printed();
    for (Player* p : {&a, &b}) {
        ASSERT_TRUE(p->client->SendScrambled(Command(19, 25)));
        ASSERT_TRUE(expect(*p, 27)) << p->Printed();
    }
    ASSERT_TRUE(a.client->SendScrambled(Command(19, 31)));
    ASSERT_TRUE(expect(a, 33)) << a.Printed();
    ASSERT_TRUE(b.client->SendScrambled(Command(19, 31)));
    ASSERT_TRUE(expect(b, 36)) << b.Printed();
    ASSERT_TRUE(expect(a, 36)) << a.Printed();
    // Each side's answer tells its own cells and money.
    ASSERT_TRUE(Seen(b, from, cellOf(drops::kHerb))) << b.Printed();

    ASSERT_NO_FATAL_FAILURE(LogOut(a, b));

    // Both characters' saves reached the database, and it keeps them.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(16, 1)) == 2; }, 30000));
    std::set<uint32_t> saved;
    for (const auto& r : local_->GameDB().FramesOf(Command(16, 1)))
        if (r.frame.body.size() >= 6) saved.insert(U32(r.frame.body, 2));
    EXPECT_EQ(saved, (std::set<uint32_t>{Character(0).charNo, Character(1).charNo}));
    peers::StoredCharacter kept;
    ASSERT_TRUE(local_->StoredNow(Character(0).charNo, &kept));
    EXPECT_EQ(kept.map, drops::kTownMap);
    EXPECT_NEAR(double(kept.x), double(kBoothX), 1.0);
    EXPECT_NEAR(double(kept.y), double(kBoothY), 1.0);

    // The store holds exactly what each client was last told.
    StagePlayTold toldA, toldB;
    toldA.Read(a);
    toldB.Read(b);
    const peers::CharacterItems storeA = Stored(0), storeB = Stored(1);
    EXPECT_EQ(Show(toldA.cells), Show(StoreCells(storeA, toldA.boxes)));
    EXPECT_EQ(Show(toldB.cells), Show(StoreCells(storeB, toldB.boxes)));
    EXPECT_EQ(toldA.money, storeA.money);
    EXPECT_EQ(toldB.money, storeB.money);

    // And what they saw is the play's outcome.
    EXPECT_EQ(toldA.money,
              moneyA + kHerbsSold * shop::kHerbSell - shop::kDaggerBuy + kArrowsBought * kArrowPrice - kTradeMoney);
    EXPECT_EQ(toldB.money, moneyB - kArrowsBought * kArrowPrice + kTradeMoney);
    EXPECT_EQ(toldA.Where(drops::kBlade), 8 << 10 | 12);
    EXPECT_EQ(toldA.boxes, (std::set<uint8_t>{8, 9, 12, 15}));
    auto lot = [](const StagePlayTold& t, uint16_t id) -> uint64_t {
        const uint16_t at = t.Where(id);
        if (at == 0xFFFF) return 0;
        peers::StoredItem item;
        item.itemID = id;
        item.attributes.assign(t.cells.at(at).attributes.begin(), t.cells.at(at).attributes.end());
        return peers::StoredLot(item);
    };
    EXPECT_EQ(lot(toldA, drops::kHerb), 0u);
    EXPECT_EQ(lot(toldB, drops::kHerb), drops::kHerbLot);
    EXPECT_EQ(lot(toldA, shop::kHerb), kShopHerbs - kHerbsSold);
    EXPECT_NE(toldA.Where(shop::kDagger), 0xFFFF);
    EXPECT_EQ(lot(toldA, kStagePlayArrow), 300u - kArrowsBought);
    EXPECT_EQ(lot(toldB, kStagePlayArrow), 301u + kArrowsBought);
}

} // namespace

}  // namespace stage_play_process_test
