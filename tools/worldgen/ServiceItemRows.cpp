/*
 * Builds a one-row chat colour table, zeroed but for its first byte, the tint.
 */
#include "tools/worldgen/ServiceItemRows.h"

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/DataTables.h"

namespace worldgen {

void WriteChatColours(TableOut& out) {
    ChatColor tint{};
    tint.raw[0] = serviceitems::kTintColour;
    Write<ChatColor>(out, {tint});
}

} // namespace worldgen
