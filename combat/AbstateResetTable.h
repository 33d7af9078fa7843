#pragma once
// Which held states end when their holder runs, walks, attacks or is
// attacked: the "AbStateReset" table of "World/MiscDataTable.txt", one set
// of bits per abstate index.
#include <cstdint>

class OrvelScript;

namespace abstate_reset {

enum Bit : uint8_t { kRun = 1, kWalk = 2, kAttack = 4, kAttacked = 8 };

// Reads the table from the loaded document; an unknown state name is logged
// and skipped. A table without the flag columns sets nothing.
void Load(const OrvelScript& doc);
void Clear();
// The bits of the abstate index (0 for one the table does not name).
uint8_t Bits(uint32_t index);

} // namespace abstate_reset
