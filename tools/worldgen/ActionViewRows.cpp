#include "tools/worldgen/ActionViewRows.h"

#include "player/PlayerTableRows.h"

namespace worldgen {

namespace {

ActionViewInfo Row(uint8_t id, uint8_t type, uint8_t petReaction) {
    ActionViewInfo row{};
    row.id = id;
    row.type = type;
    row.petReaction = petReaction;
    return row;
}

} // namespace

void WriteActionViewRows(TableOut& out) {
    Write<ActionViewInfo>(out, {
                                   Row(actionview::kWave, 0, 1),
                                   Row(actionview::kBow, 0, 0),
                                   Row(actionview::kItemDance, ActionViewInfo::kItemOnly, 0),
                               });
}

} // namespace worldgen
