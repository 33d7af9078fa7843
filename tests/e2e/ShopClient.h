/*
 * Stages a known stock for the first character and wraps a merchant visit so tests can compare
 * what the client was told with what the store holds. SetUp writes the stock through the local
 * item store before any login, then OpenShop logs in, finds the merchant and requests its list.
 * Sell and Buy only send; AnswerOf and Code read the reply, while Stored looks at the store
 * directly. Tests measure changes against before_.
 */
#pragma once
// A client at the sample town's item merchant, for the shop and money tests:
// the first character holds herbs and a dagger, money and fame, and opens
// the merchant's shop; requests and answers by name.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "player/CharacterDataRecords.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/NPCFiles.h"
#include "tools/worldgen/ShopItems.h"

namespace zone_e2e {

namespace shop = worldgen::shopsample;

constexpr uint16_t kHerbSlot = 10, kDaggerSlot = 11;
// The herb lot is stored as one attribute byte, so it must stay within 255.
constexpr uint32_t kHerbLot = 20, kFame = 10;

// Low byte first: 0x1234 becomes 34 12, and U32s puts the low half first in the same way.
inline std::string U16s(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string U32s(uint32_t v) { return U16s(uint16_t(v)) + U16s(uint16_t(v >> 16)); }

class ShopProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        // A fatal failure in a called function only returns from that function, so it has to be
        // checked again here and after StartWithItems.
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
        if (HasFatalFailure()) return;
        // The first character holds 20 herbs and a dagger besides his own items.
        const peers::StoredCharacter& c = Character(0);
        peers::CharacterItems items = local_->Items().Get(c.charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kHerbSlot, 0x51000001, shop::kHerb, {uint8_t(kHerbLot)}}, &error)) << error;
        std::vector<uint8_t> dagger(65, 0);
        dagger[64] = 1;
        ASSERT_TRUE(items.Add({9, kDaggerSlot, 0x51000002, shop::kDagger, dagger}, &error)) << error;
        items.fame = kFame;
        local_->Items().Put(c.charNo, items);
        // Taken after the additions, so it already counts the herbs, dagger and fame; items a test
        // puts in later are not in it.
        before_ = items;
    }

    // In play with the item merchant's shop open (its 15/11 received).
    Player OpenShop() {
        Player p = Enter(Character(0).id);
        // ASSERT needs a function returning void, so failures here are EXPECTs and the caller must
        // check shopList_ before going on.
        EXPECT_NE(p.handle, 0xFFFF);
        std::optional<uint16_t> merchant;
        p.Until([&](const Frame& f) {
            // Matches id and position together, then keeps the handle at the record's start, which
            // the shop request needs.
            auto one = [&](size_t at) {
                if (U16(f.body, at + 3) == worldgen::npcsample::kShopkeeperId &&
                    int32_t(U32(f.body, at + 5)) == shop::kItemMerchantX &&
                    int32_t(U32(f.body, at + 9)) == shop::kItemMerchantY)
                    merchant = U16(f.body, at);
            };
            if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) one(0);
            // A count byte precedes the records, so record 1 starts at 1 + kMobBriefSize; the
            // length test stops before a record cut short.
            if (f.command == Command(7, 9) && !f.body.empty())
                for (size_t i = 0; i < uint8_t(f.body[0]) && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
                    one(1 + i * kMobBriefSize);
            return merchant.has_value();
        }, 20000);
        EXPECT_TRUE(merchant) << p.Printed();
        if (!merchant) return p;
        EXPECT_TRUE(p.client->SendScrambled(Command(8, 10), U16s(*merchant)));
        shopList_ = p.Until([](const Frame& f) { return f.command == Command(15, 11); });
        EXPECT_TRUE(shopList_) << p.Printed();
        return p;
    }
    // The next answer of one of the commands (12/4, 12/5, 12/90).
    static std::optional<Frame> AnswerOf(Player& p, uint16_t command, int ms = 10000) {
        return p.Until([command](const Frame& f) { return f.command == command; }, ms);
    }
    // A missing or short answer gives 0, so a test expecting a nonzero code fails instead of
    // reading past the body.
    static uint16_t Code(const std::optional<Frame>& f) { return f && f->body.size() >= 2 ? U16(f->body, 0) : 0; }
    // Slot 10 with count 5 is sent as 0A 05 00 00 00; true means sent, not accepted.
    bool Sell(Player& p, uint16_t slot, uint32_t count) {
        return p.client->SendScrambled(Command(12, 6), std::string(1, char(slot)) + U32s(count));
    }
    bool Buy(Player& p, uint16_t id, uint32_t count) {
        return p.client->SendScrambled(Command(12, 3), U16s(id) + U32s(count));
    }
    peers::CharacterItems Stored() { return local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{}); }
    // The pointer points into the caller's items, so keep that copy in a variable: a pointer from
    // Cell(Stored(), slot) dangles after the statement.
    static const peers::StoredItem* Cell(const peers::CharacterItems& items, uint16_t slot) {
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return &i;
        return nullptr;
    }

    // The last money (4/51) and fame (4/111) the client was told since frame
    // from of p.got.
    static std::optional<uint64_t> ToldMoney(const Player& p, size_t from = 0) {
        // Stays empty if no such frame came, which keeps "not told" apart from an amount of 0.
        std::optional<uint64_t> v;
        for (size_t i = from; i < p.got.size(); ++i)
            if (p.got[i].command == Command(4, 51) && p.got[i].body.size() >= 8) {
                uint64_t m = 0;
                std::memcpy(&m, p.got[i].body.data(), 8);
                v = m;
            }
        return v;
    }
    static std::optional<uint32_t> ToldFame(const Player& p, size_t from = 0) {
        std::optional<uint32_t> v;
        for (size_t i = from; i < p.got.size(); ++i)
            if (p.got[i].command == Command(4, 111) && p.got[i].body.size() >= 4) v = U32(p.got[i].body, 0);
        return v;
    }
    // The money and fame of the base record (4/56) a login got.
    static bool LoginAmounts(const Player& p, uint64_t* money, uint32_t* fame) {
        // The first full-sized record wins; on false both outputs are left untouched.
        for (const Frame& f : p.got)
            if (f.command == Command(4, 56) && f.body.size() >= sizeof(layout::CharBaseRecord)) {
                std::memcpy(money, f.body.data() + offsetof(layout::CharBaseRecord, money), 8);
                std::memcpy(fame, f.body.data() + offsetof(layout::CharBaseRecord, fame), 4);
                return true;
            }
        return false;
    }
    peers::CharacterItems before_;
    std::optional<Frame> shopList_;
};

} // namespace zone_e2e
