// "itemdrop": a roll in millionths against the rate, then a new item beside
// the dropper for its killer while he is in the game, else for anybody.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "QuillFilmFixture.h"
#include "combat/CombatObjectState.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/DropIndexCluster.h"
#include "world/OrvelDropItem.h"

namespace {

using quill_film::QuillFilm;
using OrvelObjectClass::OrvelDropItem;
using OrvelObjectClass::OrvelObject;

// Plays one itemdrop statement per case and checks whether a pebble appeared and whom it belongs
// to. The fixture loads sample item data and replaces the random draw with one that answers
// g_ItemDropDraw, so a case sets its draw before the script runs. New items are found by comparing
// the drop items in use before and after the run. TearDown frees them and puts the usual draw
// back, because the object manager and the draw are global.
constexpr uint16_t kItemDropPebble = 74;

uint32_t g_ItemDropDraw = 0;
// The remainder keeps the answer in 0 to n - 1, as a real draw would be; 499 stays 499 for any n
// above it. n must not be 0.
uint32_t ItemDropFixedDraw(uint32_t n) { return g_ItemDropDraw % n; }

class QuillItemDrop : public QuillFilm {
protected:
    void SetUp() override {
        QuillFilm::SetUp();
        ASSERT_TRUE(items_.Write());
        // The loader answers null on success, and it needs the files that Write has just made.
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(items_.Root().c_str()), nullptr) << items_.FailureLog();
        ItemDropFromMob::g_DropDraw = &ItemDropFixedDraw;
    }
    void TearDown() override {
        // NewDrops returns its own set of handles, so freeing objects does not disturb the loop.
        for (ObjectHandle h : NewDrops()) {
            OrvelObject* o = g_OrvelObjectManager.som_GetObject(h);
            o->so_Unmark(0, false, 3);
            g_OrvelObjectManager.som_FreeObject(h, 0, 99);
        }
        ItemDropFromMob::g_DropDraw = &ItemDropFromMob::WellDropDraw;
        QuillFilm::TearDown();
    }
    // The ground items in use that were not there before the test.
    std::set<ObjectHandle> NewDrops() {
        // Collects every drop item in use at this moment; a caller that wants the new ones
        // subtracts a set taken earlier.
        std::set<ObjectHandle> now;
        for (ObjectHandle h = 0; h < 0xFFFF; ++h)
            if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(h); o != nullptr && o->so_ObjectType() == ObjectKind::DropItem)
                now.insert(h);
        return now;
    }

    databox_test::TestWorld items_;
};

TEST_F(QuillItemDrop, TheRateDecidesAndTheKillerOwnsTheLoot) {
    OrvelObjectClass::OrvelPlayer* killer = Player("Slayer");
    OrvelObject* mob = Placed(ObjectKind::Mob, 600, 600);
    ASSERT_TRUE(killer && mob);
    const uint32_t killerNo = player::ObjectOps::Of(*killer).sp_GetCharNo(*killer);
    struct Case {
        const char* what;
        const char* rate;
        uint32_t draw;
        bool killed;  // the mob's killer is the player
        bool drops;
    };
    // An item drops when the draw is strictly below the rate: 499 passes a rate of 500 and 500
    // does not. So rate 0 can't pass, and 1000000 passes even the highest draw, 999999.
    const Case cases[] = {
        {"rate 0 never drops, even on the lowest draw", "0", 0, true, false},
        {"the draw at the rate", "500", 500, true, false},
        {"the draw below the rate, for the killer", "500", 499, true, true},
        {"rate 1000000 without a killer, for anybody", "1000000", 999999, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_ItemDropDraw = c.draw;
        CombatObjectState::Of(*mob).killer = c.killed ? killer->so_OwnHandle() : kNoObject;
        const std::set<ObjectHandle> before = NewDrops();
        Run(" h = " + H(mob) + " .\n itemdrop h \"Pebble\" " + c.rate + " .");
        std::set<ObjectHandle> after = NewDrops();
        for (ObjectHandle h : before) after.erase(h);
        ASSERT_EQ(after.size(), c.drops ? 1u : 0u);
        if (!c.drops) continue;
        const auto* drop = static_cast<const OrvelDropItem*>(g_OrvelObjectManager.som_GetObject(*after.begin()));
        EXPECT_EQ(drop->sdi_Record().ItemID(), kItemDropPebble);
        const OrvelMultiTypeHandle& owner = drop->sdi_Owner();
        if (c.killed) {
            EXPECT_EQ(owner.kind, OrvelMultiTypeHandle::Player);
            // The killer was set as an object handle, but the item keeps the character number as
            // its owner.
            EXPECT_EQ(owner.id, int32_t(killerNo));
        } else {
            EXPECT_TRUE(owner.IsNone());
        }
    }
    // Covers all four runs: a roll that yields nothing is a normal result and logs no error.
    EXPECT_EQ(Log().find("OrvelItemDrop::sa_Step"), std::string::npos) << Log();
}

} // namespace
