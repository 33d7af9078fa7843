// The account storage over real sockets: a client opens it at the store
// manager (the pages come from the database peer), moves an item in and
// out, splits a stack and moves money both ways. A refusing, late or cut
// database leaves the item totals (inventory and storage) and the money
// totals (carried and stored) as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <map>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/NPCFiles.h"

namespace storage_process_test {

namespace {

using namespace zone_e2e;
namespace npc = worldgen::npcsample;

constexpr int32_t kKeeperX = 1600, kKeeperY = 1400;

std::string Word16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Word64(uint64_t v) {
    std::string s;
    for (int i = 0; i < 8; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}
uint16_t StorageCell(uint8_t box, uint16_t slot) { return uint16_t(box << 10 | slot); }

// What the database holds of a character and his account: the lots of each
// item id over the inventory and the account storage, and the money.
struct StorageTotals {
    std::map<uint16_t, uint64_t> lots;
    uint64_t money = 0;
    bool operator==(const StorageTotals& o) const { return lots == o.lots && money == o.money; }
};

class StorageProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
    }

    StorageTotals Held() {
        const peers::StoredCharacter& c = Character(0);
        StorageTotals t;
        const peers::CharacterItems own = local_->Items().Get(c.charNo).value_or(peers::CharacterItems{});
        const peers::CharacterItems shared =
            local_->Items().Get(peers::ItemDBPlay::kAccountKey | c.userNo).value_or(peers::CharacterItems{});
        for (const peers::CharacterItems* items : {&own, &shared})
            for (const peers::StoredItem& i : items->items)
                if (i.box == 9 || i.box == 6) t.lots[i.itemID] += peers::StoredLot(i);
        t.money = (own.money != 0 || !own.items.empty() ? own.money : c.money) + shared.storageMoney;
        return t;
    }

    std::string Logs() {
        std::string all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(world_.folder))
            if (e.is_regular_file() && e.path().filename().string().rfind("Assert", 0) == 0)
                all += zone_test::ReadFile(e.path());
        return all;
    }
    // In play next to the store manager, with its storage open.
    void OpenStorage(Player* p) {
        *p = Enter(Character(0).id);
        ASSERT_NE(p->handle, 0xFFFF);
        std::optional<uint16_t> keeper;
        ASSERT_TRUE(p->Until([&](const Frame& f) {
            auto one = [&](size_t at) {
                if (U16(f.body, at + 3) == npc::kShopkeeperId && int32_t(U32(f.body, at + 5)) == kKeeperX &&
                    int32_t(U32(f.body, at + 9)) == kKeeperY)
                    keeper = U16(f.body, at);
            };
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    one(1 + i * kMobBriefSize);
            return keeper.has_value();
        }, 20000)) << p->Printed();
        // The keeper asks first (8/28); the client says yes (8/29).
        ASSERT_TRUE(p->client->SendScrambled(Command(8, 10), Word16(*keeper)));
        ASSERT_TRUE(p->Until([](const Frame& f) { return f.command == Command(8, 28); })) << p->Printed();
        ASSERT_TRUE(p->client->SendScrambled(Command(8, 29), std::string(1, '\x01')));
        int pages = 0;
        ASSERT_TRUE(p->Until([&](const Frame& f) { return f.command == Command(15, 8) && ++pages == 4; }))
            << p->Printed() << " asked " << DatabaseGot(Command(13, 68)) << " " << Logs();
        EXPECT_EQ(DatabaseGot(Command(13, 68)), 4u);
    }

    // A request and the first answer of that command; its code.
    std::optional<uint16_t> Ask(Player& p, uint16_t request, const std::string& body, uint16_t answer,
                                size_t codeAt = 0, int timeoutMs = 10000) {
        if (!p.client->SendScrambled(request, body)) return std::nullopt;
        std::optional<Frame> f = p.Until([&](const Frame& f) { return f.command == answer; }, timeoutMs);
        if (!f || f->body.size() < 2) return std::nullopt;
        // A refusal of the zone's own is the 4-byte form: the code first.
        return U16(f->body, f->body.size() >= codeAt + 2 ? codeAt : 0);
    }
    std::optional<uint16_t> Move(Player& p, uint16_t from, uint16_t to, int timeoutMs = 10000) {
        return Ask(p, Command(12, 11), Word16(from) + Word16(to), Command(12, 12), 0, timeoutMs);
    }
    std::optional<uint16_t> Deposit(Player& p, uint64_t amount) {
        return Ask(p, Command(12, 28), Word64(amount), Command(12, 29), 8);
    }
};

TEST_F(StorageProcess, AnItemGoesInAndOutAStackSplitsAndMoneyMovesBothWays) {
    Player p;
    ASSERT_NO_FATAL_FAILURE(OpenStorage(&p));
    const StorageTotals before = Held();
    // The potions of inventory cell 0 into storage cell 0 and back to cell 2.
    EXPECT_EQ(Move(p, StorageCell(9, 0), StorageCell(6, 0)), 577);
    const peers::CharacterItems shared =
        local_->Items().Get(peers::ItemDBPlay::kAccountKey | Character(0).userNo).value_or(peers::CharacterItems{});
    ASSERT_EQ(shared.Box(6).size(), 1u);
    EXPECT_EQ(shared.Box(6)[0].slot, 0);
    EXPECT_EQ(Move(p, StorageCell(6, 0), StorageCell(9, 2)), 577);
    // 100 of the 300 arrows of cell 1 into cell 3.
    EXPECT_EQ(Ask(p, Command(12, 13), Word16(StorageCell(9, 1)) + Word16(StorageCell(9, 3)) + std::string("\x64\0\0\0", 4),
                  Command(12, 14)),
              1089);
    EXPECT_EQ(Deposit(p, 300), 3968);
    EXPECT_EQ(Ask(p, Command(12, 30), Word64(100), Command(12, 31), 8), 3968);
    const peers::CharacterItems own = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
    EXPECT_EQ(own.money, Character(0).money - 200);
    std::map<uint16_t, uint32_t> arrows;
    for (const peers::StoredItem& i : own.Box(9))
        if (i.itemID == 41) arrows[i.slot] = peers::StoredLot(i);
    EXPECT_EQ(arrows, (std::map<uint16_t, uint32_t>{{1, 200}, {3, 100}}));
    EXPECT_EQ(Held(), before);
    EXPECT_EQ(Held().lots.at(41), before.lots.at(41));
}

TEST_F(StorageProcess, ARefusingOrLateDatabaseLosesNothing) {
    Player p;
    ASSERT_NO_FATAL_FAILURE(OpenStorage(&p));
    const StorageTotals before = Held();
    local_->ItemPlay().RefuseWith(777);
    EXPECT_EQ(Move(p, StorageCell(9, 0), StorageCell(6, 0)), 777);
    EXPECT_EQ(Deposit(p, 300), 777);
    EXPECT_EQ(Held(), before);
    local_->ItemPlay().RefuseWith(0);

    // Held answers: the second request waits its turn; the first applies late.
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 11), Word16(StorageCell(9, 0)) + Word16(StorageCell(6, 4))));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 40)) == 2; }));
    EXPECT_EQ(Move(p, StorageCell(9, 1), StorageCell(6, 5)), 578);
    EXPECT_EQ(Deposit(p, 10), 3969);
    local_->ItemPlay().Release();
    std::optional<Frame> late = p.Until([](const Frame& f) { return f.command == Command(12, 12); });
    ASSERT_TRUE(late) << p.Printed();
    EXPECT_EQ(U16(late->body, 0), 577);
    EXPECT_EQ(Held(), before);
}

TEST_F(StorageProcess, ACutDatabaseLinkLosesNothing) {
    Player p;
    ASSERT_NO_FATAL_FAILURE(OpenStorage(&p));
    const StorageTotals before = Held();
    local_->ItemPlay().CloseOn(Command(13, 95), true);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 28), Word64(250)));
    // The request is in doubt: the zone frees it and cuts the player.
    p.Until([](const Frame&) { return false; }, 5000);
    // The database applied it before the link went: money moved, none lost.
    const peers::CharacterItems shared =
        local_->Items().Get(peers::ItemDBPlay::kAccountKey | Character(0).userNo).value_or(peers::CharacterItems{});
    EXPECT_EQ(shared.storageMoney, 250u);
    EXPECT_EQ(Held(), before);
}

// The database peer alone: the guild storage's money taken out (13/116)
// pays the character and lowers the guild's storage together, or changes
// neither.
class GuildMoneyPeer : public ::testing::Test {
protected:
    static constexpr uint32_t kChar = 111, kGuild = 5;
    static constexpr uint32_t kGuildEntry = peers::kGuildKey | kGuild;
    void SetUp() override {
        peers::CharacterStore store;
        std::string error;
        ASSERT_TRUE(store.Parse("character user=11 char=111 id=Aldric class=1 level=3 map=Rou x=10 y=20\n", &error));
        world = std::make_unique<peers::LocalWorld>(store);
        peers::CharacterItems items;
        ASSERT_TRUE(items.Parse("money 1000\n", &error)) << error;
        world->Items().Put(kChar, items);
        peers::CharacterItems guild;
        guild.storageMoney = 500;
        world->Items().Put(kGuildEntry, guild);
        ASSERT_TRUE(world->Start("127.0.0.1", {}));
        link = std::make_unique<peers::TcpPeer>();
        ASSERT_TRUE(link->Connect("127.0.0.1", world->BoundPorts().gameDB));
        auto ready = link->ReceiveFrame();
        ASSERT_TRUE(ready && ready->command == peers::Command(2, 1));
        link->SendFrame(peers::Command(2, 2), std::string("\x06\x02\x00\x00\x00\x01\x00", 7));
        auto confirm = link->ReceiveFrame();
        ASSERT_TRUE(confirm && confirm->command == peers::Command(2, 3));
    }
    // 13/116 for the amount; the answer's {money, code}.
    std::pair<uint64_t, uint16_t> Withdraw(uint64_t amount, uint32_t guild = kGuild) {
        std::string b = Word16(0x21);
        const uint32_t charNo = kChar;
        b.append(reinterpret_cast<const char*>(&charNo), 4);
        b += Word16(9);
        b.append(reinterpret_cast<const char*>(&guild), 4);
        b += Word64(amount);
        link->SendFrame(peers::Command(13, 116), b);
        auto a = link->ReceiveFrame(5000);
        if (!a || a->command != peers::Command(13, 117) || a->body.size() != 18) return {0, 0};
        EXPECT_EQ(U16(a->body, 6), 9u);  // the lock index
        uint64_t money = 0;
        std::memcpy(&money, a->body.data() + 8, 8);
        return {money, U16(a->body, 16)};
    }
    uint64_t Carried() { return world->Items().Get(kChar)->money; }
    uint64_t Stored() { return world->Items().Get(kGuildEntry)->storageMoney; }

    std::unique_ptr<peers::LocalWorld> world;
    std::unique_ptr<peers::TcpPeer> link;
};

TEST_F(GuildMoneyPeer, TheGuildStoragePaysTheCharacterBothOrNeither) {
    EXPECT_EQ(Withdraw(200), std::make_pair(uint64_t(300), uint16_t(5248)));
    EXPECT_EQ(Carried(), 1200u);
    EXPECT_EQ(Stored(), 300u);
    // More than the storage holds, no guild, a refusing database: nothing moves.
    EXPECT_NE(Withdraw(301).second, 5248);
    EXPECT_NE(Withdraw(10, 0).second, 5248);
    world->ItemPlay().RefuseWith(777);
    EXPECT_EQ(Withdraw(10).second, 777);
    world->ItemPlay().RefuseWith(0);
    EXPECT_EQ(Carried() + Stored(), 1500u);
    EXPECT_EQ(Carried(), 1200u);
}

} // namespace

}  // namespace storage_process_test
