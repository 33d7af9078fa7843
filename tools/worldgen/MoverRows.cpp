#include "tools/worldgen/MoverRows.h"

#include "mob/MobTableRows.h"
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

// One grade (0) without effects, one rate row, no rare items.
void WriteUpgradeTables(TableOut& out) {
    RareMoverRate rate{};
    SetU16(rate, 0, 100);
    Write<RareMoverRate>(out, {rate});
    RareMoverSubRate sub{};
    Write<RareMoverSubRate>(out, {sub});
    MoverUpgradeEffect effect{};
    SetName(effect, 42, 32, "-");
    Write<MoverUpgradeEffect>(out, {effect});
}

} // namespace

bool WriteMoverTables(const GenOptions& o) {
    TableOut out{o, true, {}};
    WritePetTables(out);
    WriteUpgradeTables(out);
    return out.ok;
}

} // namespace worldgen
