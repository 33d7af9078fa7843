// Mini-house items used from the inventory, over real sockets: in his own
// house the owner uses a portal item (kept by the database as a portal, and
// left in its cell while the database refuses it), a lamp (it joins the
// accessory box once the database moved it) and a skin (into box 12 from
// cell 11 on); a kept portal past its time leaves the list (35/79). The
// portal's effect here costs a potion and money: refused by the database it
// takes neither, agreed it takes one potion of the stack and the money.
// The dice table placed while the house stands opens once the database
// placed it, and folds when it is taken back.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "foundation/BinaryTableWriter.h"
#include "house/MiniHouseEffectRow.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/MiniHouseEffectPlay.h"
#include "tools/worldgen/MiniHouseEffectRows.h"
#include "tools/worldgen/MiniHouseWorld.h"

namespace mini_house_store_process_test {

namespace {

using namespace zone_e2e;
namespace mh = worldgen::minihouse;

constexpr int32_t kStoreBuildX = 3000, kStoreBuildY = 2000;
constexpr uint16_t kStoreLampSlot = 20, kStorePortalSlot = 21, kStoreSkinSlot = 22;
constexpr uint64_t kStoreLamp = 0x5A70001, kStorePortal = 0x5A70002, kStoreSkin = 0x5A70003;
constexpr uint16_t kStoreOldPortal = 887;
constexpr uint16_t kStorePotionSlot = 23, kStorePotion = 40;  // "HPPotion", a byte lot
constexpr uint64_t kStorePotions = 0x5A70004, kStoreTable = 0x5A70005;
constexpr uint32_t kStoreEffectCost = 10, kStoreMoney = 1000;

// An effect row that reaches anyone and anyone may set off.
MiniHouseFurnitureObjEffect StoreEffect(uint16_t index, const char* item, uint32_t kind, const char* target,
                                        const char* consumed, uint32_t cost) {
    using house::EffectRow;
    MiniHouseFurnitureObjEffect r{};
    auto put = [&](int at, uint32_t v) { std::memcpy(r.raw + at, &v, 4); };
    std::memcpy(r.raw + EffectRow::kIndex, &index, 2);
    std::strncpy(reinterpret_cast<char*>(r.raw + EffectRow::kItemName), item, 32);
    put(EffectRow::kKind, kind);
    std::strncpy(reinterpret_cast<char*>(r.raw + EffectRow::kTarget), target, 32);
    for (int at : {EffectRow::kEveryone, EffectRow::kMinLevel, EffectRow::kUserAnyone, EffectRow::kUserMinLevel})
        put(at, 1);
    put(EffectRow::kMaxLevel, 255);
    put(EffectRow::kUserMaxLevel, 255);
    std::strncpy(reinterpret_cast<char*>(r.raw + EffectRow::kConsumed), consumed, 32);
    put(EffectRow::kCost, cost);
    return r;
}

std::string StoreLe(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}

class MiniHouseStoreProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Place(0, "Rou", kStoreBuildX, kStoreBuildY);
        ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i != 0) return;
            c.skills.push_back(peers::StoredSkill{mh::kBuildSkill, 0, 0, 0, 0});
            c.money = kStoreMoney;
        }));
        // The portal's recall costs a potion and money in this world.
        BinaryTableWriter effects = BinaryTableWriter::For<MiniHouseFurnitureObjEffect>();
        effects.btw_AddRow(StoreEffect(mh::kPortalEffectRow, "PortalGate", 3, "RecallRou", "HPPotion", kStoreEffectCost));
        effects.btw_AddRow(StoreEffect(mh::kChairEffectRow, "WoodChair", 2, "", "", mh::kChairEffectCost));
        ASSERT_TRUE(effects.btw_Write((world_.root / "9Data" / "Orvel" / "MiniHouseFurnitureObjEffect.orv").string()));
        std::string error;  // the client's digests follow the changed table
        ASSERT_TRUE(peers::ReadClientDigests((world_.root / "9Data" / "Orvel").string(), &digests_, &error)) << error;
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = Stored();
        // His only potions: the stack of five the effect takes one of.
        std::erase_if(items.items, [](const peers::StoredItem& it) { return it.itemID == kStorePotion; });
        ASSERT_TRUE(items.Add({9, kStoreLampSlot, kStoreLamp, mh::kLamp, std::vector<uint8_t>(36, 0)}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kStorePortalSlot, kStorePortal, mh::kPortal, std::vector<uint8_t>(36, 0)}, &error))
            << error;
        ASSERT_TRUE(items.Add({9, kStoreSkinSlot, kStoreSkin, mh::kSkinTimed, std::vector<uint8_t>(4, 0)}, &error))
            << error;
        ASSERT_TRUE(items.Add({9, kStorePotionSlot, kStorePotions, kStorePotion, {5}}, &error)) << error;
        ASSERT_TRUE(items.Add({16, 0, kStoreTable, mh::kDiceTable, std::vector<uint8_t>(36, 0)}, &error)) << error;
        items.money = kStoreMoney;
        local_->Items().Put(Character(0).charNo, items);
        // A kept portal whose time ran out long ago.
        peers::ForgetMiniHousePortals();
        peers::KeepMiniHousePortal(Character(0).charNo, {kStoreOldPortal, 1});
    }
    void TearDown() override {
        peers::ForgetMiniHousePortals();
        ZoneProcess::TearDown();
    }
    std::optional<std::string> Await(Player& p, uint16_t command, int ms = 15000) {
        std::optional<Frame> f = p.Until([&](const Frame& f) { return f.command == command; }, ms);
        if (!f) return std::nullopt;
        return f->body;
    }
    // Uses the inventory slot: the 12/22 code.
    std::optional<uint16_t> Use(Player& p, uint16_t slot) {
        if (!p.client->SendScrambled(Command(12, 21), std::string{char(slot), char(9)})) return std::nullopt;
        std::optional<std::string> a = Await(p, Command(12, 22));
        if (!a || a->size() < 2) return std::nullopt;
        return U16(*a, 0);
    }
    // Every stack of the potion the character holds.
    uint32_t PotionsStored() {
        uint32_t n = 0;
        for (const peers::StoredItem& it : Stored().items)
            if (it.itemID == kStorePotion && !it.attributes.empty()) n += it.attributes[0];
        return n;
    }
    bool HasPortalKept(uint16_t id) {
        for (const peers::KeptPortal& k : peers::KeptMiniHousePortals(Character(0).charNo))
            if (k.id == id) return true;
        return false;
    }
};

TEST_F(MiniHouseStoreProcess, FurniturePortalAndSkinItemsGoWhereTheirKindSays) {
    Player owner = Enter(Character(0).id);
    ASSERT_NE(owner.handle, 0xFFFF);
    // Outside his house the furniture item is refused.
    EXPECT_EQ(Use(owner, kStoreLampSlot), std::optional<uint16_t>(1818)) << owner.Printed();

    // Built and arrived: the house is ready once its boxes and portals came.
    std::string body(1, char(5));
    body += std::string(9, '\0') + std::string("Store") + std::string(16, '\0') + std::string(1, '\1') +
            std::string(100, '\0');
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 3), body));
    ASSERT_TRUE(Await(owner, Command(8, 71))) << owner.Printed() << LogsOfZone();
    std::optional<Frame> landed = owner.Until([](const Frame& f) { return f.command == Command(6, 9); }, 20000);
    ASSERT_TRUE(landed) << owner.Printed() << LogsOfZone();
    ASSERT_TRUE(owner.client->SendScrambled(Command(6, 3)));
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 10)));
    std::optional<std::string> arrived = Await(owner, Command(35, 11));
    ASSERT_TRUE(arrived && arrived->size() >= 2) << owner.Printed();
    EXPECT_EQ(U16(*arrived, 0), 4481);
    ASSERT_TRUE(Await(owner, Command(35, 75))) << owner.Printed() << LogsOfZone();

    // The kept portal past its time leaves the list at the next box check.
    std::optional<std::string> dropped = Await(owner, Command(35, 79), 40000);
    ASSERT_TRUE(dropped && dropped->size() >= 2) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*dropped, 0), kStoreOldPortal);

    // The stored dice table (furniture handle 1, the only piece at load) is
    // put back at arrival; no table is open before it is placed.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        const std::optional<peers::StoredItem> t = Item(kStoreTable);
        float x = 0;
        if (t && t->attributes.size() >= 11) std::memcpy(&x, t->attributes.data() + 7, 4);
        return x == 276.0f;
    })) << owner.Printed() << LogsOfZone();
    auto join = [&] {
        std::optional<std::string> a;
        if (owner.client->SendScrambled(Command(43, 1))) a = Await(owner, Command(43, 2));
        return a && a->size() >= 2 ? std::optional<uint16_t>(U16(*a, 0)) : std::nullopt;
    };
    EXPECT_EQ(join(), std::optional<uint16_t>(7307)) << owner.Printed();
    const float point[4] = {float(mh::kFurnitureX), float(mh::kFurnitureY), 800, 0};
    ASSERT_TRUE(owner.client->SendScrambled(
        Command(35, 34), std::string(1, '\1') + StoreLe(1, 2) + std::string(reinterpret_cast<const char*>(point), 16)));
    std::optional<std::string> placed = Await(owner, Command(35, 35));
    ASSERT_TRUE(placed && placed->size() >= 2) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*placed, 0), 4545);
    ASSERT_TRUE(Await(owner, Command(35, 36))) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(join(), std::optional<uint16_t>(7296)) << owner.Printed() << LogsOfZone();
    // Taken back: the seated are told the table folds, and it is gone.
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 37), std::string(1, '\1') + StoreLe(1, 2)));
    ASSERT_TRUE(Await(owner, Command(43, 10))) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(join(), std::optional<uint16_t>(7307)) << owner.Printed();

    // The database refuses the portal: the item stays in its cell, no portal.
    local_->ItemPlay().RefuseWith(6673);
    EXPECT_EQ(Use(owner, kStorePortalSlot), std::optional<uint16_t>(1792)) << owner.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(35, 93)) == 1; })) << LogsOfZone();
    ASSERT_TRUE(Item(kStorePortal).has_value());
    EXPECT_EQ(Item(kStorePortal)->box, 9);
    EXPECT_FALSE(HasPortalKept(mh::kPortal));
    local_->ItemPlay().RefuseWith(0);

    // Kept: the item leaves the store and the owner is told the new portal.
    // (Its cell is locked until the refusal has come back.)
    std::optional<uint16_t> again;
    for (int i = 0; i < 20 && again != std::optional<uint16_t>(1792); ++i) again = Use(owner, kStorePortalSlot);
    EXPECT_EQ(again, std::optional<uint16_t>(1792)) << owner.Printed();
    std::optional<std::string> added = Await(owner, Command(35, 76));
    ASSERT_TRUE(added && added->size() >= 2) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*added, 0), mh::kPortal);
    EXPECT_FALSE(Item(kStorePortal).has_value());
    EXPECT_TRUE(HasPortalKept(mh::kPortal));
    EXPECT_EQ(DatabaseGot(Command(35, 93)), 2u);

    // The lamp joins the accessory box once the database moved it.
    EXPECT_EQ(Use(owner, kStoreLampSlot), std::optional<uint16_t>(1792)) << owner.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        const std::optional<peers::StoredItem> lamp = Item(kStoreLamp);
        return lamp && lamp->box == 13;
    })) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(DatabaseGot(Command(35, 93)), 2u);

    // The skin goes to box 12, never into cells 1 to 10.
    EXPECT_EQ(Use(owner, kStoreSkinSlot), std::optional<uint16_t>(1792)) << owner.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        const std::optional<peers::StoredItem> skin = Item(kStoreSkin);
        return skin && skin->box == 12;
    })) << owner.Printed() << LogsOfZone();
    EXPECT_GE(Item(kStoreSkin)->slot, 11);

    // The new portal opens; its paid recall refused by the database takes
    // neither the potion nor the money.
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 80), StoreLe(mh::kPortal, 2)));
    std::optional<std::string> opened = Await(owner, Command(35, 81));
    ASSERT_TRUE(opened && opened->size() >= 2) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*opened, 0), 4481);
    const uint32_t potions = PotionsStored();
    local_->ItemPlay().RefuseWith(5891);
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 86)));
    std::optional<std::string> refused = Await(owner, Command(35, 87));
    ASSERT_TRUE(refused && refused->size() >= 2) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*refused, 0), 6614);
    EXPECT_EQ(PotionsStored(), potions);
    EXPECT_EQ(Stored().money, kStoreMoney);
    local_->ItemPlay().RefuseWith(0);

    // Agreed: one potion and the money go, and the recall acts.
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 86)));
    std::optional<Frame> recalled = owner.Until([](const Frame& f) { return f.command == Command(6, 9); }, 20000);
    ASSERT_TRUE(recalled && recalled->body.size() >= 10) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(int32_t(U32(recalled->body, 2)), 2000);
    EXPECT_EQ(PotionsStored(), potions - 1);
    EXPECT_EQ(potions, 5u);
    EXPECT_EQ(Stored().money, kStoreMoney - kStoreEffectCost);
}

} // namespace

}  // namespace mini_house_store_process_test
