#include "tools/worldgen/MoverRows.h"

#include "mob/MobTableRows.h"
#include "tools/worldgen/SkillTables.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace {

// The sample has no pet constants: every mind and stress bound is 0, so the
// rows keep to 0.
void WritePetTables(TableOut& out) {
    PupMain main{};
    SetU32(main, 0, 1);
    SetName(main, 4, 32, "Kitten");
    SetName(main, 36, 32, "KittenBox");
    SetU16(main, 68, 1);
    Write<PupMain>(out, {main});

    PupServer server{};
    SetName(server, 0, 32, "Kitten");
    Write<PupServer>(out, {server});

    PupMind mind{};  // type 0 over mind 0
    Write<PupMind>(out, {mind});

    PupPriority idle{};
    SetU32(idle, 0, 4);
    SetU8(idle, 4, 1);
    Write<PupPriority>(out, {idle});

    PupCase oneCase{};
    SetU32(oneCase, 0, 1);
    Write<PupCase>(out, {oneCase});

    PupCaseDesc idleDance{};  // idle: case 1, dance
    SetU32(idleDance, 0, 4);
    SetU32(idleDance, 4, 1);
    SetName(idleDance, 8, 32, "-");
    SetU32(idleDance, 40, 3);
    SetName(idleDance, 44, 32, "-");
    SetName(idleDance, 80, 32, "-");
    PupCaseDesc follow{};  // following the master: any case, by script
    SetU32(follow, 0, 3);
    SetU32(follow, 4, 40);
    SetName(follow, 8, 32, "Kitten");
    SetU32(follow, 40, 9);
    SetName(follow, 44, 32, "-");
    SetName(follow, 80, 32, "-");
    Write<PupCaseDesc>(out, {idleDance, follow});

    PupFactorCondition factor{};  // mind type 0, event 0, mind, +0
    SetU32(factor, 8, 1);
    Write<PupFactorCondition>(out, {factor});
}

// One grade (0) without effects; the rare list holds DustStallion. A merge
// at the top grade with no merges counted never turns rare (rate 0), one
// with a merge counted always does (1000): the first merge counts, the
// second gives the rare mount.
void WriteUpgradeTables(TableOut& out) {
    RareMoverRate never{}, always{};
    SetU16(always, 0, 1000);
    Write<RareMoverRate>(out, {never, always});
    RareMoverEachRate stallion{};
    SetName(stallion, 0, 32, "DustStallion");
    SetU16(stallion, 32, 1);
    Write<RareMoverEachRate>(out, {stallion});
    RareMoverSubRate sub{};
    Write<RareMoverSubRate>(out, {sub});
    MoverUpgradeEffect effect{};
    SetName(effect, 42, 32, "-");
    Write<MoverUpgradeEffect>(out, {effect});
}

// The wagon: 4 seats, 500 HP, hunger 100 fed 30 by hay, one point less
// each minute.
void WriteWagon(TableOut& out) {
    MoverMain main{};
    SetU32(main, 0, movers::kWagon);
    SetName(main, 4, 32, "Wagon");
    SetU32(main, 36, movers::kCastMs);
    SetU32(main, 40, 5000);  // the ride skill's cool time
    SetU16(main, 44, 1200);  // run speed (per mille of the base)
    SetU16(main, 46, 1000);  // walk speed
    SetU16(main, 48, 720);   // the ticket's term in hours
    SetU8(main, 50, movers::kSeats);
    Write<MoverMain>(out, {main});

    MoverAbility ability{};
    SetName(ability, 0, 32, "Wagon");
    SetU8(ability, 32, 1);
    SetU32(ability, 33, movers::kHp);
    SetName(ability, 61, 32, "ResNormal");
    SetU32(ability, 93, 1000);
    Write<MoverAbility>(out, {ability});

    MoverHG hunger{};
    SetName(hunger, 0, 32, "Wagon");
    SetName(hunger, 32, 32, "Hay");
    SetU16(hunger, 64, movers::kFeed);
    SetU16(hunger, 66, movers::kMaxHunger);
    SetU16(hunger, 70, 60000);
    SetU16(hunger, 72, 1);
    Write<MoverHG>(out, {hunger});

    MoverItem item{};
    SetName(item, 0, 32, "Wagon");
    SetName(item, 32, 32, "WagonTicket");
    Write<MoverItem>(out, {item});
    MoverUseSkill stomp{};
    SetName(stomp, 0, 32, "Wagon");
    SetName(stomp, 32, 32, "WagonStomp");
    Write<MoverUseSkill>(out, {stomp});
}

} // namespace

void AppendRideSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    // Self-targeted, no cast time: the item uses only start them.
    const skillrows::CastRow kRows[] = {
        {movers::kUseRide, "UseRide", 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, {{0, 0}, {0, 0}, {0, 0}}},
        {movers::kUseSkill, "UseSkill", 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, {{0, 0}, {0, 0}, {0, 0}}},
        {movers::kUseSumPup, "UseSumPup", 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const skillrows::CastRow& s : kRows) skillrows::AppendCastRow(s, info, server);
}

bool WriteMoverTables(const GenOptions& o) {
    TableOut out{o, true, {}};
    WritePetTables(out);
    WriteUpgradeTables(out);
    WriteWagon(out);
    return out.ok;
}

} // namespace worldgen
