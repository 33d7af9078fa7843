// Mini houses over real sockets: the owner logs in (his basic item made once),
// activates a skin, builds his house in the town's building zone (a
// bystander sees it go up) and arrives (his furniture boxes and portals
// asked, a misplaced piece put back in the store); a visitor comes in with
// the password, is kicked and refused at the door; the owner leaves with a
// second visitor inside: the house is gone and the visitor stands outside.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "e2e/ZoneProcess.h"
#include "foundation/PackedDate.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/MiniHouseEffectPlay.h"
#include "tools/worldgen/DataBoxes.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MiniHouseEffectRows.h"
#include "tools/worldgen/MiniHouseWorld.h"

namespace mini_house_process_test {

namespace {

using namespace zone_e2e;
namespace mh = worldgen::minihouse;

constexpr int32_t kBuildX = 3000, kBuildY = 2000;

std::string Le(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(char(v >> (8 * i)));
    return s;
}

// A furniture item's 36-byte attribute form, placed at a point.
std::vector<uint8_t> Furniture(bool placed, float x, float y, float z) {
    std::vector<uint8_t> a(36, 0);
    a[0] = placed ? 1 : 0;
    const float point[4] = {x, y, z, 0};
    std::memcpy(a.data() + 7, point, sizeof point);
    return a;
}

float StoredX(const peers::StoredItem& it) {
    float x = 0;
    if (it.attributes.size() >= 11) std::memcpy(&x, it.attributes.data() + 7, 4);
    return x;
}

class MiniHouseProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The owner in the building zone knows the building skill; the two
        // visitors stand near.
        Place(0, "Rou", kBuildX, kBuildY);
        Place(1, "Rou", kBuildX + 150, kBuildY);
        Place(2, "Rou", kBuildX, kBuildY + 150);
        ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 0) c.skills.push_back(peers::StoredSkill{mh::kBuildSkill, 0, 0, 0, 0});
            if (i == 1) c.money = 1000;
        }));
        // This world names the basic item: every login makes it when missing.
        worldgen::DataBoxWorld boxes = worldgen::SampleDataBoxWorld();
        boxes.singleData.push_back(worldgen::DataBoxWorld::Single(mh::kBasicItemSetting, mh::kSkinBasic));
        ASSERT_TRUE(worldgen::DataBoxWorld::Put(world_.root / "9Data" / "Orvel", boxes.singleData));
        std::string error;  // the client's digests follow the changed table
        ASSERT_TRUE(peers::ReadClientDigests((world_.root / "9Data" / "Orvel").string(), &digests_, &error)) << error;
        StartWithItems();
        if (HasFatalFailure()) return;
        // A stored timed skin, a chair placed off every furniture area.
        peers::CharacterItems items = Stored(0);
        items.items.push_back(peers::StoredItem{12, 11, 0xABC0001, mh::kSkinTimed, std::vector<uint8_t>(4, 0)});
        items.items.push_back(peers::StoredItem{3, 0, 0xABC0002, mh::kChair, Furniture(true, 100, 100, 800)});
        local_->Items().Put(Character(0).charNo, items);
        // The second visitor links in right after his login, so his basic
        // skin is stored with its clock started: one made at login starts it
        // with a write when his routine first runs after the creation's
        // answer, and a link is refused while that write is out.
        items = Stored(2);
        std::vector<uint8_t> never(4);
        std::memcpy(never.data(), &PackedDateTime::kNever, 4);
        items.items.push_back(peers::StoredItem{12, 0, 0xABC0004, mh::kSkinBasic, never});
        local_->Items().Put(Character(2).charNo, items);
    }
    peers::CharacterItems Stored(int i) {
        return local_->Items().Get(Character(i).charNo).value_or(peers::CharacterItems{});
    }
    const peers::StoredItem* Find(int i, uint64_t regNo, peers::CharacterItems* keep) {
        *keep = Stored(i);
        for (const peers::StoredItem& it : keep->items)
            if (it.regNo == regNo) return &it;
        return nullptr;
    }
    bool HasBasicItem(int i) {
        return peers::ServerPeer::WaitFor([&] {
            for (const peers::StoredItem& it : Stored(i).items)
                if (it.box == 12 && it.itemID == mh::kSkinBasic) return true;
            return false;
        });
    }
    std::optional<std::string> Await(Player& p, uint16_t command, int ms = 15000) {
        std::optional<Frame> f = p.Until([&](const Frame& f) { return f.command == command; }, ms);
        if (!f) return std::nullopt;
        return f->body;
    }
    // The link answer, then the map login's completion on the new map.
    bool Landed(Player& p) {
        std::optional<Frame> landed = p.Until([](const Frame& f) { return f.command == Command(6, 9); }, 20000);
        return landed && p.client->SendScrambled(Command(6, 3));
    }
    std::string Building(uint8_t maxPlayers, const char* password, const char* title) {
        std::string body(1, char(maxPlayers));
        std::string pw(9, '\0'), t(21, '\0'), notice(100, '\0');
        std::memcpy(pw.data(), password, strnlen(password, 8));
        std::memcpy(t.data(), title, strnlen(title, 20));
        std::memcpy(notice.data(), "welcome", 7);
        return body + pw + t + std::string(1, '\1') + notice;
    }
    // Asks to come in; the answer's code.
    std::optional<uint16_t> Visit(Player& p, uint16_t house, const char* password) {
        if (!p.client->SendScrambled(Command(35, 16), Le(house, 2) + password)) return std::nullopt;
        std::optional<std::string> a = Await(p, Command(35, 17));
        if (!a || a->size() < 2) return std::nullopt;
        return U16(*a, 0);
    }
    // Arrives in the house: the 35/11 answer's code.
    std::optional<uint16_t> Arrive(Player& p) {
        if (!Landed(p) || !p.client->SendScrambled(Command(35, 10))) return std::nullopt;
        std::optional<std::string> a = Await(p, Command(35, 11));
        if (!a || a->size() < 2) return std::nullopt;
        return U16(*a, 0);
    }
};

TEST_F(MiniHouseProcess, BuildArriveVisitKickAndLeave) {
    Player owner = Enter(Character(0).id);
    ASSERT_NE(owner.handle, 0xFFFF);
    // The basic item is made once, into the free cell 0 of box 12.
    ASSERT_TRUE(HasBasicItem(0)) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(DatabaseGot(Command(13, 103)), 1u);

    // The stored skin becomes the active one (cell 11 and cell 0 swap).
    // The store can hold the basic item before the zone has the database's
    // answer; until then its cell is locked (4099) and the player asks again.
    std::optional<std::string> activated;
    for (int attempt = 0; attempt < 50; ++attempt) {
        ASSERT_TRUE(owner.client->SendScrambled(Command(35, 1), std::string(1, char(11))));
        activated = Await(owner, Command(35, 2));
        ASSERT_TRUE(activated && activated->size() >= 2) << owner.Printed();
        if (U16(*activated, 0) != 4099) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(U16(*activated, 0), 4097);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        peers::CharacterItems keep;
        const peers::StoredItem* skin = Find(0, 0xABC0001, &keep);
        return skin != nullptr && skin->box == 12 && skin->slot == 0;
    })) << owner.Printed() << LogsOfZone();

    Player bystander = Enter(Character(1).id);
    ASSERT_NE(bystander.handle, 0xFFFF);
    ASSERT_TRUE(HasBasicItem(1)) << bystander.Printed();
    ASSERT_TRUE(bystander.Until([&](const Frame& f) { return Shows(f, owner.handle); }, 20000)) << bystander.Printed();

    // Five seconds of casting, then the house stands and the owner is in it.
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 3), Building(5, "pw12", "Home")));
    std::optional<std::string> cast = Await(owner, Command(8, 71));
    ASSERT_TRUE(cast) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*cast, 0), 5000);
    std::optional<std::string> built = Await(bystander, Command(35, 5), 20000);
    ASSERT_TRUE(built) << bystander.Printed() << LogsOfZone();
    ASSERT_EQ(built->size() + 2, 68u);
    EXPECT_EQ(U16(*built, 0), owner.handle);
    const uint16_t house = U16(*built, 2);
    EXPECT_GE(house, 9500);
    EXPECT_LE(house, 10499);
    EXPECT_EQ(built->substr(45, 4), "Home");

    // Arrival: the four boxes and the portals asked; the chair put back.
    std::optional<uint16_t> arrived = Arrive(owner);
    ASSERT_TRUE(arrived) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(*arrived, 4481);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(35, 89)) == 1; })) << LogsOfZone();
    // The requests travel on the database links in turn: wait for all four.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(4, 118)) >= 4; })) << LogsOfZone();
    const auto boxes = local_->GameDB().FramesOf(Command(4, 118));
    ASSERT_EQ(boxes.size(), 4u);
    // One for each box (the links in turn may deliver them in any order).
    std::multiset<uint8_t> asked;
    for (const auto& b : boxes) asked.insert(uint8_t(b.frame.body[6]));
    EXPECT_EQ(asked, (std::multiset<uint8_t>{3, 13, 14, 16}));
    EXPECT_TRUE(Await(owner, Command(35, 8))) << owner.Printed();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        peers::CharacterItems keep;
        const peers::StoredItem* chair = Find(0, 0xABC0002, &keep);
        return chair != nullptr && StoredX(*chair) == 276.0f && (chair->attributes[0] & 1) == 0;
    })) << owner.Printed() << LogsOfZone();
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameLog().FramesOf(Command(1, 201)).size() == 1; }));

    // Placing the chair (furniture handle 1, the first of box 3): a z off
    // 700..900, a handle named twice or an unknown one refuse the whole
    // request; z 700 is placed once the database agrees.
    auto place = [&](std::initializer_list<std::pair<uint16_t, float>> entries) {
        std::string body(1, char(entries.size()));
        for (const auto& [handle, z] : entries) {
            const float point[4] = {float(mh::kFurnitureX), float(mh::kFurnitureY), z, 0};
            body += Le(handle, 2) + std::string(reinterpret_cast<const char*>(point), sizeof point);
        }
        return owner.client->SendScrambled(Command(35, 34), body);
    };
    const size_t changesBefore = DatabaseGot(Command(13, 73));
    const struct {
        std::initializer_list<std::pair<uint16_t, float>> entries;
        uint16_t code;
    } refusals[] = {{{{1, 699.9f}}, 4557}, {{{1, 800}, {1, 800}}, 4555}, {{{1, 800}, {77, 800}}, 4555}};
    for (const auto& r : refusals) {
        ASSERT_TRUE(place(r.entries));
        std::optional<std::string> refused = Await(owner, Command(35, 35));
        ASSERT_TRUE(refused) << owner.Printed();
        EXPECT_EQ(U16(*refused, 0), r.code);
    }
    EXPECT_EQ(DatabaseGot(Command(13, 73)), changesBefore);
    ASSERT_TRUE(place({{1, 700}}));
    std::optional<std::string> placed = Await(owner, Command(35, 35));
    ASSERT_TRUE(placed) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*placed, 0), 4545);
    std::optional<std::string> shown = Await(owner, Command(35, 36));
    ASSERT_TRUE(shown) << owner.Printed();
    EXPECT_EQ(U16(*shown, 1), 1);
    EXPECT_EQ(U16(*shown, 3), mh::kChair);

    // A visitor looks, comes in with the password and arrives.
    ASSERT_TRUE(bystander.client->SendScrambled(Command(35, 14), Le(house, 2)));
    std::optional<std::string> ready = Await(bystander, Command(35, 15));
    ASSERT_TRUE(ready) << bystander.Printed();
    EXPECT_EQ(U16(*ready, 0), 4481);
    EXPECT_EQ(uint8_t((*ready)[4]), 0);  // a password is asked
    EXPECT_EQ(Visit(bystander, house, "wrong"), std::optional<uint16_t>(4507));
    EXPECT_EQ(Visit(bystander, house, "pw12"), std::optional<uint16_t>(4481)) << bystander.Printed();
    EXPECT_EQ(Arrive(bystander), std::optional<uint16_t>(4481)) << bystander.Printed() << LogsOfZone();
    EXPECT_TRUE(Await(bystander, Command(35, 9))) << bystander.Printed();
    std::optional<std::string> entered = Await(owner, Command(35, 12));
    ASSERT_TRUE(entered) << owner.Printed();
    EXPECT_EQ(U16(*entered, 1), bystander.handle);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(35, 91)) == 1; }));

    // Kicked out: he stands outside and the door refuses him after.
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 18), Le(bystander.handle, 2)));
    std::optional<std::string> kicked = Await(owner, Command(35, 19));
    ASSERT_TRUE(kicked) << owner.Printed();
    EXPECT_EQ(U16(*kicked, 0), 4481);
    EXPECT_TRUE(Await(owner, Command(35, 20)));
    ASSERT_TRUE(Landed(bystander)) << bystander.Printed();
    EXPECT_EQ(Visit(bystander, house, "pw12"), std::optional<uint16_t>(4508)) << bystander.Printed();

    // The owner kicking himself is refused.
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 18), Le(owner.handle, 2)));
    std::optional<std::string> self = Await(owner, Command(35, 19));
    ASSERT_TRUE(self);
    EXPECT_EQ(U16(*self, 0), 4493);

    // A second visitor inside when the owner leaves: the house goes, he stands outside.
    Player second = Enter(Character(2).id);
    ASSERT_NE(second.handle, 0xFFFF);
    EXPECT_EQ(Visit(second, house, "pw12"), std::optional<uint16_t>(4481)) << second.Printed();
    EXPECT_EQ(Arrive(second), std::optional<uint16_t>(4481)) << second.Printed();
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 24)));
    std::optional<std::string> left = Await(owner, Command(35, 25));
    ASSERT_TRUE(left) << owner.Printed();
    EXPECT_EQ(U16(*left, 0), 4481);
    std::optional<std::string> sentOut = Await(second, Command(35, 25));
    ASSERT_TRUE(sentOut) << second.Printed();
    std::optional<Frame> outside = second.Until([](const Frame& f) { return f.command == Command(6, 9); }, 20000);
    ASSERT_TRUE(outside && outside->body.size() >= 10) << second.Printed();
    EXPECT_EQ(int32_t(U32(outside->body, 2)), kBuildX);
    EXPECT_EQ(int32_t(U32(outside->body, 6)), kBuildY);
    ASSERT_TRUE(bystander.client->SendScrambled(Command(35, 14), Le(house, 2)));
    std::optional<std::string> gone = Await(bystander, Command(35, 15));
    ASSERT_TRUE(gone);
    EXPECT_EQ(U16(*gone, 0), 4487);
}

// The owner's kept portal, his renaming, a visitor sitting and acting on a
// chair, a paid chair effect refused then paid, and the portal opened,
// closed, opened again and used: both are sent to the recall point.
TEST_F(MiniHouseProcess, PortalSettingsSeatsAndPaidEffect) {
    peers::ForgetMiniHousePortals();
    peers::KeepMiniHousePortal(Character(0).charNo, {mh::kPortal, 0});
    // One endurance kit in the owner's inventory. The chair comes with 80 of
    // its 100 hours left: the kit's ten hours stay below the full time, whose
    // date has no grade when the answer comes within the first second of a
    // minute.
    peers::CharacterItems kept = Stored(0);
    kept.items.push_back(peers::StoredItem{9, 5, 0xABC0003, mh::kEndureKit, {1, 0, 0, 0}});
    const uint32_t chairEnd = PackedDateTime::pdt_Now().pdt_AddSeconds(80 * 3600).pdt_Value;
    for (peers::StoredItem& it : kept.items)
        if (it.regNo == 0xABC0002) std::memcpy(it.attributes.data() + 23, &chairEnd, 4);
    local_->Items().Put(Character(0).charNo, kept);
    Player owner = Enter(Character(0).id);
    ASSERT_NE(owner.handle, 0xFFFF);
    ASSERT_TRUE(HasBasicItem(0)) << owner.Printed() << LogsOfZone();
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 1), std::string(1, char(11))));
    ASSERT_TRUE(Await(owner, Command(35, 2))) << owner.Printed();
    Player visitor = Enter(Character(1).id);
    ASSERT_NE(visitor.handle, 0xFFFF);
    ASSERT_TRUE(HasBasicItem(1)) << visitor.Printed();

    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 3), Building(5, "", "Home")));
    std::optional<std::string> built = Await(visitor, Command(35, 5), 20000);
    ASSERT_TRUE(built) << visitor.Printed() << LogsOfZone();
    const uint16_t house = U16(*built, 2);
    ASSERT_EQ(Arrive(owner), std::optional<uint16_t>(4481)) << owner.Printed() << LogsOfZone();
    // The kept portal is listed to the owner.
    std::optional<std::string> portals = Await(owner, Command(35, 75));
    ASSERT_TRUE(portals) << owner.Printed() << LogsOfZone();
    ASSERT_EQ(portals->size(), 8u);
    EXPECT_EQ(U16(*portals, 0), 1);
    EXPECT_EQ(U16(*portals, 2), mh::kPortal);
    EXPECT_TRUE(Await(owner, Command(35, 8))) << owner.Printed();
    // The chair, put back at arrival, is placed once the store has it back.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        peers::CharacterItems keep;
        const peers::StoredItem* chair = Find(0, 0xABC0002, &keep);
        return chair != nullptr && StoredX(*chair) == 276.0f;
    })) << LogsOfZone();
    const float point[4] = {float(mh::kFurnitureX), float(mh::kFurnitureY), 800, 0};
    ASSERT_TRUE(owner.client->SendScrambled(
        Command(35, 34), std::string(1, '\1') + Le(1, 2) + std::string(reinterpret_cast<const char*>(point), 16)));
    ASSERT_TRUE(Await(owner, Command(35, 36))) << owner.Printed() << LogsOfZone();

    EXPECT_EQ(Visit(visitor, house, ""), std::optional<uint16_t>(4481)) << visitor.Printed();
    ASSERT_EQ(Arrive(visitor), std::optional<uint16_t>(4481)) << visitor.Printed() << LogsOfZone();

    // Renamed: the visitor sees the new title; his own try is refused.
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 46), std::string("Cottage") + std::string(1, '\0')));
    std::optional<std::string> renamed = Await(owner, Command(35, 47));
    ASSERT_TRUE(renamed) << owner.Printed();
    EXPECT_EQ(U16(*renamed, 0), 4481);
    std::optional<std::string> title = Await(visitor, Command(35, 48));
    ASSERT_TRUE(title) << visitor.Printed();
    EXPECT_EQ(title->substr(0, 7), "Cottage");
    ASSERT_TRUE(visitor.client->SendScrambled(Command(35, 46), std::string("Mine")));
    std::optional<std::string> refused = Await(visitor, Command(35, 47));
    ASSERT_TRUE(refused);
    EXPECT_EQ(U16(*refused, 0), 4488);

    // The visitor sits on the chair and acts on it.
    ASSERT_TRUE(visitor.client->SendScrambled(Command(35, 98), Le(1, 2) + std::string(1, '\0') + std::string(1, '\3')));
    std::optional<std::string> sat = Await(visitor, Command(35, 99));
    ASSERT_TRUE(sat) << visitor.Printed();
    EXPECT_EQ(U16(*sat, 4), 5896) << LogsOfZone();
    std::optional<std::string> seen = Await(owner, Command(35, 100));
    ASSERT_TRUE(seen) << owner.Printed();
    EXPECT_EQ(U16(*seen, 0), 1);
    EXPECT_EQ(U16(*seen, 2), visitor.handle);
    ASSERT_TRUE(visitor.client->SendScrambled(Command(35, 61), Le(mh::kSitAction, 2) + Le(1, 2)));
    std::optional<std::string> acted = Await(visitor, Command(35, 62));
    ASSERT_TRUE(acted);
    EXPECT_EQ(U16(*acted, 0), 5312);
    std::optional<std::string> action = Await(owner, Command(35, 63));
    ASSERT_TRUE(action) << owner.Printed();
    EXPECT_EQ(U16(*action, 2), mh::kSitAnimation);
    EXPECT_EQ(U16(*action, 6), visitor.handle);
    // The owner moves the chair: once the database moved it, nobody sits
    // on it any more; the visitor sits down again.
    const float moved[4] = {float(mh::kFurnitureX), float(mh::kFurnitureY), 801, 0};
    ASSERT_TRUE(owner.client->SendScrambled(
        Command(35, 31), std::string(1, '\1') + Le(1, 2) + std::string(reinterpret_cast<const char*>(moved), 16)));
    std::optional<std::string> stood = Await(visitor, Command(35, 103));
    ASSERT_TRUE(stood && stood->size() >= 4) << visitor.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*stood, 0), 1);
    EXPECT_EQ(U16(*stood, 2), visitor.handle);
    ASSERT_TRUE(visitor.client->SendScrambled(Command(35, 98), Le(1, 2) + std::string(1, '\0') + std::string(1, '\3')));
    std::optional<std::string> satAgain = Await(visitor, Command(35, 99));
    ASSERT_TRUE(satAgain) << visitor.Printed();
    EXPECT_EQ(U16(*satAgain, 4), 5896) << LogsOfZone();

    // The paid chair effect: refused by the database, nothing taken; then paid.
    const auto moneyOf = [&](int i) { return local_->ItemPlay().TotalsOf(Character(i).charNo).money; };
    const uint64_t before = moneyOf(1);
    ASSERT_GE(before, mh::kChairEffectCost);
    local_->ItemPlay().RefuseWith(5890);
    ASSERT_TRUE(visitor.client->SendScrambled(Command(35, 64), Le(1, 2) + Le(mh::kChairEffectRow, 2)));
    std::optional<std::string> unpaid = Await(visitor, Command(35, 65));
    ASSERT_TRUE(unpaid) << visitor.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*unpaid, 2), 5841);
    EXPECT_EQ(moneyOf(1), before);
    // A late answer: nothing acts until it comes.
    local_->ItemPlay().RefuseWith(0);
    local_->ItemPlay().HoldAnswers(-1);
    ASSERT_TRUE(visitor.client->SendScrambled(Command(35, 64), Le(1, 2) + Le(mh::kChairEffectRow, 2)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 125)) == 2; })) << LogsOfZone();
    EXPECT_FALSE(visitor.Until([](const Frame& f) { return f.command == Command(35, 65); }, 0));
    local_->ItemPlay().Release();
    std::optional<std::string> paid = Await(visitor, Command(35, 65));
    ASSERT_TRUE(paid) << visitor.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*paid, 2), 5824);
    std::optional<std::string> listed = Await(owner, Command(35, 66));
    ASSERT_TRUE(listed) << owner.Printed();
    EXPECT_EQ(U16(*listed, 2), 2);  // the visitor, then the owner
    EXPECT_EQ(moneyOf(1), before - mh::kChairEffectCost);

    // The kit on the chair: refused by the database, the kit stays; then
    // the chair's new date is stored, the kit spent, the house told.
    const auto kitStored = [&] {
        peers::CharacterItems keep;
        return Find(0, 0xABC0003, &keep) != nullptr;
    };
    local_->ItemPlay().RefuseWith(900);
    ASSERT_TRUE(owner.client->SendScrambled(Command(12, 51), std::string(1, char(5)) + Le(1, 2)));
    std::optional<std::string> kitRefused = Await(owner, Command(12, 52));
    ASSERT_TRUE(kitRefused) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U32(*kitRefused, 0), 0u);
    EXPECT_EQ(U16(*kitRefused, 4), 900);
    EXPECT_TRUE(kitStored());
    local_->ItemPlay().RefuseWith(0);
    ASSERT_TRUE(owner.client->SendScrambled(Command(12, 51), std::string(1, char(5)) + Le(1, 2)));
    std::optional<std::string> repaired = Await(owner, Command(12, 52));
    ASSERT_TRUE(repaired) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*repaired, 4), 6768);
    const uint32_t newDate = U32(*repaired, 0);
    EXPECT_EQ(newDate, PackedDateTime(chairEnd).pdt_AddSeconds(mh::kEndureKitHours * 3600).pdt_Value);
    std::optional<std::string> regraded = Await(visitor, Command(35, 97));
    ASSERT_TRUE(regraded) << visitor.Printed();
    EXPECT_EQ(uint8_t((*regraded)[0]), 1);
    EXPECT_EQ(U16(*regraded, 1), 1);
    EXPECT_EQ(uint8_t((*regraded)[3]), 1);  // 90 hours left
    EXPECT_EQ(uint8_t((*regraded)[4]), 1);  // repaired
    EXPECT_FALSE(kitStored());
    {
        peers::CharacterItems keep;
        const peers::StoredItem* chair = Find(0, 0xABC0002, &keep);
        ASSERT_TRUE(chair != nullptr && chair->attributes.size() >= 27);
        uint32_t stored;
        std::memcpy(&stored, chair->attributes.data() + 23, 4);
        EXPECT_EQ(stored, newDate);
    }

    // The portal: opened (shown as furniture 60000), a second open refused,
    // closed, opened again and used by the visitor.
    auto openPortal = [&] { return owner.client->SendScrambled(Command(35, 80), Le(mh::kPortal, 2)); };
    ASSERT_TRUE(openPortal());
    std::optional<std::string> opened = Await(owner, Command(35, 81));
    ASSERT_TRUE(opened) << owner.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*opened, 0), 4481);
    std::optional<std::string> gate = Await(visitor, Command(35, 36));
    ASSERT_TRUE(gate) << visitor.Printed();
    EXPECT_EQ(U16(*gate, 1), 60000);
    EXPECT_EQ(U16(*gate, 3), mh::kPortal);
    ASSERT_TRUE(openPortal());
    std::optional<std::string> again = Await(owner, Command(35, 81));
    ASSERT_TRUE(again);
    EXPECT_EQ(U16(*again, 0), 6648);
    ASSERT_TRUE(owner.client->SendScrambled(Command(35, 83)));
    std::optional<std::string> closed = Await(owner, Command(35, 84));
    ASSERT_TRUE(closed);
    EXPECT_EQ(U16(*closed, 0), 4481);
    std::optional<std::string> gone = Await(visitor, Command(35, 39));
    ASSERT_TRUE(gone) << visitor.Printed();
    EXPECT_EQ(U16(*gone, 1), 60000);
    ASSERT_TRUE(openPortal());
    ASSERT_TRUE(Await(visitor, Command(35, 36))) << visitor.Printed();
    // A second visitor arriving now sees the open portal and the seat in use.
    Player second = Enter(Character(2).id);
    ASSERT_NE(second.handle, 0xFFFF);
    EXPECT_EQ(Visit(second, house, ""), std::optional<uint16_t>(4481)) << second.Printed();
    ASSERT_EQ(Arrive(second), std::optional<uint16_t>(4481)) << second.Printed() << LogsOfZone();
    std::optional<std::string> shownGate = Await(second, Command(35, 36));
    ASSERT_TRUE(shownGate) << second.Printed();
    EXPECT_EQ(U16(*shownGate, 1), 60000);
    std::optional<std::string> seats = Await(second, Command(35, 100));
    ASSERT_TRUE(seats) << second.Printed();
    EXPECT_EQ(U16(*seats, 0), 1);
    EXPECT_EQ(U16(*seats, 2), visitor.handle);
    // Each is linked out while the effect runs: the link's answer comes
    // first. Two visitors in a row: neither is passed over.
    ASSERT_TRUE(visitor.client->SendScrambled(Command(35, 86)));
    for (Player* p : {&visitor, &second, &owner}) {
        std::optional<Frame> recalled = p->Until([](const Frame& f) { return f.command == Command(6, 9); }, 20000);
        ASSERT_TRUE(recalled && recalled->body.size() >= 10) << p->Printed() << LogsOfZone();
        EXPECT_EQ(int32_t(U32(recalled->body, 2)), 2000);
        EXPECT_EQ(int32_t(U32(recalled->body, 6)), 1000);
    }
    std::optional<std::string> used = Await(visitor, Command(35, 87));
    ASSERT_TRUE(used) << visitor.Printed() << LogsOfZone();
    EXPECT_EQ(U16(*used, 0), 6608);
    peers::ForgetMiniHousePortals();
}

} // namespace

}  // namespace mini_house_process_test
