// Weddings round the ring: the partner summon served here (the partner's
// Yes/No menu and its answers), its refusals with their codes, the summon
// sent round and failing back at its origin, the partner's zone serving a
// ring packet, and the refresh of a partner's wedding data.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mob/MobPlayerState.h"
#include "mob/MobService.h"
#include "mob/ServerMenu.h"
#include "server/MessageScripts.h"
#include "server/PacketRegistry.h"
#include "server/ZoneIPContainer.h"
#include "server/ZoneListenSession.h"
#include "social/SocialPacketHandlers.h"
#include "social/SocialService.h"
#include "social/WeddingRing.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "support/RingRecorder.h"
#include "world/BehaviourTestSupport.h"
#include "world/ScanTestSupport.h"
#include "world/WorldServiceImpl.h"
#include "world/FieldLvConditionDataBox.h"
#include "server/ProtocolCommands.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using namespace WeddingRing;

namespace {

// Runs the partner summon and the wedding refresh against a small zone in memory, with two maps,
// two married players and fakes for the levels, the marriages, the level cap and the NPC document.
// Requests go in through RequestPartnerSummon, RequestRefresh or a ring packet built by hand.
// Results are read back from the recorded error codes, the partner's menu, the captured ring
// packets and the captured database packets. The fakes key their tables by player pointer, so a
// test enters its players with Couple before it asks for anything. The fixture owns the fakes, so
// SetUp puts them in the global service slots and TearDown empties those slots again.
class WeddingOps : public TestPlayerOps {
public:
    // A player without an entry counts as level 10, the lowest level that "CaveLink" admits.
    uint8_t so_GetLevel(const OrvelObject& self) override {
        auto it = levels.find(&self);
        return it == levels.end() ? 10 : it->second;
    }
    bool sp_InMiniHouse(const OrvelObject& self) override { return inHouse.count(&self) != 0; }
    // Records the code in call order instead of sending it, so comparing the whole vector also
    // catches a second or a missing code.
    void so_SendErrorCode(OrvelObject& self, uint16_t command, uint16_t code) override {
        errors.push_back({&self, command, code});
    }
    struct Error {
        const OrvelObject* who;
        uint16_t command, code;
        bool operator==(const Error&) const = default;
    };
    std::map<const OrvelObject*, uint8_t> levels;
    std::set<const OrvelObject*> inHouse;
    std::vector<Error> errors;
};

class Marriages : public SocialService {
public:
    // 0xFFFFFFFF means no partner, so a player left out of the map is unmarried.
    uint32_t sp_GetWeddingPartnerCharNo(const OrvelObject& p) override {
        auto it = partner.find(&p);
        return it == partner.end() ? 0xFFFFFFFFu : it->second;
    }
    // Kept apart from the partner number: Couple sets partners but no records, which lets the
    // refresh test show that a partner number alone is not enough.
    bool sp_HasWeddingRecord(const OrvelObject& p) override { return records.count(&p) != 0; }
    // Keeps the last value set for the player; the tests expect true once the partner is asked and
    // false after either answer.
    void sp_SetWeddingSummonPending(OrvelObject& p, bool on) override { pending[&p] = on; }
    std::map<const OrvelObject*, uint32_t> partner;
    std::set<const OrvelObject*> records;
    std::map<const OrvelObject*, bool> pending;
};

class Cap : public PlayerService {
public:
    // Fixed at 100, so a partner of level 101 is refused even on a map without a level condition.
    uint8_t LevelCap() override { return 100; }
};

class NPCDocument : public MobService {
public:
    // SetUp fills this document with the LinkTable, which ties the server map "Cave" to the link
    // key "CaveLink".
    const OrvelScript* nm_GetNPCScript() override { return &doc; }
    OrvelScript doc;
};

// The captured packets live outside the fixture, so SetUp has to clear them or one test would
// count the packets of another.
std::vector<std::string>& g_ring = zone_test::RingPackets();
using zone_test::RecordRing;

using zone_test::Field;

// Replaces the document with a two-column table built from tab-separated records, then indexes it
// by the key column. A failed ASSERT leaves only this helper: the test is marked as failed, but
// the caller goes on.
void LoadScript(OrvelScript& doc, const std::string& records, const char* key = "ScrIndex") {
    doc.ss_Clear();
    std::string text = "#table\tScript\n#columntype\tindex\tstring[256]\n#columnname\tScrIndex\tScrString\n" +
                       records + "#end\n";
    ASSERT_TRUE(doc.ss_ReadBytes("test", text.data(), text.size()));
    ASSERT_TRUE(doc.ss_MakePrimaryKey("Script", key));
}

// "Town" (no level condition) and "Cave", whose NPC link "CaveLink" asks
// levels 10 to 20.
class WeddingRingTest : public ::testing::Test {
protected:
    WeddingRingTest() {
        z.MapTable({{"Town", 1, 700, 10, 20}, {"Cave", 2, 700, 10, 20}});
        z.Block("Town", 2000, 2000);
        z.Block("Cave", 2000, 2000);
        z.Fields({map_test::OneMap("Town", 1), map_test::OneMap("Cave", 2)});
        // A constructor cannot use ASSERT, so the result is kept here and SetUp checks it.
        loaded = z.Load() == nullptr;
        ZoneFields_Set(z.container.get());
        // The object manager is global and outlives the fixture, so it is initialized just once
        // per process.
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    }
    void SetUp() override {
        ASSERT_TRUE(loaded) << z.tree.AssertLog();
        scan_test::LoadSubLayerRules();
        FieldLvCondition row{};
        // The condition row carries the link key and not the map name; "Cave" reaches it through
        // its LinkTable record. "TownLink" gets no row, which leaves Town without a condition.
        strcpy(row.mapName, "CaveLink");
        row.minLevel = 10, row.maxLevel = 20;
        BinaryTableWriter w = BinaryTableWriter::For<FieldLvCondition>();
        w.btw_AddRow(row);
        ASSERT_TRUE(w.btw_Write((z.tree.Root() / "FieldLvCondition.orv").string()));
        ASSERT_EQ(g_FieldLvConditionDataBox.flcdb_TryLoad(), nullptr);
        std::string links = "#table\tLinkTable\n"
                            "#columntype\tstring[20]\tstring[33]\tstring[33]\tdwrd\tdwrd\tword\tbyte\n"
                            "#columnname\tLinkKey\tClientMap\tServerMap\tX\tY\tReserved\tPartyLink\n"
                            "#record\tTownLink\tTown\tTown\t1\t1\t0\t0\n"
                            "#record\tCaveLink\tCave\tCave\t1\t1\t0\t0\n#end\n";
        ASSERT_TRUE(npcs.doc.ss_ReadBytes("test", links.data(), links.size()));
        LoadScript(g_MenuStringScript, "#record\tSummons\tCome to me?\n");
        LoadScript(g_ETCScript, "#record\tYes\tYes please\n#record\tNo\tNot now\n");
        MobService::Install(&npcs);
        SocialService::Install(&marriages);
        PlayerService::Install(&cap);
        InstallWorldService();  // the frame finds the players who asked
        // With no other zone in the ring, a packet sent round is handed to the handler registered
        // in this process.
        g_ZoneIPContainer.zipc_Clear();  // a ring of one
        PacketRegistry::pr_Reset();
        g_ring.clear();
    }
    void TearDown() override {
        // The players go first, while the services and the field container are still in place.
        taken.FreeAll();
        PacketRegistry::pr_Reset();
        // The slots hold pointers to members of this fixture, which would dangle once it is
        // destroyed.
        WorldService::Install(nullptr);
        PlayerService::Install(nullptr);
        SocialService::Install(nullptr);
        MobService::Install(nullptr);
        ZoneFields_Set(nullptr);
        g_ETCScript.ss_Clear();
        g_MenuStringScript.ss_Clear();
    }

    FieldMap* Map(const char* name) const { return z.container->fc_FindFieldMap(name); }
    OrvelPlayer* Enter(const char* map, int32_t x, int32_t y, uint8_t level) {
        OrvelPlayer* p = taken.Enter(Map(map), x, y);
        // The Mob feature state is attached by hand here, before any test asks for the player's
        // menu.
        p->so_SetFeatureState(ObjectFeature::Mob, MobPlayerState::Make(*p));
        ops.levels[p] = level;
        return p;
    }
    // Alice (on the map given) is married to Bob (in Town).
    void Couple(const char* aliceMap = "Town") {
        // Bob starts 600 and 500 units from Alice on the two axes, so a summon that moves him
        // beside her shows clearly in his coordinates.
        alice = Enter(aliceMap, 300, 400, 15);
        bob = Enter("Town", 900, 900, 15);
        marriages.partner[alice] = CharNo(bob);
        marriages.partner[bob] = CharNo(alice);
    }
    uint32_t CharNo(OrvelPlayer* p) { return ops.sp_GetCharNo(*p); }
    ServerMenuActor& Menu(OrvelPlayer* p) { return *ServerMenu::sp_GetServerMenuActor(*p); }
    // The command word is department 9, command 52: 9 * 1024 + 52 = 9268.
    WeddingOps::Error Error(OrvelPlayer* p, uint16_t code) { return {p, uint16_t(9 << 10 | 52), code}; }
    // Writes the 9-byte head: command word at 0, origin machine at 2, handle at 3, character
    // number at 5. The other bytes stay zero, so a name copied in later is already terminated. n
    // must be at least 9.
    std::vector<char> RingPacket(uint32_t cmd, int n, uint8_t origin, uint16_t handle, uint32_t charNo) {
        std::vector<char> p(size_t(n), 0);
        uint16_t word = uint16_t(4 << 10 | cmd);
        memcpy(p.data(), &word, 2);
        p[2] = char(origin);
        memcpy(p.data() + 3, &handle, 2);
        memcpy(p.data() + 5, &charNo, 4);
        return p;
    }
    void ThreeZones() { zone_test::RingOfThree(0); }

    zone_test::ScopedTempDir dir;
    map_test::FieldZone z;
    bool loaded = false;
    WeddingOps ops;
    // Declared after ops, so it is destroyed first and never refers to a dead object.
    Installed<player::ObjectOps> guard{&ops, {ObjectKind::Player}};
    NPCDocument npcs;
    Marriages marriages;
    Cap cap;
    // What goes to the game database.
    zone_test::LinkCapture<GameDBSession> db{GameDBLinks()};
    ZoneListenSession listen;
    TakenObjects taken;
    OrvelPlayer* alice = nullptr;
    OrvelPlayer* bob = nullptr;
};

// Follows the summon from the request through the menu frame to the moved partner. The text field
// begins at 2 and the reply kind follows at 130; the two answers sit 33 bytes apart, at 145 and
// 178.
TEST_F(WeddingRingTest, APartnerHereIsAskedAndYesBringsItToTheSummoner) {
    Couple();
    RequestPartnerSummon(*alice);
    EXPECT_TRUE(ops.errors.empty());
    EXPECT_TRUE(marriages.pending[bob]);
    ASSERT_EQ(Menu(bob).sma_Count(), 2);
    auto frames = Frames(bob->sp_OutputBatch());
    ASSERT_FALSE(frames.empty());
    const std::string& m = frames.back();
    EXPECT_EQ(Field<uint16_t>(m, 0), 15 << 10 | 1);
    EXPECT_EQ(std::string(m.data() + 2), "Come to me?");
    EXPECT_EQ(uint8_t(m[130]), 0);                // reply kind
    EXPECT_EQ(Field<uint16_t>(m, 131), 0xFFFF);   // no NPC
    EXPECT_EQ(Field<uint16_t>(m, 141), 1000);     // range
    EXPECT_EQ(std::string(m.data() + 145), "Yes please");
    EXPECT_EQ(std::string(m.data() + 178), "Not now");

    // The entry is copied out before the menu is cleared, because its function and data are still
    // needed for the call.
    ServerMenuActor::Entry yes = Menu(bob).sma_Entry(0);
    Menu(bob).sma_ClearEntries();
    yes.function(*bob, yes.data);
    EXPECT_FALSE(marriages.pending[bob]);
    EXPECT_EQ(bob->so_GetFieldMap(), Map("Town"));
    // Beside the summoner, who stands on the very point.
    EXPECT_NEAR(bob->so_GetLocationX(), 300, 50);
    EXPECT_NEAR(bob->so_GetLocationY(), 400, 50);
}

TEST_F(WeddingRingTest, NoDeclinesAndClosesTheMenu) {
    Couple();
    RequestPartnerSummon(*alice);
    // Entry 1 is the No answer. The menu is not cleared by hand here, so the empty menu afterwards
    // is the work of the callback.
    ServerMenuActor::Entry no = Menu(bob).sma_Entry(1);
    no.function(*bob, no.data);
    EXPECT_FALSE(marriages.pending[bob]);
    EXPECT_TRUE(Menu(bob).sma_IsEmpty());
    EXPECT_EQ(bob->so_GetLocationX(), 900);
}

TEST_F(WeddingRingTest, RefusalsWhenThePartnerIsHere) {
    struct Case {
        const char* name;
        const char* summonerMap;
        uint8_t partnerLevel;
        bool inHouse;
        uint8_t partnerMode;
        // A positive code must reach the summoner. 0 and -1 both expect silence, and the menu
        // tells them apart: 0 means the partner was asked, -1 that he was not.
        int code;  // -1: nothing at all
    } cases[] = {
        {"below the map's link condition", "Cave", 9, false, 1, 4046},
        {"above the map's link condition", "Cave", 21, false, 1, 4046},
        {"within it", "Cave", 20, false, 1, 0},
        {"above the server's level cap", "Town", 101, false, 1, 4046},
        {"inside a mini house", "Town", 15, true, 1, -1},
        {"not in game", "Town", 15, false, 0, 4047},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so tearing down first keeps the pairs matched;
        // its own TearDown then closes the last case.
        TearDown();
        SetUp();
        Couple(c.summonerMap);
        ops.levels[bob] = c.partnerLevel;
        if (c.inHouse) ops.inHouse.insert(bob);
        bob->so_SetMode(c.partnerMode);
        ops.errors.clear();
        RequestPartnerSummon(*alice);
        if (c.code > 0)
            EXPECT_EQ(ops.errors, std::vector<WeddingOps::Error>{Error(alice, uint16_t(c.code))});
        else
            EXPECT_TRUE(ops.errors.empty());
        // Level 20 on Cave gives code 0 and a filled menu, since the upper bound is included; 21
        // gives 4046 and an empty one.
        EXPECT_EQ(Menu(bob).sma_IsEmpty(), c.code != 0);
        EXPECT_TRUE(g_ring.empty());
        // TearDown does not empty this set, and a player of the next case could get the same
        // address.
        ops.inHouse.clear();
    }
}

TEST_F(WeddingRingTest, APartnerElsewhereIsAskedRoundTheRingAndAnUnansweredSummonFails) {
    Couple("Cave");
    // Bob is still in Town, but Alice's partner number no longer leads to him, so the search in
    // this zone fails.
    marriages.partner[alice] = 4242;  // plays in no zone
    g_ZoneListenProtocol.pft_Store(4, 170, &RecordRing);
    RequestPartnerSummon(*alice);
    ASSERT_EQ(g_ring.size(), 1u);
    const std::string& s = g_ring[0];
    ASSERT_EQ(s.size(), size_t(kSummonLength));
    EXPECT_EQ(Field<uint16_t>(s, 0), 4 << 10 | 170);
    EXPECT_EQ(uint8_t(s[2]), g_ZoneIPContainer.zipc_OwnMachine());
    EXPECT_EQ(Field<uint16_t>(s, 3), uint16_t(alice->so_OwnHandle()));
    EXPECT_EQ(Field<uint32_t>(s, 5), CharNo(alice));
    EXPECT_EQ(Field<uint32_t>(s, kPartner), 4242u);
    EXPECT_EQ(std::string(s.data() + kMap), "Cave");
    EXPECT_EQ(Field<int32_t>(s, kX), 300);
    EXPECT_EQ(Field<int32_t>(s, kY), 400);
    // The level limits of the summoner's map travel along, 10 and 20 from the "CaveLink" row, so
    // the partner's zone can check them without knowing the map.
    EXPECT_EQ(uint8_t(s[kLowest]), 10);
    EXPECT_EQ(uint8_t(s[kHighest]), 20);
    // The packet leaves with the failure code already set; if no zone serves it, that code is what
    // comes home.
    EXPECT_EQ(Field<uint16_t>(s, kError), kNotFound);

    // Alone in the ring it comes straight back: the summoner hears 4047.
    PacketRegistry::pr_Reset();
    g_ZoneListenProtocol.pft_Store(proto::NC_CHAR_WEDDING_PARTNER_SUMMON_RNG, &SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG);
    RequestPartnerSummon(*alice);
    EXPECT_EQ(ops.errors, std::vector<WeddingOps::Error>{Error(alice, kNotFound)});
}

TEST_F(WeddingRingTest, ThePartnersZoneServesTheRingPacket) {
    ThreeZones();
    Couple();
    // Origin 1 is another machine in the ring of three, so the handler treats the packet as a
    // foreign request and looks for the partner here.
    auto p = RingPacket(170, kSummonLength, 1, 77, 7700);
    uint32_t partner = CharNo(bob);
    memcpy(p.data() + kPartner, &partner, 4);
    memcpy(p.data() + kMap, "Faraway", 7);
    int32_t x = 55, y = 66;
    memcpy(p.data() + kX, &x, 4);
    memcpy(p.data() + kY, &y, 4);
    p[kLowest] = 1, p[kHighest] = 100;
    SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG(listen, p.data(), kSummonLength);
    EXPECT_TRUE(marriages.pending[bob]);
    ASSERT_EQ(Menu(bob).sma_Count(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Menu(bob).sma_Entry(0).data)), "Faraway");
    // The entry's data holds the map name at 0 and X at 12, taken from the packet; "Faraway" is no
    // map of this zone.
    EXPECT_EQ(Field<int32_t>(std::string(reinterpret_cast<const char*>(Menu(bob).sma_Entry(0).data), 20), 12), 55);

    // Back at its origin the summoner hears the packet's code; short ones are dropped with a line.
    auto back = RingPacket(170, kSummonLength, 0, uint16_t(alice->so_OwnHandle()), CharNo(alice));
    uint16_t code = kNotAllowed;
    memcpy(back.data() + kError, &code, 2);
    SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG(listen, back.data(), kSummonLength);
    // One byte less than the layout. Neither short packet may add a code, so the list below still
    // holds a single error.
    SocialZoneListenPackets::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG(listen, back.data(), kSummonLength - 1);
    SocialZoneListenPackets::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG(listen, back.data(), kRefreshLength - 1);
    EXPECT_EQ(ops.errors, std::vector<WeddingOps::Error>{Error(alice, kNotAllowed)});
    std::string log = zone_test::AllLogText();
    EXPECT_NE(log.find("ZoneListenSession::zls_NC_CHAR_WEDDING_PARTNER_SUMMON_RNG : Short packet"), std::string::npos);
    EXPECT_NE(log.find("ZoneListenSession::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG : Short packet"), std::string::npos);
}

TEST_F(WeddingRingTest, ARefreshAsksTheDatabaseWhereThePartnerIsWithARecord) {
    Couple();
    // The partner number is set on both sides, yet without a record the database is not asked.
    RequestRefresh(CharNo(bob));  // no wedding record: nothing
    EXPECT_TRUE(db.Sent().empty());
    marriages.records.insert(bob);
    RequestRefresh(CharNo(bob));
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& s = sent[0];
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(Field<uint16_t>(s, 0), 4 << 10 | 128);
    EXPECT_EQ(Field<uint16_t>(s, 2), uint16_t(bob->so_OwnHandle()));
    EXPECT_EQ(Field<uint32_t>(s, 4), CharNo(bob));

    // Not here: round the ring with the partner's number.
    g_ZoneListenProtocol.pft_Store(4, 171, &RecordRing);
    RequestRefresh(4242);
    ASSERT_EQ(g_ring.size(), 1u);
    ASSERT_EQ(g_ring[0].size(), size_t(kRefreshLength));
    // A refresh has no summoner waiting for a reply, so the handle field carries 0xFFFF.
    EXPECT_EQ(Field<uint16_t>(g_ring[0], 3), 0xFFFF);
    EXPECT_EQ(Field<uint32_t>(g_ring[0], 5), 4242u);

    // The partner's zone answers the ring packet; back at its origin it ends.
    ThreeZones();
    auto p = RingPacket(171, kRefreshLength, 1, 0xFFFF, CharNo(bob));
    SocialZoneListenPackets::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG(listen, p.data(), kRefreshLength);
    // The same packet with this zone as origin has gone full circle. Bob is here and has a record,
    // so without the origin check a second request would follow.
    p[2] = 0;
    SocialZoneListenPackets::zls_NC_CHAR_WEDDING_REFRESH_INFO_RNG(listen, p.data(), kRefreshLength);
    EXPECT_EQ(db.Sent().size(), 1u);  // the second request of the test
}

} // namespace
