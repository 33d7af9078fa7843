#pragma once
// The sample monsters and a few with species of their own, loaded into the
// zone's monster data box, inside a test folder of their own.
#include <filesystem>

#include "foundation/BTree.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace mob_test {

// Ids past the sample's: the largest is 23, so 24 counters per map.
constexpr uint16_t kAnt = 20, kBee = 21, kMoth = 22, kGnat = 23;
constexpr uint16_t kSlime = 1, kWolf = 3, kBat = 10;

class MonsterTable {
public:
    MonsterTable() {
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
        // Ant and Bee agree only in column 2; Moth and Gnat have "-" only.
        w.AddMob({kAnt, "Ant", 0, 0, "-", {"Bug", "Red", "Swarm", "Small"}, {"Bug", "Red", "Swarm"}});
        w.AddMob({kBee, "Bee", 0, 0, "-", {"Fly", "Blue", "Swarm", "Tiny"}, {"Fly", "Red"}});
        w.AddMob({kMoth, "Moth", 0, 0, "-", {"-", "-", "-", "-"}, {"-"}});
        w.AddMob({kGnat, "Gnat", 0, 0, "-", {"-", "-", "-", "-"}, {"-"}});
        for (uint16_t id : {kAnt, kBee, kMoth, kGnat}) {
            const MobInfoServer& s = w.mobInfoServer[w.mobInfoServer.size() - 4 + (id - kAnt)];
            DataBoxField::Name name(&s, MobInfoServerField::kIndexName, MobInfoServerField::kIndexNameWidth);
            w.mobWeapon.push_back(worldgen::DataBoxWorld::Weapon(id, name, "-", "-"));
        }
        const std::filesystem::path root = dir.path() / "9Data" / "Orvel";
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(dir.path() / "ZoneServer");
        std::filesystem::current_path(dir.path() / "ZoneServer");
        ok = w.Write(root) && resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()) &&
             g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists) == nullptr &&
             g_MobDataBox.mdb_TrySkillStore(BTree(), BTree()) == nullptr;
    }

    zone_test::ScopedTempDir dir;
    MobResistTable resists;
    bool ok = false;
};

} // namespace mob_test
