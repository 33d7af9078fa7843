// Operator commands on the objects around the operator: "&npcrevive" takes
// the NPC of the operator's map and layer nearest to it, closer than 100
// units; "&staticdamage" fixes the damage of every hit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "combat/NormalAttack.h"
#include "command/OperatorCommands.h"
#include "mob/NPCManager.h"
#include "player/PlayerService.h"
#include "world/FieldMap.h"
#include "world/ObjectHandle.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelObjectManager.h"

namespace {

using Object = OrvelObjectClass::OrvelObject;

// Keeps a copy of each notice in the order sent, so a test can check both the text and the number
// of replies.
struct AroundOperator : player::ObjectOps {
    uint8_t level = 100;
    std::vector<std::string> told;
    uint8_t sp_GetAdminLevel(const Object&) override { return level; }
    void so_ply_Notice(Object&, const char* text) override { told.push_back(text); }
};

class OperatorCommandsTest : public ::testing::Test {
protected:
    // The object manager is initialized only if no earlier test did it, and it stays up
    // afterwards; TearDown gives back just the objects this test took.
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
        op = Alloc(ObjectKind::Player, &here, 1000, 1000, 0);
    }
    // The list entries are emptied before the objects are freed, because an entry holds the handle
    // of an object and a pointer to this fixture's row. Left in place, they would outlast both.
    void TearDown() override {
        for (uint32_t i = 0; i < kNPCs + 1; ++i) g_NPCManager.nm_Entry(i) = NPCEntry{};
        for (Object* o : objects) g_OrvelObjectManager.som_FreeObject(o->so_OwnHandle(), 0, 0);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
    }
    // Remembers the object in objects, which is how TearDown knows what to free.
    Object* Alloc(uint16_t kind, FieldMap* map, int32_t x, int32_t y, uint32_t layer) {
        ObjectHandle h = kNoObject;
        Object* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
        EXPECT_NE(o, nullptr);
        *o->so_GetLocation() = {x, y};
        o->so_SetDimension(layer, 0);
        o->so_SetFieldMap(map);
        objects.push_back(o);
        return o;
    }
    // An NPC of the list, dead (mode 3).
    Object* NPC(uint32_t at, FieldMap* map, int32_t x, int32_t y, uint32_t layer = 0) {
        Object* o = Alloc(ObjectKind::NPC, map, x, y, layer);
        o->so_SetMode(3);
        // Every entry shares the one zeroed row. The object is named only by its handle, cut to 16
        // bits.
        g_NPCManager.nm_Entry(at) = {row, nullptr, uint16_t(o->so_OwnHandle())};
        return o;
    }
    // The length goes over as one byte without the terminator, so a line must stay under 256
    // characters.
    bool Command(const char* text) {
        return command::OperatorCommands().sp_AmpersandCommand(*op, uint8_t(std::strlen(text)), text);
    }

    static constexpr uint32_t kNPCs = 6;
    uint8_t row[NPCManager::kRowSize] = {};
    FieldMap here{"Here"}, other{"Other"};
    AroundOperator ops;
    Object* op = nullptr;
    std::vector<Object*> objects;
};

// The two decoys are each 10 units away, nearer than the right answer at 50, so a search that
// skipped the map or layer check would revive one of them.
TEST_F(OperatorCommandsTest, TheNearestNPCWithinReachOfTheOperatorsMapAndLayerRevives) {
    Object* farther = NPC(0, &here, 1060, 1000);         // 60 away
    Object* otherMap = NPC(1, &other, 1010, 1000);      // nearer, another map
    Object* otherLayer = NPC(2, &here, 1000, 1010, 1);  // nearer, another layer
    Object* nearest = NPC(3, &here, 1000, 1050);        // 50 away
    Command("&npcrevive");
    EXPECT_EQ(nearest->so_GetMode(), 2);
    for (Object* o : {farther, otherMap, otherLayer}) EXPECT_EQ(o->so_GetMode(), 3);
    ASSERT_EQ(ops.told.size(), 1u);
    EXPECT_EQ(ops.told[0], "Changed from 3 to 2");
}

TEST_F(OperatorCommandsTest, ReachEndsBelowAHundredAndTheWalkAtTheFirstFreeSlot) {
    struct Case {
        const char* what;
        int32_t dx;
        bool gap;  // a free slot before the NPC
        uint8_t admin;
        bool revived;
    } const cases[] = {
        {"99 away", 99, false, 100, true},
        {"exactly 100 away", 100, false, 100, false},
        {"behind a free slot", 10, true, 100, false},
        {"an operator below its level", 10, false, 99, false},
    };
    // Each case places one dead NPC. With a gap it goes into slot 1 while slot 0 stays empty, and
    // the walk ends there although the NPC is only 10 units away.
    for (const Case& c : cases) {
        ops.level = c.admin;
        ops.told.clear();
        Object* npc = NPC(c.gap ? 1 : 0, &here, 1000 + c.dx, 1000);
        Command("&npcrevive");
        EXPECT_EQ(npc->so_GetMode() == 2, c.revived) << c.what;
        // Empties the list so that the next case cannot find this NPC; the object itself lives on
        // until TearDown.
        for (uint32_t i = 0; i < kNPCs; ++i) g_NPCManager.nm_Entry(i) = NPCEntry{};
    }
}

TEST_F(OperatorCommandsTest, StaticDamageTakesTheNumberAndZeroForNoneOrANegative) {
    // With no map under the operator, the command has to work without one.
    op->so_SetFieldMap(nullptr);
    struct Case {
        const char* line;
        int32_t fixed;
    } const cases[] = {
        {"&staticdamage 250", 250}, {"&staticdamage", 0}, {"&staticdamage -5", 0}, {"&staticdamage abc", 0},
    };
    for (const Case& c : cases) {
        // Each case starts from -1 and not from what the line before it left, such as the 250 of
        // the first case.
        normal_attack::smo_SetFixedDamage(*op, -1);
        Command(c.line);
        EXPECT_EQ(normal_attack::SwingOf(*op).fixedDamage, c.fixed) << c.line;
    }
}

} // namespace
