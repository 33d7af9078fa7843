/*
 * Writes the emotion table as three rows: one with a pet reaction, one plain and one marked for
 * items only.
 */
#include "tools/worldgen/ActionViewRows.h"

#include "player/PlayerTableRows.h"

namespace worldgen {

namespace {

ActionViewInfo ActionRow(uint8_t id, uint8_t type, uint8_t petReaction) {
    // Zeroed first, so a column that is not a parameter is written as zero.
    ActionViewInfo row{};
    row.id = id;
    row.type = type;
    row.petReaction = petReaction;
    return row;
}

} // namespace

void WriteActionViewRows(TableOut& out) {
    Write<ActionViewInfo>(out, {
                                   ActionRow(actionview::kWave, 0, 1),
                                   ActionRow(actionview::kBow, 0, 0),
                                   ActionRow(actionview::kItemDance, ActionViewInfo::kItemOnly, 0),
                               });
}

} // namespace worldgen
