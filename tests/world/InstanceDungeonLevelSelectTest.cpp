// The level selection of a dungeon across the player's zone and the
// dungeon's zone, and the world manager's release question.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BehaviourTestSupport.h"
#include "WorldTestSupport.h"
#include "mob/MobService.h"
#include "script/ScriptService.h"
#include "support/LinkCapture.h"
#include "server/MessageScripts.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneIPContainer.h"
#include "world/FieldListRow.h"
#include "world/MapClusterManager.h"
#include "world/OrvelMobileObject.h"
#include "world/WorldPacketHandlers.h"

using namespace OrvelObjectClass;
using namespace behaviour_test;
using world_test::Count;
using world_test::ReadLogs;
using MapClusterManager::g_ClusterManager;

namespace {

constexpr uint16_t kMenu = Command(41, 12);

// Players in party 42 unless told otherwise.
class Players : public TestPlayerOps {
public:
    // Every object gets the same party number, whichever one is asked about. A test sets 0xFFFF
    // for a player without a party.
    uint16_t so_GetPartyNo(const OrvelObject&) override { return party; }
    uint16_t party = 42;
};

// NPC entries by handle; the last asked release question.
class NPCs : public MobService {
public:
    const OrvelScript* nm_GetNPCScript() override { return &doc; }
    // An unknown handle gives null, which is how the tests reach the first handle check.
    const NPCRoleRecord* nm_FindNPCRecord(uint16_t handle) override {
        auto it = records.find(handle);
        return it == records.end() ? nullptr : &it->second;
    }
    // Stores the question instead of asking it, so a test can compare the player, kind and number
    // that arrived.
    void sp_AskDeleteInstanceDungeon(OrvelObject& player, int32_t kind, int32_t regnum) override {
        asked.push_back({&player, kind, regnum});
    }
    // Adding a handle again replaces its key, which is how tests turn the fixture's NPC from
    // "DunKey" to "TwoKey". The key is cut at 20 bytes and the rest of the row is zero. With
    // withRole false the record exists but its role pointer is null.
    void Add(uint16_t handle, const char* key, bool withRole = true) {
        uint8_t* row = rows[handle].data();
        std::memset(row, 0, 104);
        std::memcpy(row + kNPCDungeonKey, key, strnlen(key, 20));
        // The record points into `rows`; map nodes do not move, so adding further handles leaves
        // earlier pointers valid.
        records[handle] = {row, withRole ? this : nullptr, handle};
    }
    struct Asked {
        OrvelObject* player;
        int32_t kind, regnum;
    };
    std::map<uint16_t, NPCRoleRecord> records;
    std::map<uint16_t, std::array<uint8_t, 104>> rows;
    std::vector<Asked> asked;
    OrvelScript doc;  // its "LinkTable" leads into the dungeons
};

class Menus : public mob::ObjectOps {
public:
    // Reports the inverse of `open`, so setting `open` makes the player look busy with a menu.
    bool sma_IsEmpty(const OrvelObject&) override { return !open; }
    bool open = false;
};

// What the films of the copies do.
std::vector<std::string> g_films;

// Writes each call as one line of action, map name and scenario, such as "play Dun01 DunFilm1", so
// a test can check both the calls and their order.
class FilmLog : public Movie::CinemaComplex {
public:
    int32_t cc_PlayFilm(const char* scenario, const void*, FieldMapBase* map) override {
        g_films.push_back("play " + Name(map) + " " + scenario);
        return 0;
    }
    int32_t cc_StopFilm(const char* scenario, FieldMapBase* map) override {
        g_films.push_back("drop " + Name(map) + " " + scenario);
        return 1;
    }
    // The name is built from its length rather than from a terminator, and a null map gives an
    // empty string.
    static std::string Name(const FieldMapBase* map) {
        return map ? std::string(map->fm_Name.fn_Bytes, map->fm_Name.fn_Length()) : "";
    }
};
class FilmService : public script::Service {
public:
    // Each request gets a new FilmLog, but they all append to g_films, so the calls of different
    // maps end up in one ordered list.
    std::unique_ptr<Movie::CinemaComplex> ss_NewCinemaComplex() override { return std::make_unique<FilmLog>(); }
};

// Reads a fixed-width text field of a frame and cuts it at the first zero byte. A field filled to
// its full width has none and is returned whole.
std::string Text(const std::string& frame, size_t at, size_t n) {
    std::string s = frame.substr(at, n);
    return s.substr(0, s.find('\0'));
}

// A packet: the command word, then the fields.
class Packet {
public:
    // The department sits above the low 10 bits and the command within them: (41, 9) becomes 41 *
    // 1024 + 9 = 41993.
    Packet(uint32_t department, uint32_t command) { u16(uint16_t(department << 10 | command)); }
    Packet& u8(uint8_t v) { return Put(&v, 1); }
    Packet& u16(uint16_t v) { return Put(&v, 2); }
    Packet& u32(uint32_t v) { return Put(&v, 4); }
    // Always adds 20 bytes: shorter keys are padded with zeros, longer ones cut. A key of exactly
    // 20 characters has no terminator.
    Packet& key(const char* k) {
        char b[20] = {};
        std::memcpy(b, k, strnlen(k, 20));
        return Put(b, 20);
    }
    // The same padding for a 12-byte map name, so an empty name still takes up its 12 bytes.
    Packet& name(const char* n) {
        char b[12] = {};
        std::memcpy(b, n, strnlen(n, 12));
        return Put(b, 12);
    }
    NETCOMMAND* data() { return bytes_.data(); }
    int size() const { return int(bytes_.size()); }

private:
    // Appends the raw bytes with no padding between fields, so the packet size is the plain sum of
    // the field sizes. Returning the packet allows the calls to be chained.
    Packet& Put(const void* p, size_t n) {
        bytes_.insert(bytes_.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
        return *this;
    }
    std::vector<char> bytes_;
};

// This zone (1) serves the map "Field" and the dungeons "DunKey" (levels 0-2,
// copies of "Dun") and "TwoKey" (levels 0 and 1 only); "FarKey" belongs to
// zone 2. The player stands on the field with an NPC of "DunKey" 500 away.
class LevelSelect : public ::testing::Test {
protected:
    void SetUp() override {
        script::Install(&films);
        // The film list is global, so entries of an earlier test would otherwise still be in it.
        g_films.clear();
        z.MapTable({{"Field", 1, 700, 10, 20}, {"Dun", 2, 700, 10, 20}});
        z.tree.WriteBlock("Field", ".orbd", MapFileWriter::BlockBitmap::ForSize(4000, 4000).File());
        z.tree.WriteBlock("Dun", ".orbd", MapFileWriter::BlockBitmap::ForSize(2000, 2000).File());
        std::vector<FieldListWriter::InstanceDungeon> dungeons;
        // The idNo is the number of dungeons added so far, so "DunKey" gets 0 to 2, "TwoKey" 3 and
        // 4, and "FarKey" 5. The scenario joins map and level: level 1 of "Dun" plays "DunFilm1".
        auto dungeon = [&](const char* key, int zone, const char* map, int level) {
            FieldListWriter::InstanceDungeon d;
            d.key = key, d.idNo = int(dungeons.size()), d.zone = zone, d.map = map, d.level = level;
            d.entryKind = 2, d.scenario = std::string(map) + "Film" + std::to_string(level);
            dungeons.push_back(d);
        };
        for (int level = 0; level < 3; ++level) dungeon("DunKey", 1, "Dun", level);
        dungeon("TwoKey", 1, "Two", 0);
        dungeon("TwoKey", 1, "Two", 1);
        dungeon("FarKey", 2, "Far", 0);
        FieldListWriter::Field dun = map_test::OneMap("Dun", 2);
        // The range 01 to 03 yields the maps "Dun01", "Dun02" and "Dun03" that are looked up
        // below.
        dun.first = "01", dun.last = "03";
        dun.mapKind = 3;
        z.Fields({map_test::OneMap("Field", 1), dun}, dungeons);
        // Everything below depends on a finished load, so a stop ends the setup here and prints
        // the assert log with it.
        ASSERT_EQ(z.Load(), nullptr) << z.tree.AssertLog();
        ZoneFields_Set(z.container.get());
        // This is the global object manager, not the zone's own. It outlives a single test, so it
        // is initialized only when that has not been done yet.
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        // Sets the room limit of each "DunKey" level to 5 in the loaded rows, so the join test can
        // fill a copy with a handful of players.
        for (int level = 0; level < 3; ++level)
            const_cast<uint8_t*>(Row("DunKey", level))[MapClusterManager::DungeonRowColumn::kMaxPlayers] = 5;
        g_ZoneIPContainer.zipc_SetNextZone(1);

        // Three copies of "Dun" in this zone's cluster.
        g_ClusterManager.cm_Reset();
        // The zone's environment only records clusters and maps, so the real cluster is set up by
        // hand. It has to exist before the copies are registered in it under the same number, 0.
        ASSERT_TRUE(g_ClusterManager.AddInstanceDungeonCluster(Name3("Dun"), 0));
        for (const char* name : {"Dun01", "Dun02", "Dun03"}) {
            copies.push_back(z.container->fc_FindFieldMap(name));
            ASSERT_NE(copies.back(), nullptr) << name;
            g_ClusterManager.cm_RegistMap(copies.back(), 0);
        }
        // The only link leads from "DunKey" to (600, 700) on the base map "Dun"; the join test
        // expects the player at that position on the copy named in the answer.
        std::string links = "#table\tLinkTable\n"
                            "#columntype\tstring[20]\tstring[33]\tstring[33]\tdwrd\tdwrd\tword\tbyte\n"
                            "#columnname\tLinkKey\tServerMap\tClientMap\tX\tY\tReserved\tPartyLink\n"
                            "#record\tDunKey\tDun\tDun\t600\t700\t0\t1\n#end\n";
        ASSERT_TRUE(npcs.doc.ss_ReadBytes("test", links.data(), links.size())) << npcs.doc.ss_ErrorMessage();
        MobService::Install(&npcs);

        LoadMessages();
        player = Take<OrvelPlayer>(ObjectKind::Player);
        LoggedIn(*player);
        // Player and NPC share the y coordinate, so their distance is simply 1500 - 1000 = 500,
        // within the click range of 1000.
        Place(player, 1000, 1000);
        npc = Take<OrvelObject>(ObjectKind::NPC);
        Place(npc, 1500, 1000);
        npcs.Add(npc->so_OwnHandle(), "DunKey");
    }
    // Objects go first, while the maps they stand on and the installed services are still there.
    // The global pointers to the NPC service, the zone's container and the film service are then
    // cleared, because those members are destroyed right after this.
    void TearDown() override {
        taken.FreeAll();
        MobService::Install(nullptr);
        g_ClusterManager.cm_Reset();
        g_ZoneIPContainer.zipc_Clear();
        ZoneFields_Set(nullptr);
        script::Install(nullptr);
    }

    static void LoadMessages() {
        g_ETCScript.ss_Clear();
        std::string doc = "#table\tScript\n#columntype\tindex\tstring[64]\n#columnname\tScrIndex\tScrString\n";
        // Each message text is its key followed by " text", so a notice seen in a test shows which
        // key was looked up.
        for (const char* key : {"RecallDisableField", "CannotAddAnymore", "InstanceDungeonMaxPlayer"})
            doc += std::string("#record\t") + key + "\t" + key + " text\n";
        doc += "#end\n";
        ASSERT_TRUE(g_ETCScript.ss_ReadBytes("ETC", doc.data(), doc.size()));
        ASSERT_TRUE(g_ETCScript.ss_MakePrimaryKey("Script", "ScrIndex"));
    }
    template <class T>
    T* Take(uint8_t kind) {
        // The object is tracked in `taken`, and TearDown frees it; tests do not free it
        // themselves.
        return taken.Take<T>(kind);
    }
    // The position is stored before the object is marked on the map. Without a map the object goes
    // to "Field".
    void Place(OrvelObject* o, int32_t x, int32_t y, FieldMap* map = nullptr) {
        *o->so_GetLocation() = {x, y};
        (map ? map : z.container->fc_FindFieldMap("Field"))->fm_Marking(o, 25, 0, 1);
    }
    // Players standing on a copy, counted by its room check.
    std::vector<OrvelPlayer*> Crowd(FieldMap* map, int n) {
        std::vector<OrvelPlayer*> crowd;
        for (int i = 0; i < n; ++i) {
            OrvelPlayer* p = Take<OrvelPlayer>(ObjectKind::Player);
            LoggedIn(*p);
            // The players stand 50 apart on one row, at x = 100, 150, 200 and so on. A second call
            // for the same map adds to those already there.
            Place(p, 100 + 50 * i, 100, map);
            crowd.push_back(p);
        }
        return crowd;
    }
    // Null when the player is on no map or on one that is not a FieldMap.
    FieldMap* PlayerMap() { return dynamic_cast<FieldMap*>(player->so_GetFieldMap()); }
    // Everything the world manager was sent in this test.
    const std::vector<std::string>& Sent() {
        // New frames are moved from the capture to the end of `sent`, so an index keeps its
        // meaning through the whole test: Sent()[1] stays the second frame. A reference to an
        // element holds only until a later call adds frames.
        for (std::string& p : worldManager.Sent()) sent.push_back(std::move(p));
        return sent;
    }
    const uint8_t* Row(const char* key, uint8_t level) {
        Name5 k;
        std::memcpy(k.fn_Bytes, key, strnlen(key, 20));
        return z.container->fc_FindInstanceDungeonByKey(k, level);
    }
    uint32_t CharNo() { return players.sp_GetCharNo(*player); }
    // The fixture's NPC unless a handle is given (monsters' handles start at 0).
    uint16_t Handle(int handle) { return handle < 0 ? npc->so_OwnHandle() : uint16_t(handle); }
    std::vector<std::string> ClientFrames() { return Frames(player->sp_OutputBatch()); }
    // Needed between two steps that each expect an exact number of frames, as frames already
    // checked would be counted again.
    void ClearClient() { player->sp_OutputBatch().pcb_Clear(); }
    std::string Log() { return ReadLogs("Assert"); }

    // The world manager's packets.
    void CheckAck(uint16_t answer, uint32_t level, int handle = -1) {
        // The size is 2 + 4 + 2 + 2 + 4 = 14 bytes, the smallest this handler accepts. With answer
        // 0 the level is the one the group already holds; with answer 2 there is no held copy.
        Packet p(41, 9);
        p.u32(CharNo()).u16(Handle(handle)).u16(answer).u32(level);
        WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK(wm, p.data(), p.size());
    }
    void MenuAck(uint32_t level, int handle = -1) {
        // The client's choice: 2 + 2 + 4 = 8 bytes. It names neither character nor dungeon, as the
        // handler gets the player directly and finds the dungeon through the NPC handle.
        Packet p(41, 13);
        p.u16(Handle(handle)).u32(level);
        WorldClientPackets::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK(*player, p.data(), p.size(), 0);
    }
    void CheckEcho(const char* key, int32_t group, int32_t kind) {
        // The size is 2 + 1 + 4 + 4 + 4 + 2 + 20 = 37 bytes. Origin zone 4 and handle 0x1234 fit
        // nothing in this zone; they are there to be recognized when the reply carries them back.
        Packet p(41, 10);
        p.u8(4).u32(CharNo()).u32(uint32_t(group)).u32(uint32_t(kind)).u16(0x1234).key(key);
        WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ(wm, p.data(), p.size());
    }
    void JoinEcho(const char* key, int32_t group, uint32_t level) {
        // The check's layout with the chosen level added at the end, so 37 + 4 = 41 bytes. The
        // kind is fixed at 0.
        Packet p(41, 16);
        p.u8(4).u32(CharNo()).u32(uint32_t(group)).u32(0).u16(0x1234).key(key).u32(level);
        WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ(wm, p.data(), p.size());
    }
    void JoinAck(uint16_t answer, uint32_t level, const char* map, int handle = -1) {
        // The size is 2 + 4 + 2 + 2 + 4 + 12 = 26 bytes. The name is that of the copy to enter, or
        // of the base map when the group holds another level.
        Packet p(41, 15);
        p.u32(CharNo()).u16(Handle(handle)).u16(answer).u32(level).name(map);
        WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK(wm, p.data(), p.size());
    }

    // Declared first and so destroyed last, after the zone and everything else in the fixture.
    zone_test::ScopedTempDir dir;
    map_test::FieldZone z;
    Players players;
    // Comes after the object it installs, so it is destroyed before that object is. The menu
    // operations below follow the same order.
    Installed<player::ObjectOps> playerOps{&players, {ObjectKind::Player}};
    Menus menus;
    Installed<mob::ObjectOps> menuOps{&menus, {ObjectKind::Player}};
    FilmService films;
    NPCs npcs;
    WorldManagerSession wm;
    zone_test::LinkCapture<WorldManagerSession> worldManager{WorldManagerLinks()};
    std::vector<std::string> sent;
    // Borrowed from the container in the order Dun01, Dun02, Dun03; the container owns them.
    std::vector<FieldMap*> copies;
    TakenObjects taken;
    OrvelPlayer* player = nullptr;
    OrvelObject* npc = nullptr;
};

// Calls each handler directly with one byte less than it needs and expects one log line with the
// received size and no other effect.
TEST_F(LevelSelect, ShortPacketsAreDroppedWithALine) {
    struct Case {
        const char* name;
        // The smallest size the handler accepts; the test passes one less.
        int need;
        std::function<void(NETCOMMAND*, int)> call;
    };
    const std::vector<Case> cases = {
        {"WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK", 14,
         [&](NETCOMMAND* p, int n) { WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK(wm, p, n); }},
        {"WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ", 37,
         [&](NETCOMMAND* p, int n) {
             WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ(wm, p, n);
         }},
        {"OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK", 8,
         [&](NETCOMMAND* p, int n) { WorldClientPackets::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK(*player, p, n, 0); }},
        {"WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK", 26,
         [&](NETCOMMAND* p, int n) { WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK(wm, p, n); }},
        {"WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ", 41,
         [&](NETCOMMAND* p, int n) {
             WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ(wm, p, n);
         }},
        {"WorldManagerSession::wms_Packet_41_2", 11,
         [&](NETCOMMAND* p, int n) { WorldWorldManagerPackets::wms_Packet_41_2(wm, p, n); }},
    };
    // Fields that would pass every check, one byte short.
    Packet p(41, 0);
    // One buffer serves all cases. It holds 46 bytes, more than the 40 of the longest call, so the
    // stated size is what makes a packet short and no call reads past the buffer.
    p.u32(CharNo()).u16(npc->so_OwnHandle()).u16(2).u32(0).key("DunKey").u32(0).u32(0).u32(0);
    for (const Case& c : cases) {
        c.call(p.data(), c.need - 1);
        EXPECT_EQ(Count(Log(), std::string(c.name) + " : Short packet[" + std::to_string(c.need - 1) + "]"), 1u)
            << c.name;
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(ClientFrames().empty());
    EXPECT_TRUE(npcs.asked.empty());
}

TEST_F(LevelSelect, TheDungeonsZoneTellsWhetherTheGroupHoldsACopy) {
    // Gives group 42 a copy at level 2 beforehand; group 43 holds nothing.
    ASSERT_NE(g_ClusterManager.cm_FindEmptyByRegnum(Name3("Dun"), 42, 0, 2, 0), nullptr);
    CheckEcho("DunKey", 42, 0);
    CheckEcho("DunKey", 43, 0);
    ASSERT_EQ(Sent().size(), 2u);
    for (const std::string& s : Sent()) {
        // The reply is command 2, origin zone 1, character 4, handle 2, answer 2 and level 4,
        // which makes 15 bytes. The offsets below follow from that.
        ASSERT_EQ(s.size(), 15u);
        EXPECT_EQ(Word(s), Command(41, 11));
        EXPECT_EQ(uint8_t(s[2]), 4);  // the origin zone comes back
        EXPECT_EQ(uint32_t(Int(s, 3)), CharNo());
        EXPECT_EQ(Word(s, 7), 0x1234);
    }
    // Group 42 gets answer 0 with its held level 2. Group 43 gets answer 2 with the value 3, one
    // past the highest level.
    EXPECT_EQ(Word(Sent()[0], 9), 0);
    EXPECT_EQ(Int(Sent()[0], 11), 2);
    EXPECT_EQ(Word(Sent()[1], 9), 2);
    EXPECT_EQ(Int(Sent()[1], 11), 3);

    CheckEcho("NoKey", 42, 0);
    CheckEcho("FarKey", 42, 0);
    // Still the two replies from before: an unknown key and a dungeon of another zone are only
    // logged, and the asking zone gets no answer.
    EXPECT_EQ(Sent().size(), 2u);
    std::string log = Log();
    EXPECT_EQ(Count(log, "CHECK_ECHO_REQ InstanceDungeonInfo Data NULL[NoKey]"), 1u);
    EXPECT_EQ(Count(log, "CHECK_ECHO_REQ InstanceDungeonInfo Invalid Zone Number[FarKey]"), 1u);

    // A key with a line break and control bytes stays on its one line, escaped.
    CheckEcho("Ba\nd\x01\\Key\xB0", 42, 0);
    log = Log();
    // The line break becomes \x0A, the control byte \x01, the backslash is doubled and the last
    // byte becomes \xB0, so a key cannot start a log line of its own.
    EXPECT_EQ(Count(log, "CHECK_ECHO_REQ InstanceDungeonInfo Data NULL[Ba\\x0Ad\\x01\\\\Key\\xB0]"), 1u);
    EXPECT_EQ(Count(log, "Ba\nd"), 0u);
}

TEST_F(LevelSelect, TheLevelMenuOffersTheLevelsTheRowsGive) {
    // Set first so that the check at the end proves the menu clears it; otherwise the player could
    // not choose a level.
    player->sp_SetDungeonLevelSelectWaiting(1);
    CheckAck(2, 3);
    auto frames = ClientFrames();
    ASSERT_EQ(frames.size(), 1u);
    // The menu frame is command 2, handle 2, map name 12 and count 1, so 17 bytes, then 4 for each
    // level: 29 for three.
    ASSERT_EQ(frames[0].size(), 17u + 3 * 4);
    EXPECT_EQ(Word(frames[0]), kMenu);
    EXPECT_EQ(Word(frames[0], 2), npc->so_OwnHandle());
    EXPECT_EQ(Text(frames[0], 4, 12), "Dun");
    EXPECT_EQ(uint8_t(frames[0][16]), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Int(frames[0], 17 + 4 * size_t(i)), i);
    EXPECT_FALSE(player->sp_IsDungeonLevelSelectWaiting());

    // A held copy: its one level.
    ClearClient();
    CheckAck(0, 1);
    frames = ClientFrames();
    ASSERT_EQ(frames.size(), 1u);
    // One level gives 17 + 4 = 21 bytes.
    ASSERT_EQ(frames[0].size(), 21u);
    EXPECT_EQ(Text(frames[0], 4, 12), "Dun");
    EXPECT_EQ(Int(frames[0], 17), 1);
}

TEST_F(LevelSelect, WithoutALevelTwoRowTheMenusMapNameIsZeros) {
    npcs.Add(npc->so_OwnHandle(), "TwoKey");
    // The map-name field is written even then: nothing of an earlier packet
    // may show through.
    CheckAck(2, 3);
    auto frames = ClientFrames();
    ASSERT_EQ(frames.size(), 1u);
    // The packet says 3, but only levels 0 and 1 have rows, so the menu lists two levels and is 25
    // bytes long.
    ASSERT_EQ(frames[0].size(), 17u + 2 * 4);
    EXPECT_EQ(frames[0].substr(4, 12), std::string(12, '\0'));
    EXPECT_EQ(uint8_t(frames[0][16]), 2);
}

TEST_F(LevelSelect, ACheckWithoutLevelsOrWithAnUnknownAnswerSendsNoMenu) {
    // An unknown answer leaves a log line and no notice, which is why only two notices are
    // expected for three calls.
    CheckAck(7, 0);
    CheckAck(0, 3);      // no row for a level the menu never offers
    CheckAck(0, 0x101);  // nor for one that would wrap to level 1
    EXPECT_TRUE(ClientFrames().empty());
    EXPECT_EQ(players.notices, (std::vector<std::string>{"RecallDisableField text", "RecallDisableField text"}));
    std::string log = Log();
    EXPECT_EQ(Count(log, "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Invalid Error Type"), 1u);
    EXPECT_EQ(Count(log, "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK Indun Level Data Null"), 2u);
}

// Sends five bad handles through the check, the menu choice and the join, and expects one line for
// each handle in each step.
TEST_F(LevelSelect, EachNPCCheckHasItsLineInEachStep) {
    OrvelObject* mob = Take<OrvelObject>(ObjectKind::Mob);
    Place(mob, 1200, 1000);
    OrvelObject* far = Take<OrvelObject>(ObjectKind::NPC);
    // The distance to the player is 1001, one more than the reach.
    Place(far, 1000, 2001);
    OrvelObject* near = Take<OrvelObject>(ObjectKind::NPC);
    Place(near, 1000, 2000);  // exactly 1000 away: still in reach
    // Has a record with a role but no live object behind it, so it gets past the record checks and
    // fails at the object lookup.
    uint16_t gone = uint16_t(far->so_OwnHandle() + 100);
    npcs.Add(mob->so_OwnHandle(), "DunKey");
    npcs.Add(far->so_OwnHandle(), "DunKey");
    npcs.Add(near->so_OwnHandle(), "DunKey");
    npcs.Add(gone, "DunKey");
    // Has a record whose role is null. Handle 17200 in the list below has no record at all.
    uint16_t roleless = 17100;
    npcs.Add(roleless, "DunKey", false);
    const std::pair<uint16_t, const char*> checks[] = {
        {17200, "Invalid NPC Handle1"}, {roleless, "NULL"}, {gone, "Invalid NPC Handle2"},
        {mob->so_OwnHandle(), "Invalid NPC Handle3"}, {far->so_OwnHandle(), "NPC Click Range Over"}};
    for (auto [handle, what] : checks) {
        CheckAck(2, 3, handle);
        MenuAck(1, handle);
        JoinAck(0, 1, "Dun01", handle);
    }
    EXPECT_TRUE(ClientFrames().empty());
    EXPECT_TRUE(Sent().empty());
    // The join answers carried a valid copy name, so the NPC checks alone kept the player on the
    // field.
    EXPECT_EQ(PlayerMap(), z.container->fc_FindFieldMap("Field"));  // linked nowhere
    std::string log = Log();
    // The check's lines are matched without the class name, while the other two steps are matched
    // with it.
    const char* prefixes[] = {"wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK ",
                              "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK ",
                              "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK "};
    for (const char* prefix : prefixes) {
        EXPECT_EQ(Count(log, std::string(prefix) + "Invalid NPC Handle1"), 1u) << prefix;
        EXPECT_EQ(Count(log, std::string(prefix) + "Invalid NPC Handle2"), 1u) << prefix;
        EXPECT_EQ(Count(log, std::string(prefix) + "Invalid NPC Handle3"), 1u) << prefix;
        EXPECT_EQ(Count(log, std::string(prefix) + "NPC Click Range Over"), 1u) << prefix;
    }
    // The line for a missing role is worded differently in the menu step, so it is counted here by
    // hand and not in the loop.
    EXPECT_EQ(Count(log, "wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK NPC Function NULL"), 1u);
    EXPECT_EQ(Count(log, "sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK NPC Func NULL"), 1u);
    EXPECT_EQ(Count(log, "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK NPC Function NULL"), 1u);

    // At exactly 1000 the same packet produces the menu, so the limit itself is allowed.
    CheckAck(2, 3, near->so_OwnHandle());
    EXPECT_EQ(ClientFrames().size(), 1u);
}

TEST_F(LevelSelect, AChoiceGoesToTheWorldManagerAndThePlayerWaits) {
    MenuAck(2);
    ASSERT_EQ(Sent().size(), 1u);
    const std::string& s = Sent()[0];
    // The request is command 2, two zones of 1 each, character 4, group 4, kind 4, handle 2, key
    // 20 and level 4: 42 bytes.
    ASSERT_EQ(s.size(), 42u);
    EXPECT_EQ(Word(s), Command(41, 14));
    EXPECT_EQ(uint8_t(s[2]), 1);  // this zone
    EXPECT_EQ(uint8_t(s[3]), 1);  // the dungeon's zone
    EXPECT_EQ(uint32_t(Int(s, 4)), CharNo());
    EXPECT_EQ(Int(s, 8), 42);  // the party
    EXPECT_EQ(Int(s, 12), 0);
    EXPECT_EQ(Word(s, 16), npc->so_OwnHandle());
    EXPECT_EQ(Text(s, 18, 20), "DunKey");
    EXPECT_EQ(Int(s, 38), 2);
    EXPECT_TRUE(player->sp_IsDungeonLevelSelectWaiting());

    // Waiting now: a second choice is ignored.
    MenuAck(1);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(LevelSelect, ChoicesThatAreIgnoredOrRefused) {
    OrvelPlayer partner;
    // Each entry switches one state on and off again, so every refusal below has a single cause.
    // Mode 3 stands for dead, and mode 1 brings the player back.
    const std::vector<std::pair<const char*, std::function<void(bool)>>> busy = {
        {"waiting", [&](bool on) { player->sp_SetDungeonLevelSelectWaiting(on); }},
        {"trading", [&](bool on) { players.partner = on ? &partner : nullptr; }},
        {"menu open", [&](bool on) { menus.open = on; }},
        {"dead", [&](bool on) { player->so_SetMode(on ? 3 : 1); }},
    };
    for (auto& [what, set] : busy) {
        set(true);
        MenuAck(1);
        set(false);
        EXPECT_TRUE(Sent().empty()) << what;
    }
    // A busy player's choice is dropped without a log line, unlike the bad levels below.
    EXPECT_EQ(Count(Log(), "SELECT_MENU_ACK"), 0u);

    // Level 3 lies outside 0 to 2 and is refused as a level. Level 2 of "TwoKey" is in range but
    // has no row, so it fails later with a different line.
    MenuAck(3);
    EXPECT_EQ(Count(Log(), "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Invalid Level Type"), 1u);
    npcs.Add(npc->so_OwnHandle(), "TwoKey");
    MenuAck(2);
    EXPECT_EQ(Count(Log(), "OrvelObjectClass::OrvelPlayer::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK Indun Info NULL"), 1u);
    // Not in a party: the entry check refuses, nothing goes out.
    npcs.Add(npc->so_OwnHandle(), "DunKey");
    players.party = 0xFFFF;
    MenuAck(1);
    EXPECT_TRUE(Sent().empty());
    // The refused choice must not leave the player waiting, since no answer would come to end it.
    EXPECT_FALSE(player->sp_IsDungeonLevelSelectWaiting());
}

TEST_F(LevelSelect, TheDungeonsZoneTakesOrFindsTheGroupsCopy) {
    // Not held: a free copy is taken at the level and made ready. A player
    // and a monster stand on every copy: the one taken loses both (first
    // every kind a taken copy loses, then those a ready copy loses).
    std::map<FieldMap*, std::pair<OrvelPlayer*, OrvelMobileObject*>> standing;
    for (FieldMap* c : copies) {
        OrvelMobileObject* mob = Take<OrvelMobileObject>(ObjectKind::Mob);
        Place(mob, 900, 900, c);
        // One player and one monster on every copy, because the test cannot know beforehand which
        // copy the cluster will hand out.
        standing[c] = {Crowd(c, 1)[0], mob};
    }
    JoinEcho("DunKey", 42, 1);
    ASSERT_EQ(Sent().size(), 1u);
    std::string s = Sent()[0];
    // The check reply's 15 bytes followed by the 12-byte name of the copy.
    ASSERT_EQ(s.size(), 27u);
    EXPECT_EQ(Word(s), Command(41, 17));
    EXPECT_EQ(uint8_t(s[2]), 4);
    EXPECT_EQ(uint32_t(Int(s, 3)), CharNo());
    EXPECT_EQ(Word(s, 7), 0x1234);
    EXPECT_EQ(Word(s, 9), 0);
    EXPECT_EQ(Int(s, 11), 1);
    std::string copy = Text(s, 15, 12);
    FieldMap* map = nullptr;
    for (FieldMap* c : copies)
        if (FilmLog::Name(c) == copy) map = c;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->fm_GetInstanceLevel(), 1);
    for (auto& [c, who] : standing) {
        // The marks must be set on the taken copy and on no other; clearing a copy in use would
        // throw out another group.
        EXPECT_EQ(who.first->smo_IsRemoveMarked(), c == map) << FilmLog::Name(c);
        EXPECT_EQ(who.second->smo_IsRemoveMarked(), c == map) << FilmLog::Name(c);
        // Takes the player off the map so that the room count further down starts from zero.
        who.first->so_Unmark(0, false, 0);  // gone, as the routine would have them
    }
    // The old film is dropped before the new one starts, and both use the scenario of the chosen
    // level.
    EXPECT_EQ(g_films, (std::vector<std::string>{"drop " + copy + " DunFilm1", "play " + copy + " DunFilm1"}));
    int32_t level = -1;
    // The cluster must now find the same copy for group 42 and report level 1, since later joins
    // rely on that entry.
    EXPECT_EQ(g_ClusterManager.cm_FindExistByRegnum(Name3("Dun"), 42, 0, &level), map);
    EXPECT_EQ(level, 1);

    // Held at another level: answer 5 with that level and the base name.
    JoinEcho("DunKey", 42, 2);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Word(Sent()[1], 9), 5);
    EXPECT_EQ(Int(Sent()[1], 11), 1);
    EXPECT_EQ(Text(Sent()[1], 15, 12), "Dun");

    // Held at this level: room counts; at the row's maximum it is full.
    Crowd(map, 4);
    JoinEcho("DunKey", 42, 1);
    Crowd(map, 1);
    JoinEcho("DunKey", 42, 1);
    ASSERT_EQ(Sent().size(), 4u);
    EXPECT_EQ(Word(Sent()[2], 9), 0);
    EXPECT_EQ(Word(Sent()[3], 9), 3);
    EXPECT_EQ(Text(Sent()[3], 15, 12), copy);

    // No free copy left: answer 1 with an empty name.
    JoinEcho("DunKey", 43, 0);
    JoinEcho("DunKey", 44, 0);
    JoinEcho("DunKey", 45, 0);
    ASSERT_EQ(Sent().size(), 7u);
    EXPECT_EQ(Word(Sent()[6], 9), 1);
    EXPECT_EQ(Sent()[6].substr(15, 12), std::string(12, '\0'));
}

TEST_F(LevelSelect, AJoinForAnotherZoneOrAMissingRowIsRefused) {
    // The first two fail because their level has no row. "FarKey" has one, but it belongs to zone
    // 2. None of them gets a reply.
    JoinEcho("DunKey", 42, 3);
    JoinEcho("TwoKey", 42, 2);
    JoinEcho("FarKey", 42, 0);
    EXPECT_TRUE(Sent().empty());
    std::string log = Log();
    EXPECT_EQ(Count(log, "JOIN_ECHO_REQ InstanceDungeonInfo Data NULL[DunKey]"), 1u);
    EXPECT_EQ(Count(log, "JOIN_ECHO_REQ InstanceDungeonInfo Data NULL[TwoKey]"), 1u);
    EXPECT_EQ(Count(log, "JOIN_ECHO_REQ InstanceDungeonInfo Invalid Zone Number[FarKey]"), 1u);
}

TEST_F(LevelSelect, TheJoinAnswerMovesThePlayerInOrTellsWhyNot) {
    player->sp_SetDungeonLevelSelectWaiting(1);
    // The link only knows the base map "Dun"; the name in the answer decides which copy the player
    // enters.
    JoinAck(0, 1, "Dun02");
    // Through the key's link, into the copy named.
    ASSERT_EQ(PlayerMap(), z.container->fc_FindFieldMap("Dun02"));
    EXPECT_EQ(player->so_GetLocationX(), 600);
    EXPECT_EQ(player->so_GetLocationY(), 700);
    EXPECT_FALSE(player->sp_IsDungeonLevelSelectWaiting());
    // Back to the field near the NPC, because the following answers go through the same distance
    // check.
    player->so_Unmark(0, false, 0);
    Place(player, 1000, 1000);
    ClearClient();  // what the move told the client

    // Answer 1 means no free copy and 3 a full one. Each refusal has its own message and ends the
    // waiting, so the player can choose again.
    const std::pair<uint16_t, const char*> notices[] = {
        {1, "CannotAddAnymore text"}, {2, "RecallDisableField text"}, {3, "InstanceDungeonMaxPlayer text"}};
    for (auto [answer, text] : notices) {
        player->sp_SetDungeonLevelSelectWaiting(1);
        JoinAck(answer, 1, "");
        EXPECT_EQ(players.notices.back(), text);
        EXPECT_FALSE(player->sp_IsDungeonLevelSelectWaiting());
    }
    EXPECT_TRUE(ClientFrames().empty());

    // Held at another level: the menu of that one level.
    JoinAck(5, 2, "Dun");
    auto frames = ClientFrames();
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 21u);
    EXPECT_EQ(Word(frames[0]), kMenu);
    EXPECT_EQ(Text(frames[0], 4, 12), "Dun");
    EXPECT_EQ(uint8_t(frames[0][16]), 1);
    EXPECT_EQ(Int(frames[0], 17), 2);

    player->sp_SetDungeonLevelSelectWaiting(1);
    // Level 3 has no row, so there is no move even though the copy exists, but the waiting still
    // ends.
    JoinAck(0, 3, "Dun02");
    EXPECT_FALSE(player->sp_IsDungeonLevelSelectWaiting());
    // Answer 4 is not a known code and is only logged.
    JoinAck(4, 1, "");
    EXPECT_EQ(PlayerMap(), z.container->fc_FindFieldMap("Field"));  // no second link
    std::string log = Log();
    EXPECT_EQ(Count(log, "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Indun Info NULL"), 1u);
    EXPECT_EQ(Count(log, "WorldManagerSession::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK Invalid Indun Find Error Code"), 1u);
}

TEST_F(LevelSelect, TheReleaseQuestionIsPutToThePlayerOfTheCharacterNumber) {
    Packet p(41, 2);
    // With the command word this is 2 + 1 + 4 + 4 = 11 bytes: kind, number and character.
    p.u8(3).u32(77).u32(CharNo());
    WorldWorldManagerPackets::wms_Packet_41_2(wm, p.data(), p.size());
    Packet unknown(41, 2);
    // A character number nobody here has; the packet is valid but puts no question, so one entry
    // remains.
    unknown.u8(3).u32(77).u32(CharNo() + 1);
    WorldWorldManagerPackets::wms_Packet_41_2(wm, unknown.data(), unknown.size());
    ASSERT_EQ(npcs.asked.size(), 1u);
    EXPECT_EQ(npcs.asked[0].player, player);
    EXPECT_EQ(npcs.asked[0].kind, 3);
    EXPECT_EQ(npcs.asked[0].regnum, 77);
}

} // namespace
