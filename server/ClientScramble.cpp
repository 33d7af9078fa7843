/*
 * Loads the XOR key into one global table, hands out start indexes for new connections and runs
 * packet bytes through the table. The table keeps nothing per connection: the caller stores the
 * index cst_Apply returns and passes it in with the next packet.
 */
#include "server/ClientScramble.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"

ClientScrambleTable g_ClientScrambleTable;

bool ClientScrambleTable::cst_Load(const char* path) {
    if (path == nullptr || *path == 0) return false;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return false;
    // One byte more than the key, so an oversized file reads 500 bytes and fails the size test
    // instead of passing cut short.
    uint8_t key[kSize + 1];
    size_t got = fread(key, 1, sizeof key, f);
    fclose(f);
    if (got != size_t(kSize)) return false;
    cst_Set(key);
    return true;
}

void ClientScrambleTable::cst_Set(const uint8_t key[kSize]) {
    memcpy(table_, key, kSize);
    loaded_ = true;
}

uint16_t ClientScrambleTable::cst_Apply(char* bytes, int n, uint16_t index) const {
    // Brings an index past the end back into the table. The loop then wraps by itself: index 498
    // with n = 3 uses entries 498, 0 and 1 and returns 2.
    uint32_t i = index < kSize ? index : index % kSize;
    for (int k = 0; k < n; ++k) {
        bytes[k] = char(uint8_t(bytes[k]) ^ table_[i]);
        if (++i == uint32_t(kSize)) i = 0;
    }
    return uint16_t(i);
}

namespace {
uint16_t g_seedCounter = 0;
} // namespace

uint16_t ClientScramble_NextSeed() {
    if (++g_seedCounter >= ClientScrambleTable::kSize) g_seedCounter = 0;
    return g_seedCounter;
}

void ClientScramble_ResetSeeds() { g_seedCounter = 0; }

const char* ScrambleKeyPath() {
    const char* value = getenv(kScrambleKeySetting);
    return value != nullptr && *value != 0 ? value : kScrambleKeyDefaultFile;
}

void ClientScramble_LoadAtStart() {
    FUNCTION_TRACE("ClientScramble_LoadAtStart");
    const char* path = ScrambleKeyPath();
    if (g_ClientScrambleTable.cst_Load(path)) return;
    char text[512];
    snprintf(text, sizeof text,
             "ClientScramble_LoadAtStart : Fail to read the client scramble key %s (%d bytes expected)", path,
             ClientScrambleTable::kSize);
    g_Assert.ac_AssertFail(text, 0);
    PrintMessageLine(text);
    fprintf(stderr, "%s\n", text);
    g_Assert.ac_AssertExit("ClientScramble_LoadAtStart");
}
