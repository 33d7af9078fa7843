#pragma once
// The test client's login mode: a game client's map login with a stored
// character of a generated world. It reads the world's scramble key and
// computes the 49 data-file digests itself, takes the seed (2/7), sends 6/1,
// answers the zone's login answer (6/2) with 6/3 and prints every packet by
// name.
#include <cstdint>
#include <string>

#include "tools/peers/ClientDataDigests.h"

namespace peers {

// The body of 6/1 (after the command word).
std::string MapLoginBody(uint16_t nWMSHandle, const std::string& charID, const ClientDigests& digests);

// argv: WORLD CHARID [--wms N] [--wait MS] [--stay] [--send DEPT/CMD[:HEXBODY]]...
// (each --send packet goes out scrambled right after 6/3). Exit status 0 once the
// zone answered 6/2 (and 6/3 went out), 3 when it refused or closed first,
// 1 when the world cannot be read or the zone reached, 2 for bad arguments.
int RunLoginMode(int argc, char** argv);

} // namespace peers
