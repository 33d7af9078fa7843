/*
 * Builds the rows of ChargedEffect.orv from constants spread over several headers, and the single
 * row of ChargedDeletableBuff.orv. A row names its item by text and not by item id: ExpBooster is
 * item 311 but effect row 2. An item renamed in the world therefore has to be renamed here as
 * well, and the effect id constants of the different headers share one number range.
 */
#include "tools/worldgen/ChargedRows.h"

#include "foundation/BinaryTableWriter.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/ChestRows.h"
#include "tools/worldgen/CostumeChargeRows.h"
#include "tools/worldgen/ServiceItemRows.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/GambleCoinRows.h"
#include "tools/worldgen/MiniHouseWorld.h"

namespace worldgen {

namespace {

// The row starts zeroed, so strength stays 0 unless given. What value means depends on kind: a
// rate of 1500 per mille for kind 18, a state index for kind 31.
ChargedEffect ChargedRow(uint16_t id, const char* item, uint16_t hours, uint32_t kind, uint16_t value,
                         uint8_t strength = 0) {
    ChargedEffect r{};
    r.id = id;
    std::strncpy(r.item, item, sizeof r.item);
    r.hours = hours;
    r.kind = kind;
    r.value = value;
    r.strength = strength;
    return r;
}

} // namespace

void WriteChargedTables(TableOut& out) {
    using namespace chargedrows;
    // The third argument is the term in hours, and TimedHat's 0 is the unlimited case.
    // FurnitureKit also has 0 there, because its hours travel in the value column.
    Write<ChargedEffect>(out, {
        ChargedRow(kBagStepEffect, "BagStep", kBagStepHours, 2, 1),
        ChargedRow(kExpBoosterEffect, "ExpBooster", kExpBoosterHours, 18, kExpBoosterRate),
        ChargedRow(kPowerCharmEffect, "PowerCharm", kPowerCharmHours, 31, abstates::kBuff.index, 1),
        ChargedRow(kTermExtenderEffect, "TermExtender30", 720, 37, 0),
        ChargedRow(kTimedCapeEffect, "TimedCape", 24, 9, 0),
        ChargedRow(kTimedHatEffect, "TimedHat", 0, 9, 0),
        // The capsule's term: a kind with no effect of its own; the capsule
        // keeps its own use (class 29).
        ChargedRow(kCapsuleEffect, "LuckyCapsule", chestsample::kCapsuleHours, 26, 0),
        // The costume saber's full charge and the item that refills it.
        ChargedRow(costumecharge::kSaberEffect, "CostumeSaber", 0, 28, costumecharge::kSaberFull),
        ChargedRow(costumecharge::kChargeEffect, "SaberCharge100", 0, 27, costumecharge::kChargeAdds),
        ChargedRow(serviceitems::kStorageCharmEffect, "StorageCharm", 0, 33, 1),
        ChargedRow(serviceitems::kChatTintEffect, "ChatTint", serviceitems::kChatTintHours, 36,
                   serviceitems::kChatTintType),
        ChargedRow(minihouse::kEndureKitEffect, "FurnitureKit", 0, 27, minihouse::kEndureKitHours),
        gamble::CoinPouchChargedRow(),
    });
}

// Does nothing for other file names, so it can be called for each table in turn. The row is the
// whole 32-byte buffer, with zeros after the name.
void AddChargedUncheckedRows(const char* file, BinaryTableWriter& w) {
    if (std::strcmp(file, "ChargedDeletableBuff.orv") != 0) return;
    char name[32] = {};
    std::strncpy(name, "ExpBooster", sizeof name);
    w.btw_AddRow(name, sizeof name);
}

} // namespace worldgen
