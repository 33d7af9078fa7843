#pragma once
// Filling the six dispatch tables. Each subsystem keeps the list of the
// handlers it owns in its own folder (a "filler"); the top of the program
// adds every filler once before start, and the first loading stage runs
// them all (docs/dispatch.md). The fillers of later subsystems cannot be
// called from here by name, since this library is below them.
#include <cstdint>

namespace PacketRegistry {

using Filler = void (*)();

// Registrations each table holds once every filler has run.
constexpr uint32_t kGameDBCount = 195;
constexpr uint32_t kClientCount = 244;
constexpr uint32_t kGameLogCount = 4;
constexpr uint32_t kOPToolCount = 5;
constexpr uint32_t kWorldManagerCount = 124;
constexpr uint32_t kZoneListenCount = 25;

// Adds one subsystem's filler (at most 16; the same filler once).
void pr_AddFiller(Filler filler);
// Runs the server's own list and every added filler. A pair stored twice
// ends the process; so does a table whose count differs from the above (a
// subsystem's filler was not added).
void pr_FillTables();
// Empties the tables and forgets the added fillers (tests).
void pr_Reset();

// The server subsystem's own registrations.
void pr_FillServer();

} // namespace PacketRegistry
