// Random option changes, enchant sockets and mount merges over the real
// zoneserver with the database peer. Aldric re-rolls his SilverRing with a
// change stone (12/84 12872 with the new block), takes the options (12/98
// 12872) and the store holds them with a change count of 1 and one stone
// fewer; a refusing database keeps stone and count; a recovery stone brings
// the count back to 0 (12/108 12881). He opens a second socket in his
// IronSword, sets an EnchantDust stone and takes it out again (12/69, 12/65,
// 12/67), the store following each. He merges two mounts: 12/82 12840 once
// the database agreed, the second mount gone from the store; a second merge
// gives the rare mount, which is then refused as a main (12846).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ShopClient.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/EnchantRows.h"
#include "tools/worldgen/ItemUpgradeRows.h"

namespace enchant_process_test {

namespace {

using namespace zone_e2e;
namespace es = worldgen::enchantsample;
namespace us = worldgen::upgradesample;

constexpr uint8_t kRingSlot = 43, kChangeSlot = 44, kRecoverSlot = 45;
constexpr uint64_t kRingReg = 0x0B00000000004301, kChangeReg = 0x0B00000000004401, kRecoverReg = 0x0B00000000004501;
constexpr size_t kRingCount = 36, kRingBlock = 37;

class EnchantProcess : public ZoneProcess {
protected:
    std::optional<peers::StoredItem> StoredItem(uint64_t regNo) {
        for (const peers::StoredItem& i : Stored().items)
            if (i.regNo == regNo) return i;
        return std::nullopt;
    }
    uint32_t LotOf(uint64_t regNo) {
        std::optional<peers::StoredItem> s = StoredItem(regNo);
        return s ? peers::StoredLot(*s) : 0;
    }
    static std::optional<Frame> AnswerOf(Player& p, uint16_t command) {
        return p.Until([command](const Frame& f) { return f.command == command; }, 15000);
    }
};

TEST_F(EnchantProcess, ARingReRolledAcceptedAndItsCountRecovered) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    peers::CharacterItems items = Stored();
    // The ring's head to its option block, one old option {kind 9, 1}.
    std::vector<uint8_t> ring(kRingBlock + 1 + 3, 0);
    ring[kRingBlock] = 2 * 1 | 1;
    ring[kRingBlock + 1] = 9, ring[kRingBlock + 2] = 1;
    std::string error;
    ASSERT_TRUE(items.Add({9, kRingSlot, kRingReg, us::kRing, ring}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kChangeSlot, kChangeReg, es::ChangeStone(), {2}}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kRecoverSlot, kRecoverReg, es::RecoverStone(), {3}}, &error)) << error;
    local_->Items().Put(Character(0).charNo, items);

    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 83), std::string{char(kRingSlot), char(kChangeSlot)}));
    std::optional<Frame> rolled = AnswerOf(p, Command(12, 84));
    ASSERT_TRUE(rolled && rolled->body.size() == 27) << p.Printed();
    ASSERT_EQ(U16(rolled->body, 0), 12872);
    const std::string block = rolled->body.substr(2);
    const size_t options = uint8_t(block[0]) >> 1;
    ASSERT_GE(options, 1u);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return LotOf(kChangeReg) == 1; }));
    ASSERT_TRUE(StoredItem(kRingReg).has_value());
    EXPECT_EQ(StoredItem(kRingReg)->attributes[kRingCount], 1);
    EXPECT_EQ(StoredItem(kRingReg)->attributes[kRingBlock + 1], 9);  // not taken yet

    ASSERT_TRUE(p.client->SendScrambled(Command(12, 97)));
    std::optional<Frame> taken = AnswerOf(p, Command(12, 98));
    ASSERT_TRUE(taken && taken->body.size() == 2) << p.Printed();
    EXPECT_EQ(U16(taken->body, 0), 12872);
    const std::vector<uint8_t> held = StoredItem(kRingReg)->attributes;
    ASSERT_EQ(held.size(), kRingBlock + 1 + 3 * options);
    EXPECT_EQ(std::string(held.begin() + long(kRingBlock), held.end()), block.substr(0, 1 + 3 * options));
    EXPECT_EQ(held[kRingCount], 1);

    // A refusing database: the stone and the count stay.
    local_->ItemPlay().RefuseWith(12875);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 83), std::string{char(kRingSlot), char(kChangeSlot)}));
    std::optional<Frame> refused = AnswerOf(p, Command(12, 84));
    ASSERT_TRUE(refused && refused->body.size() == 27) << p.Printed();
    EXPECT_EQ(U16(refused->body, 0), 12875);
    EXPECT_EQ(LotOf(kChangeReg), 1u);
    EXPECT_EQ(StoredItem(kRingReg)->attributes[kRingCount], 1);
    local_->ItemPlay().RefuseWith(0);

    // A recovery stone lowers the count again.
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 107), std::string{char(kRingSlot), char(1)}));
    std::optional<Frame> recovered = AnswerOf(p, Command(12, 108));
    ASSERT_TRUE(recovered && recovered->body.size() == 2) << p.Printed();
    EXPECT_EQ(U16(recovered->body, 0), 12881);
    EXPECT_EQ(StoredItem(kRingReg)->attributes[kRingCount], 0);
    EXPECT_EQ(LotOf(kRecoverReg), 2u);
    EXPECT_EQ(DatabaseGot(Command(13, 193)), 2u);
}

TEST_F(EnchantProcess, ASocketOpenedAStoneSetAndTakenOut) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    constexpr uint8_t kSwordSlot = 43, kStoneSlot = 44, kOpenerSlot = 45, kRemoverSlot = 46;
    constexpr uint64_t kSwordReg = 0x0B00000000004311, kStoneReg = 0x0B00000000004411,
                       kOpenerReg = 0x0B00000000004511, kRemoverReg = 0x0B00000000004611;
    std::vector<uint8_t> sword(65, 0);
    for (int i = 0; i < 3; ++i) sword[size_t(48 + 3 * i)] = 0xFF, sword[size_t(49 + 3 * i)] = 0xFF;
    sword[57] = 1;  // one socket
    sword[64] = 1;  // an empty option block
    peers::CharacterItems items = Stored();
    std::string error;
    ASSERT_TRUE(items.Add({9, kSwordSlot, kSwordReg, us::kSword, sword}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kStoneSlot, kStoneReg, es::kEnchantDust, {2}}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kOpenerSlot, kOpenerReg, es::SocketOpener(), {2}}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kRemoverSlot, kRemoverReg, es::StoneRemover(), {1}}, &error)) << error;
    local_->Items().Put(Character(0).charNo, items);
    auto word = [](uint8_t slot) { return U16s(uint16_t(9 << 10 | slot)); };
    auto swordBytes = [&] { return StoredItem(kSwordReg)->attributes; };

    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 68), word(kSwordSlot) + word(kOpenerSlot)));
    std::optional<Frame> opened = AnswerOf(p, Command(12, 69));
    ASSERT_TRUE(opened && opened->body.size() == 5) << p.Printed();
    EXPECT_EQ(U16(opened->body, 0), 8352);
    EXPECT_EQ(U16(opened->body, 2), uint16_t(9 << 10 | kSwordSlot));
    EXPECT_EQ(swordBytes()[57], 2);
    EXPECT_EQ(swordBytes()[58], 1);
    EXPECT_EQ(LotOf(kOpenerReg), 1u);
    // Opened once: never again.
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 68), word(kSwordSlot) + word(kOpenerSlot)));
    std::optional<Frame> again = AnswerOf(p, Command(12, 69));
    ASSERT_TRUE(again && again->body.size() == 5) << p.Printed();
    EXPECT_EQ(U16(again->body, 0), 8357);

    ASSERT_TRUE(p.client->SendScrambled(Command(12, 64), word(kSwordSlot) + word(kStoneSlot)));
    std::optional<Frame> set = AnswerOf(p, Command(12, 65));
    ASSERT_TRUE(set && set->body.size() == 7) << p.Printed();
    EXPECT_EQ(U16(set->body, 0), 8320);
    EXPECT_EQ(U16(set->body, 4), es::kEnchantDust);
    EXPECT_EQ(uint8_t(set->body[6]), 0);
    EXPECT_EQ(swordBytes()[48] | swordBytes()[49] << 8, es::kEnchantDust);
    EXPECT_EQ(LotOf(kStoneReg), 1u);

    ASSERT_TRUE(p.client->SendScrambled(Command(12, 66), word(kSwordSlot) + word(kRemoverSlot) + std::string(1, '\0')));
    std::optional<Frame> removed = AnswerOf(p, Command(12, 67));
    ASSERT_TRUE(removed && removed->body.size() == 5) << p.Printed();
    EXPECT_EQ(U16(removed->body, 0), 8336);
    EXPECT_EQ(swordBytes()[48] | swordBytes()[49] << 8, 0xFFFF);
    EXPECT_FALSE(StoredItem(kRemoverReg).has_value());  // the last remover went whole
    EXPECT_TRUE(peers::ServerPeer::WaitFor(
        [&] { return local_->GameLog().FramesOf(Command(1, 1015)).size() == 3u; }));
}

TEST_F(EnchantProcess, TwoMountsMerged) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    constexpr uint8_t kMainSlot = 43, kSecondSlot = 44, kThirdSlot = 45;
    constexpr uint64_t kMainReg = 0x0B00000000004321, kSecondReg = 0x0B00000000004421;
    constexpr uint64_t kThirdReg = 0x0B00000000004521;
    peers::CharacterItems items = Stored();
    std::string error;
    ASSERT_TRUE(items.Add({9, kMainSlot, kMainReg, es::kDustPony, std::vector<uint8_t>(19, 0)}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kSecondSlot, kSecondReg, es::kDustMare, std::vector<uint8_t>(19, 0)}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kThirdSlot, kThirdReg, es::kDustMare, std::vector<uint8_t>(19, 0)}, &error)) << error;
    local_->Items().Put(Character(0).charNo, items);

    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    // One slot for both is refused before anything.
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 81), std::string{char(kMainSlot), char(kMainSlot)}));
    std::optional<Frame> same = AnswerOf(p, Command(12, 82));
    ASSERT_TRUE(same && same->body.size() == 108) << p.Printed();
    EXPECT_EQ(U16(same->body, 0), 12845);

    ASSERT_TRUE(p.client->SendScrambled(Command(12, 81), std::string{char(kMainSlot), char(kSecondSlot)}));
    std::optional<Frame> merged = AnswerOf(p, Command(12, 82));
    ASSERT_TRUE(merged && merged->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(merged->body, 0), 12840);
    EXPECT_FALSE(StoredItem(kSecondReg).has_value());
    ASSERT_TRUE(StoredItem(kMainReg).has_value());
    // The sample's top grade is 0: the merge counts toward a rare mount.
    const std::vector<uint8_t> main = StoredItem(kMainReg)->attributes;
    ASSERT_EQ(main.size(), 19u);
    EXPECT_EQ(main[17] | main[18] << 8, 1);
    EXPECT_EQ(DatabaseGot(Command(13, 172)), 1u);

    // With a merge counted the sample's rare check passes: the next merge
    // takes both mounts and gives the rare DustStallion in a free cell.
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 81), std::string{char(kMainSlot), char(kThirdSlot)}));
    std::optional<Frame> rare = AnswerOf(p, Command(12, 82));
    ASSERT_TRUE(rare && rare->body.size() >= 2) << p.Printed();
    EXPECT_EQ(U16(rare->body, 0), 12840) << LogsOfZone();
    ASSERT_EQ(DatabaseGot(Command(13, 174)), 1u);
    EXPECT_EQ(local_->GameDB().FramesOf(Command(13, 174))[0].frame.body.size() + 2, 345u);
    EXPECT_FALSE(StoredItem(kMainReg).has_value());
    EXPECT_FALSE(StoredItem(kThirdReg).has_value());
    std::optional<peers::StoredItem> stallion;
    for (const peers::StoredItem& i : Stored().items)
        if (i.itemID == es::kDustStallion) stallion = i;
    ASSERT_TRUE(stallion.has_value());
    EXPECT_EQ(stallion->box, 9);

    // A rare mount is no main of a merge: refused before anything is sent.
    ASSERT_TRUE(p.client->SendScrambled(Command(12, 81), std::string{char(stallion->slot), char(kMainSlot)}));
    std::optional<Frame> rareMain = AnswerOf(p, Command(12, 82));
    ASSERT_TRUE(rareMain && rareMain->body.size() == 108) << p.Printed();
    EXPECT_EQ(U16(rareMain->body, 0), 12846);
    EXPECT_EQ(DatabaseGot(Command(13, 172)) + DatabaseGot(Command(13, 174)), 2u);
}

} // namespace

}  // namespace enchant_process_test
