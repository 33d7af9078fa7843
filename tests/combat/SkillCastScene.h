/*
 * Gives cast tests a full setting in which skill rows written by the test are loaded from a
 * temporary data root and used by real requests. A test loads its skills, places casters and
 * targets, sends a cast packet, runs the cast or blast routine itself and then reads the frames
 * sent to each player. The skill box, the name trie, the operation tables, the blast list and the
 * damage sender are global, so SetUp puts them into a known state and TearDown clears what must
 * not reach the next test.
 */
#pragma once
// Players and monsters on a loaded map (the target scene) with a skill table
// loaded into the global box: the casts run through the real request
// handlers, the cast end step and the blast list.
#include "combat/CombatObjectState.h"
#include "combat/skill/CharacterSkillStore.h"
#include "combat/skill/SkillBlast.h"
#include "combat/skill/SkillCast.h"
#include "foundation/DataReader.h"
#include "SkillTableFixture.h"
#include "TargetScene.h"

namespace cast_test {

using namespace target_test;
using skill_test::Skill;
using I = SkillDataIndex;

// Combat's real operations, the normal attack's stop counted.
struct CastCombat : combat::MobileObjectOps {
    int bashStops = 0;
    // Only counts: the normal attack is not really stopped.
    void smo_BashStop(OrvelObject&, bool) override { ++bashStops; }
    // Players go to the free function and other kinds to the base class. The leading :: is needed,
    // since the bare name would find this method again and recurse without end.
    void sp_SetSkillCoolTime(OrvelObject& self, uint16_t skill, uint32_t coolMs, int32_t group, uint32_t groupMs,
                             uint32_t cutMs) override {
        if (self.so_ObjectType() == ObjectKind::Player)
            ::sp_SetSkillCoolTime(self, skill, coolMs, group, groupMs, cutMs);
        else
            combat::MobileObjectOps::sp_SetSkillCoolTime(self, skill, coolMs, group, groupMs, cutMs);
    }
};

// The state dictionary of the skill fixture, and no cast-time changes.
struct CastStates : HeldStates {
    // No state lifts a cool time here, so a test sees the plain refusal.
    bool smo_AbstateIgnoreCoolTime(OrvelObject&, bool) override { return false; }
    // The map holds the tick at which a state ends, and a tick is 100 ms: an end 30 ticks ahead
    // gives 3000. With no entry the result is false and ms is left untouched.
    bool so_AbstateRemain(const OrvelObject& self, uint16_t index, uint32_t* ms) override {
        auto it = ends.find({&self, index});
        if (it == ends.end()) return false;
        *ms = (it->second - ServerTick::Now()) * 100;
        return true;
    }
};

class CastScene : public TargetScene {
protected:
    using TargetScene::TargetScene;
    void SetUp() override {
        TargetScene::SetUp();
        for (uint8_t k : combat::kMobileKinds) {
            ObjectOpsTable<combat::ObjectOps>::Install(k, &ops);
            ObjectOpsTable<abstate::ObjectOps>::Install(k, &castStates);
        }
        abstate::Install(&dictionary);
        // Empties the names left by an earlier load before this test's skills are added.
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        // Copied into a string of its own before the root is replaced, so TearDown can put it
        // back.
        oldRoot = DataRoot();
        root = (dir.path() / "Orvel/").string();
        std::filesystem::create_directories(root);
        SetDataRoot(root.c_str());
        skillblast::g_SkillBlastContainer.sbec_Clear();
        skillblast::g_SkillDamageSender.sds_Initialize();
    }
    // Waiting blasts are cleared while the scene still stands. The dictionary is a member of this
    // fixture, so it has to be uninstalled before the fixture goes.
    void TearDown() override {
        skillblast::g_SkillBlastContainer.sbec_Clear();
        abstate::Install(nullptr);
        SkillDataBoxNames::SkillNameTrie().bt_Init();
        SetDataRoot(oldRoot.c_str());
        TargetScene::TearDown();
    }
    void Load(const std::vector<Skill>& skills) {
        skill_test::Tables t;
        t.skills = skills;
        t.Write();
        // Null means the load succeeded.
        ASSERT_EQ(g_SkillDataBox.sdb_TryLoad(), nullptr);
    }
    // A skill with range, cast time, cost; TargetType 0 (enemy), AreaTarget 0.
    static Skill Bolt(uint16_t id, int32_t range, int32_t castMs = 0, uint32_t sp = 10) {
        Skill s(id, "Bolt" + std::to_string(id));
        s.Col<int32_t>(I::kRange, range).Col<int32_t>(I::kCastTime, castMs).Col<uint32_t>(I::kSP, sp);
        s.Col<int32_t>(I::kTargetCount, 1).Col<uint16_t>(I::kAreaAngle, 360).Col<uint8_t>(I::kInstant, 1);
        // With type 5 these bolts can be aimed at another player.
        s.Col<int32_t>(I::kTargetType, 5);
        return s;
    }
    OrvelPlayer* Caster(int32_t x, std::initializer_list<uint16_t> learned) {
        OrvelPlayer* p = Enter(x);
        if (p == nullptr) return nullptr;
        // Casting is refused outside mode 2, so a caster needs it as well as the learned skills.
        p->so_SetMode(2);
        for (uint16_t id : learned) CharacterSkillStore::OfPlayer(*p).skills.csl_Learn(id);
        return p;
    }
    // Builds the six bytes of a 9/64 request, with the command at 0, the skill at 2 and the
    // target's handle at 4, and passes them to the handler as a client's packet would be.
    static void ObjectCast(OrvelPlayer& p, uint16_t skill, uint16_t handle) {
        char packet[6];
        const uint16_t word = Command(9, 64);
        std::memcpy(packet, &word, 2);
        std::memcpy(packet + 2, &skill, 2);
        std::memcpy(packet + 4, &handle, 2);
        skillcast::sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ(p, packet, 6);
    }
    // The 9/65 request is twelve bytes long: x and y follow the skill as 32-bit values at 4 and 8.
    static void PointCast(OrvelPlayer& p, uint16_t skill, int32_t x, int32_t y) {
        char packet[12];
        const uint16_t word = Command(9, 65);
        std::memcpy(packet, &word, 2);
        std::memcpy(packet + 2, &skill, 2);
        std::memcpy(packet + 4, &x, 4);
        std::memcpy(packet + 8, &y, 4);
        skillcast::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ(p, packet, 12);
    }
    // The codes of the 9/52 the player got since the last call.
    static std::vector<uint16_t> Refusals(const std::vector<std::string>& frames) {
        std::vector<uint16_t> out;
        // The refusal code is the word right behind the command. Codes keep the order of the
        // frames, and repeats are kept, so a test can prove that one was sent only once.
        for (const std::string& f : frames)
            if (Word(f) == Command(9, 52)) out.push_back(Word(f, 2));
        return out;
    }
    static std::vector<uint16_t> Commands(const std::vector<std::string>& frames) {
        std::vector<uint16_t> out;
        for (const std::string& f : frames) out.push_back(Word(f));
        return out;
    }
    static bool Has(const std::vector<std::string>& frames, uint16_t department, uint16_t command) {
        for (const std::string& f : frames)
            if (Word(f) == Command(department, command)) return true;
        return false;
    }

    CastCombat ops;
    CastStates castStates;
    skill_test::Dictionary dictionary;
    std::string root, oldRoot;
};

} // namespace cast_test
