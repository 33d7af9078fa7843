// Servant self-explosion under a fixed clock: the kinds' triggers, the
// armed servant's blasts at intervals, a refused blast, and the vanish.
#include <gtest/gtest.h>

#include <vector>

#include "MobBrainFixture.h"
#include "mob/MobExplosion.h"
#include "world/ObjectCasts.h"
#include "world/OrvelServant.h"

namespace {

using namespace brain_test;
using MobExplosionElement::ExplosionRecord;

// Hornets are the servant's enemies; nobody else is.
struct ServantCombat : RecordingCombat {
    bool so_mobile_IsEnemy(OrvelObjectClass::OrvelObject&, OrvelObjectClass::OrvelObject* other) override {
        return other != nullptr && other->so_GetMobID() == kHornet;
    }
};

std::vector<uint32_t> g_blasts;
bool g_refuse = false;
bool RecordBlast(OrvelObjectClass::OrvelMob&, const ExplosionRecord&, OrvelObjectClass::OrvelObject* master) {
    EXPECT_NE(master, nullptr);
    if (g_refuse) return false;
    g_blasts.push_back(g_now);
    return true;
}

class Explosion : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Servant, &servantCombat);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Servant, &abstates);
        saved_ = MobExplosionElement::g_Blast;
        MobExplosionElement::g_Blast = &RecordBlast;
        g_blasts.clear();
        g_refuse = false;
        // A monster's servants: the fixture's players have no session and count as gone.
        master = AddMob(kOwl, 1000, 1000);
    }
    void TearDown() override {
        MobExplosionElement::g_Blast = saved_;
        for (ObjectHandle h : servants)
            if (auto* o = g_OrvelObjectManager.som_GetObject(h)) {
                o->so_Unmark(0, false, 0);
                g_OrvelObjectManager.som_FreeObject(h, 0, 0);
            }
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Servant, nullptr);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Servant, nullptr);
        BrainFixture::TearDown();
    }
    OrvelObjectClass::OrvelServant* AddServant(const ExplosionRecord& r, int32_t x = 1050, int32_t y = 1000) {
        ObjectHandle h = kNoObject;
        auto* s = static_cast<OrvelObjectClass::OrvelServant*>(
            g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Servant));
        EXPECT_NE(s, nullptr);
        s->sm_SetMobData(kDeer);
        s->so_SetFieldMap(map->map.get());
        *s->so_GetLocation() = {x, y};
        s->so_SetMode(1);
        s->smo_SetStateByte(0);
        s->smo_SetDeadFlag(0);
        s->so_SetHP(int32_t(s->so_GetMaxHP()));
        map->map->fmb_LinkObject(s);
        s->so_SetMarked(true);
        s->so_serv_SetMaster(master);
        MobExplosionElement::so_serv_SetExplosionRecord(*s, r);
        servants.push_back(h);
        return s;
    }
    // One explosion step a tick, up to the tick; false once the servant is gone.
    bool StepTo(ObjectHandle h, uint32_t tick) {
        for (; g_now <= tick; ++g_now) {
            auto* s = CastToOrvelMob(g_OrvelObjectManager.som_GetObject(h));
            if (s == nullptr) return false;
            MobExplosionElement::so_serv_ExplosionStep(*s);
        }
        return g_OrvelObjectManager.som_GetObject(h) != nullptr;
    }
    const MobExplosionElement::MobExplosionBase* Element(OrvelObjectClass::OrvelObject& s) {
        return MobExplosionElement::ExplosionOf(s)->element;
    }
    static ExplosionRecord Record(int32_t kind, int16_t explosions = 3, uint32_t intervalMs = 2000,
                                  uint32_t range = 200) {
        ExplosionRecord r;
        r.kind = kind, r.explosions = explosions, r.intervalMs = intervalMs, r.range = range;
        return r;
    }

    ServantCombat servantCombat;
    OrvelObjectClass::OrvelMob* master = nullptr;
    std::vector<ObjectHandle> servants;
    bool (*saved_)(OrvelObjectClass::OrvelMob&, const ExplosionRecord&, OrvelObjectClass::OrvelObject*) = nullptr;
};

TEST_F(Explosion, ArmedAtOnceBlastsEveryIntervalThenVanishes) {
    const uint32_t placed = g_now;
    OrvelObjectClass::OrvelServant* s = AddServant(Record(3));
    const ObjectHandle h = s->so_OwnHandle();
    EXPECT_EQ(Element(*s), &MobExplosionElement::Always());
    EXPECT_TRUE(StepTo(h, placed + 69));
    EXPECT_EQ(g_blasts, (std::vector<uint32_t>{placed + 20, placed + 40, placed + 60}));
    // The last blast vanishes it one second later.
    EXPECT_FALSE(StepTo(h, placed + 80));
}

TEST_F(Explosion, ARefusedBlastKeepsItsExplosionButTheTickMovesOn) {
    const uint32_t placed = g_now;
    OrvelObjectClass::OrvelServant* s = AddServant(Record(3, 1));
    const ObjectHandle h = s->so_OwnHandle();
    g_refuse = true;
    ASSERT_TRUE(StepTo(h, placed + 25));
    EXPECT_EQ(MobExplosionElement::ExplosionOf(*s)->left, 1);
    EXPECT_EQ(MobExplosionElement::ExplosionOf(*s)->tick, placed + 40);
    g_refuse = false;
    ASSERT_TRUE(StepTo(h, placed + 45));
    EXPECT_EQ(g_blasts, (std::vector<uint32_t>{placed + 40}));
}

TEST_F(Explosion, TriggersOfTheWaitingKinds) {
    // Kind 5: only the master near never arms; anyone else near does.
    OrvelObjectClass::OrvelServant* all = AddServant(Record(5));
    ASSERT_TRUE(StepTo(all->so_OwnHandle(), g_now + 30));
    EXPECT_EQ(Element(*all), &MobExplosionElement::TargetAll());
    EXPECT_TRUE(g_blasts.empty());

    // Kind 1: the master near is no enemy; a hornet near arms it.
    OrvelObjectClass::OrvelServant* enemy = AddServant(Record(1));
    ASSERT_TRUE(StepTo(enemy->so_OwnHandle(), g_now + 5));
    EXPECT_EQ(Element(*enemy), &MobExplosionElement::Enemy());
    OrvelObjectClass::OrvelMob* wolf = AddMob(kHornet, 1100, 1000);
    ASSERT_TRUE(StepTo(enemy->so_OwnHandle(), g_now));
    EXPECT_EQ(Element(*enemy), &MobExplosionElement::Always());
    EXPECT_EQ(MobExplosionElement::ExplosionOf(*enemy)->tick, g_now - 1 + 20);
    // The monster now near the kind-5 servant arms it too.
    ASSERT_TRUE(StepTo(all->so_OwnHandle(), g_now));
    EXPECT_EQ(Element(*all), &MobExplosionElement::Always());

    // Kind 2: armed when its target comes within range; a dead target
    // makes it vanish at its next routine.
    OrvelObjectClass::OrvelServant* hunter = AddServant(Record(2, 3, 2000, 30));
    const ObjectHandle h = hunter->so_OwnHandle();
    State(*hunter).brain->targetHandle = wolf->so_OwnHandle();
    ASSERT_TRUE(StepTo(h, g_now));
    EXPECT_EQ(Element(*hunter), &MobExplosionElement::Target());  // 50 away, range 30
    wolf->so_SetMode(3);
    ASSERT_TRUE(StepTo(h, g_now));
    EXPECT_EQ(Element(*hunter), &MobExplosionElement::Target());
    EXPECT_FALSE(StepTo(h, g_now));
    EXPECT_TRUE(g_blasts.empty());
}

TEST_F(Explosion, WithoutAMasterTheServantVanishes) {
    for (int32_t kind : {1, 2, 3, 5}) {
        OrvelObjectClass::OrvelServant* s = AddServant(Record(kind));
        const ObjectHandle h = s->so_OwnHandle();
        master->so_SetMode(3);  // a corpse is no master
        ASSERT_TRUE(StepTo(h, g_now)) << kind;
        EXPECT_EQ(Element(*s), &MobExplosionElement::Base()) << kind;
        EXPECT_FALSE(StepTo(h, g_now)) << kind;
        master->so_SetMode(1);
    }
    // Kind 0 (or unknown) does nothing at all.
    OrvelObjectClass::OrvelServant* idle = AddServant(Record(0));
    EXPECT_TRUE(StepTo(idle->so_OwnHandle(), g_now + 100));
    EXPECT_EQ(Element(*idle), &MobExplosionElement::Base());
}

TEST_F(Explosion, TheServantsRoundRunsItsElementAndTheSummonsEndBlastsOnce) {
    const uint32_t placed = g_now;
    OrvelObjectClass::OrvelServant* s = AddServant(Record(1));
    const ObjectHandle h = s->so_OwnHandle();
    mob::ObjectOps::Of(*s).sm_SetBrain(*s);
    // The summon ends: one blast at the next round, whatever the kind waits for.
    s->so_serv_LastExplosionReady();
    ++g_now;
    Round(*s);
    EXPECT_EQ(g_blasts, (std::vector<uint32_t>{placed + 1}));
    ++g_now;
    Round(*s);
    EXPECT_EQ(g_blasts.size(), 1u);
    EXPECT_EQ(Element(*s), &MobExplosionElement::Base());
    g_now += 10;
    Round(*s);
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);
}

TEST_F(Explosion, ALifeTimeEndsTheServantOnceAndTheBehaviourStepBlasts) {
    const uint32_t placed = g_now;
    OrvelObjectClass::OrvelServant* s = AddServant(Record(3));
    mob::ObjectOps& ops = mob::ObjectOps::Of(*s);
    mob::sm_SetLifeTime(*s, 3);
    // Three seconds have passed only after tick 30.
    for (; g_now <= placed + 30; ++g_now) {
        ASSERT_FALSE(ops.serv_LifeTimeOver(*s)) << g_now - placed;
        ops.serv_BehaviourStep(*s);
    }
    EXPECT_EQ(g_blasts, (std::vector<uint32_t>{placed + 20}));
    EXPECT_TRUE(ops.serv_LifeTimeOver(*s));
    EXPECT_FALSE(ops.serv_LifeTimeOver(*s)) << "told once";
}

// A dispel that reaches summons kills only a servant whose summon record
// carries the dead flag; a servant without it, or an ordinary monster, is
// dispelled as anyone is.
TEST_F(Explosion, OnlyAServantSummonedWithTheDeadFlagIsDispellable) {
    ExplosionRecord dead = Record(0);
    dead.dead = true;
    OrvelObjectClass::OrvelServant* marked = AddServant(dead);
    OrvelObjectClass::OrvelServant* plain = AddServant(Record(0));
    EXPECT_TRUE(mob::ObjectOps::Of(*marked).serv_IsDispellable(*marked));
    EXPECT_FALSE(mob::ObjectOps::Of(*plain).serv_IsDispellable(*plain));
    EXPECT_FALSE(mob::ObjectOps::Of(*master).serv_IsDispellable(*master));
}

} // namespace
