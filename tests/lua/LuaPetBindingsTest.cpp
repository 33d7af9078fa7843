// The pet globals run by a real Lua state on a summoned pet: the master's
// record read and changed through the pet's handle, the logged failures of
// each check, the drawn action and the unsummon.
#include <gtest/gtest.h>

#include <lua5.2/lua.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lua/LuaGlobals.h"
#include "mob/MobService.h"
#include "mob/PetSystem.h"
#include "mob/PupDataBox.h"
#include "server/ClientSession.h"
#include "server/PacketFrame.h"
#include "support/LogFiles.h"
#include "support/TableRows.h"
#include "support/TempDir.h"
#include "world/MoveFixture.h"
#include "world/OrvelPet.h"

namespace {

using OrvelObjectClass::OrvelPet;
using OrvelObjectClass::OrvelPlayer;
using table_test::Bytes;
using table_test::Put;

// Stands in for the master's client link: every write is dropped and answered with 1, so pet code
// that sends to the master runs without a socket.
class LuaPetSession : public ClientSession {
public:
    void zbs_Parsing(OrvelPlayer*, uint16_t) override {}
    int zbs_Write(const void*, uint32_t) override { return 1; }
};

// The master's inventory as the pet system sees it. Slot 46 holds the box that calls the pet and
// every other slot reads as an empty view, while locking succeeds for whichever slot is asked.
struct LuaPetItems : pets::PetItems {
    pets::PetItemView kitten;
    bool pi_Read(pets::Player&, uint16_t slot, pets::PetItemView* out) override {
        *out = slot == 46 ? kitten : pets::PetItemView{};
        return true;
    }
    uint16_t pi_LockIndex(pets::Player&) override { return 40; }
    bool pi_Lock(pets::Player&, uint16_t, uint16_t) override { return true; }
};

// Places the pet on the fixture's map.
struct LuaPetPlacing : mob::ObjectOps {
    // Set by SetUp once the map exists. It is used without a null check, so it must be in place
    // before a pet is cast.
    FieldMap* map = nullptr;
    // Puts the pet on the map with mode 1 and 1 HP, links it there and marks it; TearDown undoes
    // this with so_Unmark and som_FreeObject. The casts to OrvelPet hold because this object is
    // installed for ObjectKind::Pet alone.
    int spt_Regenerate(OrvelObjectClass::OrvelObject& self, const mob::PetPlace& place) override {
        self.so_SetFieldMap(map);
        *self.so_GetLocation() = {place.x, place.y};
        static_cast<OrvelPet&>(self).so_SetMode(1);
        static_cast<OrvelPet&>(self).so_SetHP(1);
        map->fmb_LinkObject(&self);
        self.so_SetMarked(true);
        return 0;
    }
};

// Gives each player a character number made from its handle, so two players on the map never share
// one: handle 5 becomes 1005.
struct LuaPetChars : move_test::TestPlayerOps {
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override { return 1000u + self.so_OwnHandle(); }
};

class PetBindings : public move_test::MoveFixture {
protected:
    // Builds a summoned pet step by step: tables written and loaded, map, object services, the
    // item, the cast, then the Lua state. The order matters, since the cast needs the tables, the
    // map and the item services already in place.
    void SetUp() override {
        // The working directory belongs to the whole process, so it is kept here and put back in
        // TearDown.
        here = std::filesystem::current_path();
        std::filesystem::create_directories(dir.path() / "9Data" / "Orvel");
        std::filesystem::create_directories(dir.path() / "ZoneServer");
        std::filesystem::current_path(dir.path() / "ZoneServer");
        // "KittenBox" is the same text the item in slot 46 carries as its indexName, and "Kitten"
        // is repeated in the server row below.
        Put(std::vector<PupMain>{Bytes<PupMain>().U32(0, 7).Text(4, "Kitten").Text(36, "KittenBox").U16(68, 300).row});
        Put(std::vector<PupServer>{Bytes<PupServer>().Text(0, "Kitten").U8(32, 40).U8(33, 60).U8(34, 5).U8(35, 10).row});
        // Mind type 0 below 50 points, 1 from 50.
        Put(std::vector<PupMind>{Bytes<PupMind>().U32(0, 0).U8(4, 0).U8(5, 49).row,
                                 Bytes<PupMind>().U32(0, 1).U8(4, 50).U8(5, 100).row});
        Put(std::vector<PupPriority>{Bytes<PupPriority>().U32(0, 4).U8(4, 1).row});
        // Case 1 for mind type 0 at stress levels 0 to 2 (the draw moves the level by up to 2).
        Put(std::vector<PupCase>{Bytes<PupCase>().U32(0, 1).U32(4, 0).U8(8, 0).row,
                                 Bytes<PupCase>().U32(0, 1).U32(4, 0).U8(8, 1).row,
                                 Bytes<PupCase>().U32(0, 1).U32(4, 0).U8(8, 2).row});
        // Idle in case 1: dance, for every pet.
        Put(std::vector<PupCaseDesc>{Bytes<PupCaseDesc>()
                                         .U32(0, 4)
                                         .U32(4, 1)
                                         .Text(8, "-")
                                         .U32(40, 3)
                                         .Text(44, "Spin")
                                         .U32(76, 4000000000u)
                                         .Text(80, "purr.wav")
                                         .row});
        // Mind type 1: "revolution" (16) adds 90 mind points; "dance" (13) has no row.
        Put(std::vector<PupFactorCondition>{
            Bytes<PupFactorCondition>().U32(0, 1).U32(4, 16).U32(8, 1).U8(12, 0).U32(13, 90000).row});
        pup::Limits limits;
        // Mind and stress limits are whole points, while the record counts in thousandths: maxMind
        // 100 holds the record's mind to 100000.
        limits.maxMind = 100, limits.maxStress = 20, limits.castingTime = 2000, limits.coolTime = 5000;
        // Must follow every Put above, as it loads the rows they wrote.
        ASSERT_TRUE(g_PupDataBox.pupdb_LoadWith(limits)) << zone_test::AllLogText();

        SetUpMap(MapFileWriter::BlockBitmap::ForSize(2000, 2000));
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &chars);
        pets::InstallPetSystem();
        placing.map = map->map.get();
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Pet, &placing);
        items.kitten.cell = items.kitten.record = items.kitten.attribute = true;
        items.kitten.itemClass = 36;
        items.kitten.itemId = 160;
        std::strncpy(items.kitten.indexName, "KittenBox", 32);
        items.kitten.regist = 55;
        // The pet records live outside the fixture, so they are dropped before the test as well as
        // after it.
        pets::PetItems::Install(&items);
        pets::ForgetAll();
        master = AddPlayer(1000, 1000);
        session.zbs_SetState(ZoneBaseSession::kConnected);
        master->so_ply_SetClientSession(&session);
        ASSERT_TRUE(pets::sp_PetSystem_Cast(*master, 46));
        // Exactly the castingTime set in the limits, which is enough for the next routine to
        // finish the cast and create the pet.
        clock.clock.AdvanceMs(2000);
        pets::sp_PetSystem_Routine(*master);
        ASSERT_NE(Info().pet, nullptr);
        // Set by hand so that tests start past kCreated, a state the bindings refuse.
        Info().state = pets::kSummoned;
        // In thousandths: 55 points of mind and 7 of stress.
        Info().mind = 55000, Info().stress = 7000;
        pet = std::to_string(Info().petHandle);
        L = luaL_newstate();
        luaL_openlibs(L);
        lua::lg_RegisterGlobals(L);
    }
    // Frees the pet while its record can still be read, then takes the fixture's own objects out
    // of the shared tables before they are destroyed.
    void TearDown() override {
        lua_close(L);
        pets::PetSummonInfo& info = Info();
        // The unsummon test has already removed its pet, so the object is freed only if the
        // manager still gives the same one for this handle.
        if (info.pet != nullptr && g_OrvelObjectManager.som_GetObject(info.petHandle) == info.pet) {
            info.pet->so_Unmark(0, false, 0);
            g_OrvelObjectManager.som_FreeObject(info.petHandle, 0, 0);
        }
        // The session is a member of this fixture, so the player must not keep a pointer to it.
        master->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
        pets::ForgetAll();
        pets::PetItems::Install(nullptr);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Pet, nullptr);
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, nullptr);
        MoveFixture::TearDown();
        // Steps out of the temporary directory before the fixture's destructor removes it.
        std::filesystem::current_path(here);
    }
    // The live record, not a copy: tests write to it and the bindings read the change at once. It
    // needs a record for the master, so it can't be called after ForgetAll.
    pets::PetSummonInfo& Info() { return pets::RecordOf(*master)->info; }
    // Every result of "return <call>" joined by ","; "" for none.
    std::string Run(const std::string& call) {
        // An empty stack makes lua_gettop below count this call's results and nothing else.
        lua_settop(L, 0);
        if (luaL_dostring(L, ("return " + call).c_str()) != 0) {
            // Copied before the stack is cleared, because the text belongs to Lua.
            std::string e = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + e;
        }
        std::string out;
        for (int i = 1; i <= lua_gettop(L); ++i) {
            if (i > 1) out += ",";
            switch (lua_type(L, i)) {
            case LUA_TNIL: out += "nil"; break;
            case LUA_TBOOLEAN: out += lua_toboolean(L, i) ? "true" : "false"; break;
            // Fractions are cut off. Lua 5.2 numbers are doubles, so 4000000000 comes through
            // exactly.
            case LUA_TNUMBER: out += std::to_string(int64_t(lua_tonumber(L, i))); break;
            default: out += lua_tostring(L, i);
            }
        }
        lua_settop(L, 0);
        return out;
    }
    // Counts how often the text occurs in the logs so far. It matches parts of lines, so a prefix
    // such as "cPet_GetMind :" counts every failure of that call.
    size_t Logged(const std::string& line) {
        const std::string all = zone_test::AllLogText();
        size_t n = 0;
        for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++n;
        return n;
    }

    std::filesystem::path here;
    // Outlives TearDown and goes with the fixture.
    zone_test::ScopedTempDir dir;
    LuaPetChars chars;
    LuaPetPlacing placing;
    LuaPetItems items;
    LuaPetSession session;
    OrvelPlayer* master = nullptr;
    // The pet's handle as decimal text, ready to be joined into a Lua call.
    std::string pet;
    lua_State* L = nullptr;
};

TEST_F(PetBindings, TheMastersRecordIsReadThroughThePet) {
    // Thousandths are cut, not rounded: 12999 reads as 12. The speeds below come back unscaled.
    Info().mind = 12999;
    Info().walkSpeed = 45, Info().runSpeed = 110;
    EXPECT_EQ(Run("cPet_GetMind(" + pet + ")"), "12");
    EXPECT_EQ(Run("cPet_GetStress(" + pet + ")"), "7");
    EXPECT_EQ(Run("cPet_GetWalkSpeed(" + pet + ")"), "45");
    EXPECT_EQ(Run("cPet_GetRunSpeed(" + pet + ")"), "110");
    // The call is answered once.
    EXPECT_EQ(Run("cPet_IsMasterCalling(" + pet + ")"), "false");
    Info().masterCalling = 1;
    EXPECT_EQ(Run("cPet_IsMasterCalling(" + pet + ")"), "true");
    EXPECT_EQ(Run("cPet_IsMasterCalling(" + pet + ")"), "false");
    // A numeric text and the no-object handle give up without a log.
    EXPECT_EQ(Run("cPet_GetMind('" + pet + "')"), "");
    // Unlike 65000 in the next test, this handle is refused silently.
    EXPECT_EQ(Run("cPet_GetMind(65535)"), "");
    EXPECT_EQ(Logged("cPet_GetMind :"), 0u);
    // The pet's master is its owner standing with it.
    EXPECT_EQ(Run("cGetMaster(" + pet + ")"), std::to_string(master->so_OwnHandle()));
    // Off the map the owner no longer counts as the master, though the pet's record is unchanged.
    master->so_SetFieldMap(nullptr);
    EXPECT_EQ(Run("cGetMaster(" + pet + ")"), "");
    master->so_SetFieldMap(map->map.get());
}

TEST_F(PetBindings, EachFailedCheckLogsItsStep) {
    const std::string m = std::to_string(master->so_OwnHandle());
    EXPECT_EQ(Run("cPet_GetMind(" + m + ")"), "");
    EXPECT_EQ(Logged("cPet_GetMind : Not Pet Handle"), 1u);
    EXPECT_EQ(Run("cPet_GetMind(65000)"), "");
    // This text is also the start of "Error get pet master", so it has to be counted before the
    // master check below fails, or the count would be 2.
    EXPECT_EQ(Logged("cPet_GetMind : Error get pet"), 1u);
    Info().state = pets::kCreated;
    EXPECT_EQ(Run("cPet_GetStress(" + pet + ")"), "");
    EXPECT_EQ(Logged("cPet_GetStress : Pet is not summoned"), 1u);
    // Refused in the same state as the call above, but without a log line.
    EXPECT_EQ(Run("cPet_SaveTendency(" + pet + ")"), "");
    EXPECT_EQ(Logged("cPet_SaveTendency"), 0u);
    // Restored so that the next refusal comes from the missing master and not from the state.
    Info().state = pets::kSummoned;
    // A master off the pet's map is no master.
    master->so_SetFieldMap(nullptr);
    EXPECT_EQ(Run("cPet_GetMind(" + pet + ")"), "");
    EXPECT_EQ(Logged("cPet_GetMind : Error get pet master"), 1u);
    master->so_SetFieldMap(map->map.get());
}

TEST_F(PetBindings, MindFactorsWaitForTheTendencyToApply) {
    // Action names match by exact case, so "Dance" is unknown and gives no result.
    EXPECT_EQ(Run("cPet_ChangeMind(" + pet + ", 'Dance')"), "");
    EXPECT_EQ(Run("cPet_ChangeMind(" + pet + ", 13)"), "");  // not a text
    EXPECT_EQ(Run("cPet_ChangeMind(" + pet + ", 'dance')"), "true");  // no row: nothing pending
    EXPECT_EQ(Info().pendingMind, 0);
    EXPECT_EQ(Logged("cPet_ChangeMind"), 0u);
    EXPECT_EQ(Run("cPet_ChangeMind(" + pet + ", 'revolution')"), "true");
    // The change waits in pendingMind, and the mind itself stays at 55000 until the tendency is
    // saved.
    EXPECT_EQ(Info().pendingMind, 90000);
    EXPECT_EQ(Info().mind, 55000u);
    EXPECT_EQ(Run("cPet_SaveTendency(" + pet + ")"), "true");
    // 55000 + 90000 = 145000, cut to 100000.
    EXPECT_EQ(Info().mind, 100000u) << "held to the tables' maximum";
    // Emptied by the save, so the same change is not added twice.
    EXPECT_EQ(Info().pendingMind, 0);
    Info().state = pets::kCreated;
    EXPECT_EQ(Run("cPet_ChangeMind(" + pet + ", 'dance')"), "");
    EXPECT_EQ(Logged("cPet_ChangeMind : Pet is not summoned"), 1u);
}

TEST_F(PetBindings, TheActionIsDrawnForTheMastersMode) {
    // The mode must be given as text; a number is refused even when it is the 4 used in the
    // tables.
    EXPECT_EQ(Run("cPet_GetActionRecord(" + pet + ", 4)"), "");
    EXPECT_EQ(Logged("cPet_GetActionRecord : 2nd param - Pet Master Mode is Invalid"), 1u);
    EXPECT_EQ(Run("cPet_GetActionRecord(" + pet + ", 'idle')"), "");  // mind 55: type 1 has no case
    EXPECT_EQ(Logged("cPet_GetActionRecord : GetPetActionCase fail"), 1u);
    // 20 points give mind type 0. From stress 0 the draw can only land on levels 0 to 2, each of
    // which has a case row, so the result does not depend on chance.
    Info().mind = 20000, Info().stress = 0;
    EXPECT_EQ(Run("cPet_GetActionRecord(" + pet + ", 'idle')"), "dance,Spin,4000000000,purr.wav");
    // A case is found here, but only idle has an action row, so the failure comes one step later
    // than the one above.
    EXPECT_EQ(Run("cPet_GetActionRecord(" + pet + ", 'follow')"), "");
    EXPECT_EQ(Logged("cPet_GetActionRecord : GetPetActionBundle fail"), 1u);
}

TEST_F(PetBindings, AnUnsummonTakesTheMastersHandle) {
    EXPECT_EQ(Run("cPet_Unsummon(" + pet + ")"), "");
    EXPECT_EQ(Logged("cPet_Unsummon : Not master Handle"), 1u);
    // Both are kept beforehand, because the unsummon resets the record.
    const uint16_t handle = Info().petHandle;
    OrvelPet* object = Info().pet;
    EXPECT_EQ(Run("cPet_Unsummon(" + std::to_string(master->so_OwnHandle()) + ")"), "true");
    EXPECT_EQ(Info().state, pets::kNone);
    // The old pointer is only compared and never followed, since its object may be gone by now.
    EXPECT_NE(g_OrvelObjectManager.som_GetObject(handle), static_cast<OrvelObjectClass::OrvelObject*>(object));
    EXPECT_EQ(Run("cPet_Unsummon(" + std::to_string(master->so_OwnHandle()) + ")"), "");
    EXPECT_EQ(Logged("cPet_Unsummon : Pet is not summoned"), 1u);
}

} // namespace
