/*
 * Writes three operator command rows, each a name and a level packed into raw bytes.
 */
#include "tools/worldgen/AdminLevelTables.h"

#include <cstring>

#include "command/CommandTableRows.h"

namespace worldgen {

namespace {
AdminLvSet AdminLevelRow(const char* name, uint8_t level) {
    AdminLvSet row{};
    // At most 19 bytes are copied, keeping byte 19 for the level.
    std::memcpy(row.raw, name, strnlen(name, 19));
    row.raw[19] = level;
    return row;
}
} // namespace

void WriteAdminLevelTables(TableOut& out) {
    Write<AdminLvSet>(out, {AdminLevelRow("hide", adminlevels::kHideLevel), AdminLevelRow("show", 0),
                            AdminLevelRow("linkto", 101)});
}

} // namespace worldgen
