#pragma once
// The client scramble table: the 499-byte key the game client shares. It is
// never compiled in: the server reads it at start from the file the setting
// ZONE_SCRAMBLE_KEY names (default "ScrambleKey.bin" in the server's folder);
// the world generator writes a random one per world and the test client
// reads the same file. Client packets arrive XOR-ed with the table from a
// running index that wraps at 499 and persists across packets.
#include <cstdint>

class ClientScrambleTable {
public:
    static constexpr int kSize = 499;

    // Reads exactly kSize bytes from the file; false (table unchanged) when
    // the file is missing, unreadable or of another size.
    bool cst_Load(const char* path);
    // Takes a key from memory (tests, tools).
    void cst_Set(const uint8_t key[kSize]);
    bool cst_IsLoaded() const { return loaded_; }
    const uint8_t* cst_Data() const { return table_; }

    // XORs n bytes in place starting at table entry index; answers the index
    // after the last byte. Scrambling and descrambling are the same step.
    uint16_t cst_Apply(char* bytes, int n, uint16_t index) const;

private:
    uint8_t table_[kSize] = {};
    bool loaded_ = false;
};

extern ClientScrambleTable g_ClientScrambleTable;

constexpr const char* kScrambleKeySetting = "ZONE_SCRAMBLE_KEY";
constexpr const char* kScrambleKeyDefaultFile = "ScrambleKey.bin";

// The seed of the next client connection: a process-wide counter that runs
// 1, 2, ... 498, then 0, one step per connection.
uint16_t ClientScramble_NextSeed();
// Back to the state at start (tests).
void ClientScramble_ResetSeeds();

// The key file the setting names.
const char* ScrambleKeyPath();
// Start-up: loads the key file into g_ClientScrambleTable. A missing or
// wrong-sized file stops the start with a failure line naming the file.
void ClientScramble_LoadAtStart();
