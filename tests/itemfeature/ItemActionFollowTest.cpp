// Item actions that follow the player: the worn items (put on and taken off
// through an applied lock index, set counts going up and down, a stone
// change left to the enchant requests), abstates attaching and detaching,
// and the wear of an enchant stone whose action fired (12/70, 13/152 once,
// the cell locked until the database answers), and the area damage
// reduction of a monster's hit by its facing and distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "abstate/AbstateElementInObject.h"
#include "abstate/AbstateService.h"
#include "abstate/AbstateTestSupport.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/AssertClass.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "foundation/SingleData.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ItemActionAreaDamage.h"
#include "itemfeature/ItemActionEnchant.h"
#include "itemfeature/ItemActionObserve.h"
#include "itemfeature/ItemActionTables.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "support/TableRows.h"
#include "tools/worldgen/ItemActionRows.h"
#include "world/DirectDistanceTable.h"

namespace {

namespace ia = worldgen::itemactionsample;
using zone_test::U16;

// Each source of an action has its own id, so the list from Held() tells which blade, set count,
// stone or state brought what.
constexpr uint16_t kBladeAction = 11, kSetOneAction = 12, kSetTwoAction = 13, kGemAction = 14, kGlowAction = 15;
constexpr uint16_t kGlowIndex = 471;
constexpr uint16_t kNoStone = 0xFFFF;
// The clock the fixture gives to ServerTick. It stands still unless a test changes it, and a state
// set at this value starts now.
uint32_t g_followNow = 1000;

// One socket of a worn item as Piece() writes it. A uses value of 255 is not counted down.
struct Socket {
    uint16_t stone;
    uint8_t uses;
};

// Gives alice the item action ops and a small set of action tables, then lets the tests change her
// cells and compare the actions her manager holds.
class ItemActionFollow : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ServerTick::SetSource([] { return g_followNow; });
        // The data must be on disk before the item box loads it from the same root. A load that
        // succeeds answers nullptr.
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        // The table keeps a pointer to this fixture's member, so TearDown has to take it out
        // before the fixture goes.
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &ops);
        // All five actions share this condition and the effect below, and differ only in id and
        // group.
        ItemActionCondition hit{};
        hit.ConditionID = 1, hit.ValidatorA = 0, hit.ParamA = 14, hit.ValidatorB = 0, hit.ParamB = 14;
        hit.Rate = 999;
        ItemActionEffect rate{};
        rate.EffectID = 1, rate.TargetType = 1, rate.EffectType = 0, rate.SubType = 6, rate.Value = 50;
        std::vector<ItemAction> actions;
        for (uint16_t id : {kBladeAction, kSetOneAction, kSetTwoAction, kGemAction, kGlowAction}) {
            ItemAction a{};
            a.ActionID = id, a.ConditionID = 1, a.EffectID = 1, a.ActionGroup = id;
            actions.push_back(a);
        }
        SetEffect one{}, two{};
        std::strncpy(one.SetName, ia::kSetName, sizeof one.SetName);
        std::strncpy(two.SetName, ia::kSetName, sizeof two.SetName);
        // The counts add up: one piece worn brings kSetOneAction, and two pieces bring both
        // actions.
        one.PieceCount = 1, one.ActionID = kSetOneAction;
        two.PieceCount = 2, two.ActionID = kSetTwoAction;
        ActionEffectAbState glow{};
        // The state is matched by name, so this must equal the name of the state that the abstate
        // test loads.
        std::strncpy(glow.AbStateName, "Glow", sizeof glow.AbStateName);
        glow.ActionID = kGlowAction;
        ASSERT_TRUE(Load<ActionRangeFactors>({ActionRangeFactor{0, 0, 0, 200}}));
        ASSERT_TRUE(Load<ItemActionConditions>({hit}));
        ASSERT_TRUE(Load<ItemActionEffects>({rate}));
        ASSERT_TRUE(Load<ItemActions>(actions));
        ASSERT_TRUE(Load<SetEffectTable>({one, two}));
        ASSERT_TRUE(Load<ActionEffectItemTable>({ActionEffectItem{ia::kHealBlade, kBladeAction, 0},
                                                 ActionEffectItem{ia::kActionGem, kGemAction, 0}}));
        ASSERT_TRUE(Load<ActionEffectAbStateTable>({glow}));
        manager = item_action::ManagerOf(*alice);
        ASSERT_NE(manager, nullptr);
        // Starts from no actions, no cool times and no queued packets, so that Held() and Frames()
        // show only what the test itself caused.
        manager->Clear();
        manager->ClearCoolTimes();
        alice->sp_OutputBatch().pcb_Clear();
    }
    void TearDown() override {
        // The manager is still null when an assertion ended SetUp early, as TearDown runs even
        // then. Clearing gives the observers back to the shared pool.
        if (manager != nullptr) manager->Clear();
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ServerTick::SetSource(nullptr);
        RecordFixture::TearDown();
    }
    // Sends the rows through the table's own file loader rather than filling the table directly.
    // Table cannot be deduced from the rows, so callers name it, and that lets them pass a braced
    // list.
    template <class Table>
    bool Load(const std::vector<typename Table::RowType>& rows) {
        table_test::Put(rows);
        return Table::Load((std::string(DataRoot()) + Table::RowType::kFile).c_str());
    }
    // Builds an item whose sockets start at attribute byte 48, three bytes each: two for the stone
    // and one for its uses. Socket 1 is therefore at 51, with its uses at 53. There is room for
    // three sockets, and the list's length is not checked.
    static ItemRecord Piece(uint16_t id, uint64_t regNo, std::initializer_list<Socket> sockets = {}) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        // Zeroed bytes would read as stone 0 with no uses left, so each socket is first marked
        // empty with 0xFFFF and 255.
        for (int s = 0; s < 3; ++s) std::memcpy(r.ir_Attr + 48 + 3 * s, &kNoStone, 2), r.ir_Attr[50 + 3 * s] = 255;
        int s = 0;
        for (const Socket& k : sockets) {
            std::memcpy(r.ir_Attr + 48 + 3 * s, &k.stone, 2);
            r.ir_Attr[50 + 3 * s++] = k.uses;
        }
        return r;
    }
    ItemInventoryCell& Cell(uint8_t box, int slot) {
        return *PlayerItems::OfPlayer(*alice).inventory.ci_Box(box)->ib_MutableCell(slot);
    }
    // Writes the cell directly and tells no one. The actions change only when the test then calls
    // the follow functions or registers them itself.
    void Wear(int slot, const ItemRecord& r) { Cell(ItemBoxType::Equipment, slot).iic_Store(r); }
    void TakeOff(int slot) { Cell(ItemBoxType::Equipment, slot).iic_Clear(); }
    // Sorted, so the order of registration does not matter. Duplicates are kept, so an action
    // registered twice fails the comparison.
    std::vector<uint16_t> Held() const {
        std::vector<uint16_t> ids;
        for (const ItemActionObserve* o : manager->Observers()) ids.push_back(o->actionID);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The first word of a packet holds the department above the low ten bits and the command in
    // them: 12/70 is 12 * 1024 + 70 = 0x3046, sent as the bytes 46 30.
    std::vector<std::string> Frames(uint16_t department, uint16_t command) {
        std::vector<std::string> out;
        for (const std::string& f : record_test::Packets(*alice))
            if (f.size() >= 2 && U16(f, 0) == uint16_t(department << 10 | command)) out.push_back(f);
        return out;
    }

    databox_test::TestWorld world;
    item_action::ItemActionPlayerOps ops;
    ItemActionObserveManager* manager = nullptr;
};

TEST_F(ItemActionFollow, WornChangesBringTheirActionsStonesAndSetCounts) {
    const int pool = ItemActionObserveBuffer::Get().FreeCount();
    // The steps build on each other: each one starts from the items and actions the one before
    // left.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<uint16_t> held;
    } steps[] = {
        {"the blade with a stone and one set piece",
         [this] {
             Wear(12, Piece(ia::kHealBlade, 0x100, {{ia::kActionGem, 5}}));
             Wear(7, Piece(ia::kSetHelm, 0x101));
         },
         {kBladeAction, kSetOneAction, kGemAction}},
        {"the second piece adds the count of two",
         [this] { Wear(9, Piece(ia::kSetBoots, 0x102)); },
         {kBladeAction, kSetOneAction, kSetTwoAction, kGemAction}},
        {"a piece off takes only the count that held it",
         [this] { TakeOff(7); }, {kBladeAction, kSetOneAction, kGemAction}},
        {"another blade in the hand: the old one's and its stone's go",
         [this] { Wear(12, Piece(ia::kHealBlade, 0x103)); }, {kBladeAction, kSetOneAction}},
        {"a stone set into the same blade: the enchant request registers it, once",
         [this] {
             // The blade keeps registration number 0x103, so following the worn items sees no new
             // item and the explicit call alone brings the stone's action. Were both to add it,
             // Held() would list it twice.
             Wear(12, Piece(ia::kHealBlade, 0x103, {{ia::kActionGem, 5}}));
             item_action::AddItemActionsOfItem(ia::kActionGem, *alice);
         },
         {kBladeAction, kSetOneAction, kGemAction}},
        {"both pieces off at once",
         [this] {
             TakeOff(12);
             TakeOff(9);
         },
         {}},
    };
    for (const Step& s : steps) {
        itemfeature::WornItems before;
        // The snapshot has to be taken before the change, because the later call finds what came
        // and went by comparing the worn cells with it.
        itemfeature::ObjectOps::Of(*alice).sp_ItemActionWornBefore(*alice, before);
        s.change();
        itemfeature::ObjectOps::Of(*alice).sp_ItemActionWornAfter(*alice, before);
        EXPECT_EQ(Held(), s.held) << s.what;
    }
    EXPECT_EQ(ItemActionObserveBuffer::Get().FreeCount(), pool) << "every observer back in the pool";

    // Two pieces taken off together from a full set leave no count behind.
    Wear(7, Piece(ia::kSetHelm, 0x104));
    Wear(9, Piece(ia::kSetBoots, 0x105));
    // Registers the actions of everything worn at once, with no snapshot to compare against.
    item_action::so_GetItemActionObserves(*alice);
    ASSERT_EQ(Held(), (std::vector<uint16_t>{kSetOneAction, kSetTwoAction}));
    itemfeature::WornItems before;
    // The same before and after pair, called directly instead of through the ops table. The count
    // falls from two to none in one go, so both set actions have to leave.
    item_action::TakeWorn(*alice, before);
    TakeOff(7);
    TakeOff(9);
    item_action::FollowWorn(*alice, before);
    EXPECT_TRUE(Held().empty());
}

TEST_F(ItemActionFollow, OnlyAnAppliedIndexChangesTheActions) {
    const uint16_t equipWord = ItemCellLocation::icl_Make(ItemBoxType::Equipment, 12);
    const uint16_t bagWord = ItemCellLocation::icl_Make(ItemBoxType::Inventory, 2);
    const ItemRecord blade = Piece(ia::kHealBlade, 0x200);
    Cell(ItemBoxType::Inventory, 2).iic_Store(blade);
    InventoryLocking::InventoryCellLockList& locks = *ItemDB::LockListOf(*alice);
    // A move is two entries under one lock index, storing the blade in the worn cell and clearing
    // the bag cell. Neither takes effect until the index is applied.
    auto equip = [&](uint16_t index) {
        locks.icl_StoreItem(index, equipWord, blade, equipWord, bagWord);
        locks.icl_ClearItem(index, bagWord, bagWord, equipWord);
    };
    equip(5);
    // Freeing the index drops both entries, so the blade stays in the bag and brings no action.
    ItemDB::Free(*alice, 5);
    EXPECT_TRUE(Held().empty()) << "a refused equip";
    equip(6);
    ASSERT_TRUE(ItemDB::Apply(*alice, 6, "test"));
    EXPECT_EQ(Held(), std::vector<uint16_t>{kBladeAction});
    // And back into the bag.
    locks.icl_StoreItem(7, bagWord, blade, bagWord, equipWord);
    // The second half of the move back, under an index of its own with the two cells exchanged.
    locks.icl_ClearItem(7, equipWord, equipWord, bagWord);
    ASSERT_TRUE(ItemDB::Apply(*alice, 7, "test"));
    EXPECT_TRUE(Held().empty());
}

TEST_F(ItemActionFollow, AStateBringsItsActionOnceAndTakesItAwayWhenItEnds) {
    AbnormalStateContainer::InstallMobileAbstateOps();
    abstate_test::StateTables tables;
    tables.subs = {abstate_test::Sub("GlowSub", 1, 38, 30000)};
    // The id is what as_FromID looks up, the name links the state to its action, and the index is
    // what the reset below uses.
    tables.states = {abstate_test::State(1, "Glow", kGlowIndex, "GlowSub")};
    tables.Load();
    abstate::ObjectOps& states = abstate::ObjectOps::Of(*alice);
    auto set = [&] {
        AbnormalStateContainer::AbstateSetArgs a;
        a.entry = AbnormalStateDictionary::AbState::as_FromID(1);
        a.index = kGlowIndex;
        a.strength = 1;
        a.start = g_followNow;
        a.keepMs = 30000;
        return states.so_AbnormalState_Set(*alice, a);
    };
    alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player).base.hp = 100;
    ASSERT_TRUE(set());
    EXPECT_EQ(Held(), std::vector<uint16_t>{kGlowAction});
    ASSERT_TRUE(set());
    EXPECT_EQ(Held(), std::vector<uint16_t>{kGlowAction}) << "set again: still one";
    // The action has to go with the reset itself, not with the later pass that removes the ended
    // state.
    states.asl_AbstateReset(*alice, kGlowIndex);
    EXPECT_TRUE(Held().empty()) << "ended";
    ASSERT_TRUE(set());
    EXPECT_EQ(Held(), std::vector<uint16_t>{kGlowAction}) << "set again before the pass removed it";
    // The ops table is global, so the abstate ops are taken out again for the tests that follow.
    ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
}

TEST_F(ItemActionFollow, AFiredStoneWearsAndAWornOutOneIsAskedAwayOnce) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    record_test::Rec(*alice).charNo = 501;
    // The same stone sits in two sockets, one with 2 uses and one unlimited, so the test can tell
    // which socket is worn and which is left alone.
    Wear(12, Piece(ia::kHealBlade, 0x300, {{ia::kActionGem, 2}, {ia::kActionGem, 255}}));
    // Wear() registers nothing, so the stone's action is added by hand. It is the only one held,
    // which is why Observers()[0] is the stone's.
    ASSERT_TRUE(manager->AddAction(kGemAction, ia::kActionGem));
    ASSERT_EQ(manager->Observers()[0]->stone, 1) << "a class-34 item is a stone";

    // A fired action of the stone wears it: 2 → 1; the unlimited socket keeps 255.
    itemfeature::ItemActionResults results;
    ItemActionEvent e;
    // The query type 0 and subtype 6 are those of the effect loaded in SetUp, so the event reaches
    // the stone's action.
    e.Kind = 0, e.Value = 0, e.QueryType = 0, e.QuerySubType = 6;
    e.Owner = e.First = alice;
    ASSERT_TRUE(manager->EventRunAll(&results, &e));
    std::vector<std::string> told = Frames(12, 70);
    ASSERT_EQ(told.size(), 1u);
    // After the header 0x3046 comes the cell word 0x200C, which is 8 << 10 | 12, then the socket
    // and the uses left.
    EXPECT_EQ(told[0], std::string("\x46\x30\x0C\x20\x00\x01", 6)) << "cell 8/12, socket 0, one use left";
    EXPECT_TRUE(db.Sent().empty());

    // The last use: the socket is asked away once, the weapon's cell locked.
    alice->sp_OutputBatch().pcb_Clear();
    // Called directly this time, without an event: the count goes from 1 to 0, and that sends the
    // request to the database.
    item_action::so_ply_EnchantActionUse(*alice, ia::kActionGem);
    ASSERT_EQ(Frames(12, 70).size(), 1u);
    EXPECT_EQ(uint8_t(Frames(12, 70)[0][5]), 0);
    // Sent() hands over what was captured and starts afresh, so the later checks for an empty
    // result see only newer packets.
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    ASSERT_EQ(r.size(), 38u);
    EXPECT_EQ(U16(r, 0), uint16_t(13 << 10 | 152));
    EXPECT_EQ(U16(r, 2), uint16_t(alice->so_OwnHandle()));
    EXPECT_EQ(zone_test::U32(r, 4), 501u);
    // The item's registration number 0x300 in eight bytes, lowest first.
    EXPECT_EQ(r.substr(10, 8), std::string("\0\x03\0\0\0\0\0\0", 8));
    EXPECT_EQ(U16(r, 18), ia::kHealBlade);
    EXPECT_EQ(U16(r, 20), uint16_t(ItemBoxType::Equipment << 10 | 12));
    EXPECT_EQ(r.substr(22, 12), std::string(12, '\0'));
    EXPECT_EQ(r.substr(34, 4), std::string("\x01\0\0\0", 4)) << "socket 0 only, not a removal by request";
    // The request carries the lock index in bytes 8 and 9. The answer is applied under it, so the
    // test reads it from here instead of assuming a value.
    const uint16_t lockIndex = U16(r, 8);
    EXPECT_TRUE(ItemDB::LockListOf(*alice)->icl_IsLocked(ItemBoxType::Equipment, 12));

    // Fired again while the answer is awaited: logged, told 0, nothing asked twice.
    g_Assert.ac_SetEnabled(false);
    item_action::so_ply_EnchantActionUse(*alice, ia::kActionGem);
    g_Assert.ac_SetEnabled(true);
    EXPECT_TRUE(db.Sent().empty());

    // The database's success takes the stone out of the weapon.
    ASSERT_TRUE(ItemDB::Apply(*alice, lockIndex, "test"));
    const ItemRecord& weapon = Cell(ItemBoxType::Equipment, 12).iic_Item;
    EXPECT_EQ(U16(std::string(reinterpret_cast<const char*>(weapon.ir_Attr) + 48, 2), 0), kNoStone);
    EXPECT_EQ(weapon.ir_Attr[50], 255);
    // Socket 1 holds the same stone and must survive: only the socket named in the request is
    // emptied.
    EXPECT_EQ(U16(std::string(reinterpret_cast<const char*>(weapon.ir_Attr) + 51, 2), 0), ia::kActionGem);

    // Without a weapon, or for no stone, nothing happens.
    alice->sp_OutputBatch().pcb_Clear();
    // The weapon is still worn and its emptied socket holds this very value, so a plain search for
    // the id would find a match.
    item_action::so_ply_EnchantActionUse(*alice, kNoStone);
    TakeOff(12);
    item_action::so_ply_EnchantActionUse(*alice, ia::kActionGem);
    EXPECT_TRUE(Frames(12, 70).empty());
    EXPECT_TRUE(db.Sent().empty());
}

// --- the area damage reduction ---

struct AreaBody : OrvelObjectClass::OrvelObject {
    // The base is given the addresses of this object's own members, so the test moves and turns a
    // body by writing at and facing. A copied body could still refer to the original's members.
    explicit AreaBody(uint8_t kind) : kind(kind) {
        SetLocationRecord(&at);
        SetFacingByte(&facing);
    }
    uint8_t so_ObjectType() const override { return kind; }
    uint8_t so_BriefSightClass() const override { return 0; }
    uint8_t kind;
    LocationRecord at{};
    uint8_t facing = 0;
};

// Every player object gets the same container, so setting the rate once covers whichever player is
// asked about.
struct AreaPlayerOps : player::ObjectOps {
    Parameter::Container c;
    const Parameter::Container* so_GetParameterContainer(const OrvelObjectClass::OrvelObject&) override { return &c; }
};

TEST(ItemActionAreaDamage, AMonsterBehindWithinTheRadiusDoesLessAndOneFacingDoesFull) {
    databox_test::TestWorld world;
    ASSERT_TRUE(world.Write());
    ASSERT_TRUE(g_SingleData.sd_Load(world.Path("SingleData.orv").c_str(), 7, 34));
    // The edge cases at 30 and 31 depend on this radius, so the test stops if the data holds
    // another.
    ASSERT_EQ(g_SingleData.sd_Get("DMG_MinusArea"), 30);
    g_DirectDistanceTable.ddt_Initialize();
    AreaPlayerOps numbers;
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbers);
    AreaBody player(ObjectKind::Player), mob(ObjectKind::Mob), other(ObjectKind::Player);
    // The direction from a monster at the origin to the player at x = 20. A monster with this
    // facing looks straight at the player.
    const int toward = g_DirectDistanceTable.ddt_Direction(20, 0);
    struct Case {
        const char* what;
        AreaBody* attacker;
        int32_t x;
        // A full circle is 180 steps, so 45 is a quarter turn and 90 looks directly away. A turn
        // of 135 is the same as 45 to the other side, 180 - 135.
        int turn;  // the monster's facing, in steps from the player's direction
        // In thousandths: 300 takes 30 percent, so 1000 damage becomes 700.
        uint16_t rate;
        int32_t damage;
    } cases[] = {
        {"facing the player", &mob, 20, 0, 300, 1000},
        {"side on", &mob, 20, 90, 300, 700},
        {"just past the front half", &mob, 20, 46, 300, 700},
        {"the front half's edge", &mob, 20, 45, 300, 1000},
        {"folded: 135 is 45", &mob, 20, 135, 300, 1000},
        {"the radius' edge", &mob, 30, 90, 300, 700},
        {"beyond the radius", &mob, 31, 90, 300, 1000},
        {"the same point", &mob, 0, 90, 300, 1000},
        {"no reduction", &mob, 20, 90, 0, 1000},
        {"a player strikes", &other, 20, 90, 300, 1000},
    };
    for (const Case& c : cases) {
        player.at.x = c.x, player.at.y = 0;
        c.attacker->at.x = c.attacker->at.y = 0;
        // The remainder brings the sum back into one circle before the cast; without it, a sum
        // above 255 would be cut to a wrong direction.
        c.attacker->facing = uint8_t((toward + c.turn) % 180);
        numbers.c.PassiveDamageReduction = c.rate;
        EXPECT_EQ(item_action::AreaDamageReduction(player, c.attacker, 1000), c.damage) << c.what;
    }
    // With no attacker there is no facing or distance to judge, and the damage passes unchanged.
    EXPECT_EQ(item_action::AreaDamageReduction(player, nullptr, 1000), 1000);
    // The table points at a local object, so it is cleared before that object goes out of scope.
    ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

} // namespace
