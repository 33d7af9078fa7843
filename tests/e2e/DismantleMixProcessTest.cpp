// Dismantling, the item mix and a mystery vault box over the real zoneserver, at the sample
// town's store manager (any NPC in talk will do): Aldric holds IronSwords,
// a stack of five Mirel and five PresentBoxes. A level-3 sword yields 25
// Mirel (portions of 10, 10 and 5; the 5 tops up his stack); two swords of
// level 1 mix with a PresentBox into a TrainingSword. A refusing database,
// an answer held back and a link cut after the request leave the store and
// what the client is shown unchanged.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ShopClient.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/MixRows.h"

namespace dismantle_mix_process_test {

namespace {

using namespace zone_e2e;
namespace ms = worldgen::mixsample;

// Cells of box 9 that SetUp fills for each test. Their order is also the order of the registration
// numbers, 0x53000001 for cell 38 up to 0x53000008 for cell 45, and the link-cut test searches for
// those numbers by their lowest byte.
constexpr uint8_t kLevel3Sword = 38, kMirelStack = 39, kLevel0Sword = 40, kLevel1SwordA = 41, kLevel1SwordB = 42,
                  kCatalyst = 43, kVaultBox = 44, kBlankBox = 45;

// Builds the 65 stored bytes of a sword, all zero but the first and the last: SwordForm(3) has 3
// at index 0 and 1 at index 64.
std::vector<uint8_t> SwordForm(uint8_t level) {
    std::vector<uint8_t> a(65, 0);
    a[0] = level;
    a[64] = 1;  // an empty option block
    return a;
}

class DismantleMixProcess : public ShopProcess {
protected:
    // Adds the test's items to the stored character before a test logs him in. The edit is made on
    // a local copy, so the store sees none of it until the Put at the end.
    void SetUp() override {
        ShopProcess::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here before the fixture is used.
        if (IsSkipped() || HasFatalFailure()) return;
        peers::CharacterItems items = Stored();
        std::string error;
        ASSERT_TRUE(items.Add({9, kLevel3Sword, 0x53000001, ms::kSword, SwordForm(3)}, &error)) << error;
        // For a stack the last field is a single byte, the lot, which StoredLot reads back; the
        // swords carry the full 65 bytes instead.
        ASSERT_TRUE(items.Add({9, kMirelStack, 0x53000002, ms::kMirel, {5}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kLevel0Sword, 0x53000003, ms::kSword, SwordForm(0)}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kLevel1SwordA, 0x53000004, ms::kSword, SwordForm(1)}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kLevel1SwordB, 0x53000005, ms::kSword, SwordForm(1)}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kCatalyst, 0x53000006, ms::kPresentBox, {5}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kVaultBox, 0x53000007, ms::kVaultBox, {1}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kBlankBox, 0x53000008, ms::kBlankBox, {1}}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    // In play with the store manager in talk (its 8/28 received).
    Player TalkToNPC() {
        // Logs in, picks the store manager's handle out of the frames that show NPCs, then opens
        // the talk with it. The ASSERT macros need a void function, so failures here are only
        // recorded and each test checks HasFailure() right after the call.
        Player p = Enter(Character(0).id);
        EXPECT_NE(p.handle, 0xFFFF);
        std::optional<uint16_t> keeper;
        p.Until([&](const Frame& f) {
            // Reads one NPC record starting at `at`: handle at +0, id at +3 and two signed 32-bit
            // values at +5 and +9. All three must match, so another NPC with the same id elsewhere
            // is not taken.
            auto one = [&](size_t at) {
                if (U16(f.body, at + 3) == worldgen::npcsample::kShopkeeperId && int32_t(U32(f.body, at + 5)) == 1600 &&
                    int32_t(U32(f.body, at + 9)) == 1400)
                    keeper = U16(f.body, at);
            };
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
            // 7/9 carries a count byte and then records back to back, so record i starts at 1 + i
            // * kMobBriefSize. The second condition stops at a record the body does not hold in
            // full, whatever the count says.
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    one(1 + i * kMobBriefSize);
            return keeper.has_value();
        }, 20000);
        EXPECT_TRUE(keeper) << p.Printed();
        // Without a handle there is nothing to talk to, and reading the empty optional below would
        // be undefined.
        if (!keeper) return p;
        EXPECT_TRUE(p.client->SendScrambled(Command(8, 10), U16s(*keeper)));
        EXPECT_TRUE(p.Until([](const Frame& f) { return f.command == Command(8, 28); })) << p.Printed();
        return p;
    }
    // Waits up to 15 seconds for the answer and reads its leading 16-bit code. No answer, or one
    // too short for a code, gives nullopt, which compares unequal to every expected code and so
    // fails the caller's check.
    static std::optional<uint16_t> Code(Player& p, uint16_t command) {
        std::optional<Frame> f = p.Until([&](const Frame& g) { return g.command == command; }, 15000);
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    }
    // Sends the cell as one byte and takes the next 12/43 as the answer. Nothing ties an answer to
    // its request, so with two requests open the one answered first is returned.
    std::optional<uint16_t> Dismantle(Player& p, uint8_t slot) {
        EXPECT_TRUE(p.client->SendScrambled(Command(12, 42), std::string(1, char(slot))));
        return Code(p, Command(12, 43));
    }
    // The body is the cell, then box 9. The braces matter: they list the bytes, while the
    // parentheses used in Dismantle mean a count and a character.
    std::optional<uint16_t> Open(Player& p, uint8_t slot) {
        EXPECT_TRUE(p.client->SendScrambled(Command(12, 21), std::string{char(slot), char(9)}));
        return Code(p, Command(12, 22));
    }
    // The order of the bytes is part of the request: the catalyst's cell first, then the two
    // swords to be mixed.
    std::optional<uint16_t> Mix(Player& p, uint8_t catalyst, uint8_t a, uint8_t b) {
        EXPECT_TRUE(p.client->SendScrambled(Command(12, 105), std::string{char(catalyst), char(a), char(b)}));
        return Code(p, Command(12, 106));
    }
    // Whether the client was shown a changed cell (12/1, 12/2) since the
    // frame at `from`, after a second of listening.
    static bool ShownChangeSince(Player& p, size_t from) {
        // The predicate is never true, so this only collects frames into p.got for one second.
        p.Until([](const Frame&) { return false; }, 1000);
        for (size_t i = from; i < p.got.size(); ++i)
            if (p.got[i].command == Command(12, 1) || p.got[i].command == Command(12, 2)) return true;
        return false;
    }
    // What the store holds: the count of each item id in the inventory.
    struct Totals {
        // mirel and catalysts are sums of stack lots; swords, products, boxes and potionCells
        // count cells, whatever those cells hold.
        uint32_t mirel = 0, swords = 0, catalysts = 0, products = 0, boxes = 0, potionCells = 0;
        uint64_t money = 0;
        size_t cells = 0;
        // Compares every field, money and cell count included, so one EXPECT_EQ(Now(), before)
        // covers the whole tally. It does not see an item moved to another cell or a sword's level
        // changed.
        bool operator==(const Totals&) const = default;
    };
    // Reads the store afresh on each call and tallies box 9 only, so it shows what the database
    // holds and not what the client was told.
    Totals Now() {
        const peers::CharacterItems items = Stored();
        Totals t;
        t.money = items.money;
        for (const peers::StoredItem& i : items.items) {
            if (i.box != 9) continue;
            ++t.cells;
            if (i.itemID == ms::kMirel) t.mirel += peers::StoredLot(i);
            if (i.itemID == ms::kSword) ++t.swords;
            if (i.itemID == ms::kPresentBox) t.catalysts += peers::StoredLot(i);
            if (i.itemID == ms::kProduct) ++t.products;
            if (i.itemID == ms::kVaultBox) ++t.boxes;
            if (i.itemID == ms::kPotion) ++t.potionCells;
        }
        return t;
    }
};

TEST_F(DismantleMixProcess, ALevelThreeSwordBecomesTwentyFiveMirel) {
    Player p = TalkToNPC();
    if (HasFailure()) return;
    const Totals before = Now();
    // 5760 is the code of a dismantling that went through; by the time it arrives the store must
    // already hold the result, since Now() is read without waiting.
    EXPECT_EQ(Dismantle(p, kLevel3Sword), std::optional<uint16_t>(5760)) << p.Printed();
    const Totals after = Now();
    EXPECT_EQ(after.mirel, before.mirel + ms::kLevelThreeWeaponYield);
    EXPECT_EQ(after.swords, before.swords - 1);
    const peers::CharacterItems items = Stored();
    EXPECT_EQ(Cell(items, kLevel3Sword), nullptr);
    ASSERT_NE(Cell(items, kMirelStack), nullptr);
    EXPECT_EQ(peers::StoredLot(*Cell(items, kMirelStack)), 10u);  // the last portion of 5 topped it up
    // The sword's cell empties and the two portions of 10 take new cells; the portion of 5 joins
    // the old stack, 5 + 5 = 10, and takes none. The net is one cell more.
    EXPECT_EQ(after.cells, before.cells - 1 + 2);
    const auto requests = local_->GameDB().FramesOf(Command(13, 118));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(uint8_t(requests[0].frame.body.at(25)), 3);  // three portions

    // The client was shown the new Mirel: a cell change names the product.
    bool shown = false;
    // Searches the whole body for the item id's two bytes, so the check does not depend on where
    // the frame keeps them.
    for (const Frame& f : p.got)
        shown = shown || ((f.command == Command(12, 1) || f.command == Command(12, 2)) &&
                          f.body.find(U16s(ms::kMirel)) != std::string::npos);
    EXPECT_TRUE(shown) << p.Printed();

    // Not a piece of equipment: refused before the database hears of it.
    EXPECT_EQ(Dismantle(p, kMirelStack), std::optional<uint16_t>(5769));
    // SetUp puts nothing in cell 200, and an empty cell has a code of its own, different from that
    // of a wrong kind of item.
    EXPECT_EQ(Dismantle(p, 200), std::optional<uint16_t>(5766));
    EXPECT_EQ(DatabaseGot(Command(13, 118)), 1u);
}

TEST_F(DismantleMixProcess, ARefusedOrLateDismantlingChangesNothingUntilTheSuccess) {
    Player p = TalkToNPC();
    if (HasFailure()) return;
    const Totals before = Now();
    // The database's refusal code is expected to reach the client unchanged. RefuseWith(0) below
    // ends the refusing.
    local_->ItemPlay().RefuseWith(5766);
    EXPECT_EQ(Dismantle(p, kLevel0Sword), std::optional<uint16_t>(5766)) << p.Printed();
    EXPECT_EQ(Now(), before);
    local_->ItemPlay().RefuseWith(0);

    // Held: the client keeps the piece meanwhile and a second request finds
    // the list busy.
    local_->ItemPlay().HoldAnswers(-1);
    // Marks the frame count before the request goes out, so that any cell change from here on is
    // caught.
    const size_t sent = p.got.size();
    // Sent by hand because Dismantle would wait for an answer that is being held back.
    EXPECT_TRUE(p.client->SendScrambled(Command(12, 42), std::string(1, char(kLevel0Sword))));
    // The refused request was the first and this is the second. Waiting until the database has it
    // makes sure the first dismantling is still open when the next one is sent.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 118)) == 2u; }));
    EXPECT_EQ(Dismantle(p, kLevel3Sword), std::optional<uint16_t>(5768));
    EXPECT_FALSE(ShownChangeSince(p, sent)) << p.Printed();
    local_->ItemPlay().Release();
    // The busy answer was already taken above, so the next 12/43 belongs to the held request for
    // the level-0 sword.
    EXPECT_EQ(Code(p, Command(12, 43)), std::optional<uint16_t>(5760)) << p.Printed();
    EXPECT_EQ(Now().mirel, before.mirel + 1);  // row 0 yields one
    EXPECT_EQ(Now().swords, before.swords - 1);
}

TEST_F(DismantleMixProcess, TwoUpgradedSwordsAndACatalystMakeTheProduct) {
    Player p = TalkToNPC();
    if (HasFailure()) return;
    const Totals before = Now();
    // One cell offered twice, and a sword below the least level: refused.
    EXPECT_EQ(Mix(p, kCatalyst, kLevel1SwordA, kLevel1SwordA), std::optional<uint16_t>(14278)) << p.Printed();
    EXPECT_EQ(Mix(p, kCatalyst, kLevel1SwordA, kLevel0Sword), std::optional<uint16_t>(14273));
    // A sword offered in the catalyst's place has its own refusal code, though the two swords
    // after it would do.
    EXPECT_EQ(Mix(p, kLevel0Sword, kLevel1SwordA, kLevel1SwordB), std::optional<uint16_t>(14277));
    // The three refusals above are all decided before the database is asked.
    EXPECT_EQ(DatabaseGot(Command(13, 203)), 0u);
    EXPECT_EQ(Mix(p, kCatalyst, kLevel1SwordA, kLevel1SwordB), std::optional<uint16_t>(14272)) << p.Printed();
    const Totals after = Now();
    EXPECT_EQ(after.catalysts, before.catalysts - 1);
    EXPECT_EQ(after.swords, before.swords - 2);
    EXPECT_EQ(after.products, before.products + 1);
    const peers::CharacterItems items = Stored();
    ASSERT_NE(Cell(items, kCatalyst), nullptr);
    EXPECT_EQ(peers::StoredLot(*Cell(items, kCatalyst)), 4u);
    bool shown = false;
    for (const Frame& f : p.got)
        shown = shown || ((f.command == Command(12, 1) || f.command == Command(12, 2)) &&
                          f.body.find(U16s(ms::kProduct)) != std::string::npos);
    EXPECT_TRUE(shown) << p.Printed();
}

TEST_F(DismantleMixProcess, ARefusedOrLateMixKeepsTheCatalystWhole) {
    Player p = TalkToNPC();
    if (HasFailure()) return;
    const Totals before = Now();
    local_->ItemPlay().RefuseWith(14279);
    EXPECT_EQ(Mix(p, kCatalyst, kLevel1SwordA, kLevel1SwordB), std::optional<uint16_t>(14279)) << p.Printed();
    EXPECT_EQ(Now(), before);
    local_->ItemPlay().RefuseWith(0);
    local_->ItemPlay().HoldAnswers(-1);
    const size_t sent = p.got.size();
    EXPECT_TRUE(p.client->SendScrambled(Command(12, 105), std::string{char(kCatalyst), char(kLevel1SwordA),
                                                                      char(kLevel1SwordB)}));
    // Two requests by now: the refused one and the held one.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 203)) == 2u; }));
    EXPECT_FALSE(ShownChangeSince(p, sent)) << p.Printed();
    local_->ItemPlay().Release();
    EXPECT_EQ(Code(p, Command(12, 106)), std::optional<uint16_t>(14272)) << p.Printed();
    EXPECT_EQ(Now().catalysts, before.catalysts - 1);
}

TEST_F(DismantleMixProcess, AVaultBoxOpensIntoWhatItDraws) {
    Player p = TalkToNPC();
    if (HasFailure()) return;
    const Totals before = Now();
    // 1792 answers the opening itself, not its outcome: the refusal test gets the same code. The
    // store therefore has to be polled until the box is gone.
    EXPECT_EQ(Open(p, kVaultBox), std::optional<uint16_t>(1792)) << p.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Now().boxes == 0u; }));
    const Totals after = Now();
    // The group of 1000 always gives its potions, in a cell of their own.
    EXPECT_EQ(after.potionCells, before.potionCells + 1);
    const auto requests = local_->GameDB().FramesOf(Command(13, 158));
    ASSERT_EQ(requests.size(), 1u);
    const size_t made = uint8_t(requests[0].frame.body.at(18));
    EXPECT_GE(made, 1u);
    // Each item made takes a cell of its own and the box gives up one: with three made, the
    // inventory grows by two cells.
    EXPECT_EQ(after.cells, before.cells - 1 + made);
    EXPECT_TRUE(p.Until([](const Frame& f) {
        return f.command == Command(12, 1) && f.body.find(U16s(ms::kPotion)) != std::string::npos;
    }, 15000)) << p.Printed();
    // Only blank outcomes: nothing to give, nothing asked.
    EXPECT_EQ(Open(p, kBlankBox), std::optional<uint16_t>(1828));
    EXPECT_EQ(DatabaseGot(Command(13, 158)), 1u);
}

TEST_F(DismantleMixProcess, ARefusedOrLateVaultOpeningKeepsTheBox) {
    Player p = TalkToNPC();
    if (HasFailure()) return;
    const Totals before = Now();
    local_->ItemPlay().RefuseWith(1794);
    EXPECT_EQ(Open(p, kVaultBox), std::optional<uint16_t>(1792)) << p.Printed();
    // The client's code does not tell of the refusal, so the test waits on the database peer's own
    // count before it compares the store.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->ItemPlay().Refused() >= 1u; }));
    EXPECT_EQ(Now(), before);
    local_->ItemPlay().RefuseWith(0);
    // The refusal freed the box's cell: it opens again, held this time.
    local_->ItemPlay().HoldAnswers(-1);
    const size_t sent = p.got.size();
    EXPECT_EQ(Open(p, kVaultBox), std::optional<uint16_t>(1792)) << p.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 158)) == 2u; }));
    EXPECT_FALSE(ShownChangeSince(p, sent)) << p.Printed();
    local_->ItemPlay().Release();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return Now().boxes == 0u; }));
    EXPECT_EQ(Now().potionCells, before.potionCells + 1);
}

// A link cut after the request: the player is cut and the store is as it
// was; his next login shows the piece, the swords and the catalyst.
class DismantleMixCut : public DismantleMixProcess, public ::testing::WithParamInterface<int> {};

// The parameter picks the request: 0 dismantles the level-3 sword, 1 mixes, 2 opens the vault box.
// Each must leave the store as it was, with the item still there at the next login.
TEST_P(DismantleMixCut, ALinkCutAfterTheRequestChangesNothing) {
    const int kind = GetParam();
    const bool mix = kind == 1;
    Player p = TalkToNPC();
    if (HasFailure()) return;
    const Totals before = Now();
    const uint16_t request = kind == 2 ? Command(13, 158) : mix ? Command(13, 203) : Command(13, 118);
    // Must be set before the client sends, so that the link goes down on this very request.
    local_->ItemPlay().CloseOn(request, false);
    if (kind == 2)
        EXPECT_TRUE(p.client->SendScrambled(Command(12, 21), std::string{char(kVaultBox), char(9)}));
    else if (mix)
        EXPECT_TRUE(p.client->SendScrambled(Command(12, 105), std::string{char(kCatalyst), char(kLevel1SwordA),
                                                                          char(kLevel1SwordB)}));
    else
        EXPECT_TRUE(p.client->SendScrambled(Command(12, 42), std::string(1, char(kLevel3Sword))));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(request) == 1u; }));
    // Listens for eight seconds without expecting a frame, which gives the zoneserver time to
    // notice the cut and log it before the log is read.
    p.Until([](const Frame&) { return false; }, 8000);
    EXPECT_NE(LogsOfZone().find("requests in doubt"), std::string::npos);
    EXPECT_EQ(Now(), before);
    Player again = Enter(Character(0).id);
    ASSERT_NE(again.handle, 0xFFFF);
    again.Until([](const Frame&) { return false; }, 3000);
    bool swordShown = false;
    // The lowest byte of the registration number SetUp gave the item: 7 for the vault box, 4 for
    // the first level-1 sword, 1 for the level-3 sword. For the mix only that one sword is looked
    // for.
    const char first = kind == 2 ? '\x07' : mix ? '\x04' : '\x01';
    // The number as it lies in a frame, lowest byte first: 0x53000004 becomes 04 00 00 53. The
    // length 3 is needed because the literal starts with a zero byte and would otherwise give an
    // empty string.
    const std::string regNo = std::string(1, first) + std::string("\x00\x00\x53", 3);
    for (const Frame& f : again.got) swordShown = swordShown || f.body.find(regNo) != std::string::npos;
    EXPECT_TRUE(swordShown) << again.Printed();
}

INSTANTIATE_TEST_SUITE_P(DismantleMixAndVault, DismantleMixCut, ::testing::Values(0, 1, 2));

} // namespace

}  // namespace dismantle_mix_process_test
