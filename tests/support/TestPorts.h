#pragma once
// Listening ports for servers a test starts. A port picked free can be taken
// by another process before the started server listens on it (the server
// then stops with "Listen fail"): ports are taken below the system's range
// for outgoing connections, and each is held for the picking test against
// the other test processes of the machine until that test ends.
#include <cstdint>

namespace zone_test {

// One port free on host, held until the current test ends.
uint16_t ReservePort(const char* host = "127.0.0.1");
// The first of count consecutive ports free on 127.0.0.1, held likewise.
int ReservePortBlock(int count);

} // namespace zone_test
