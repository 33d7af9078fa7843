#pragma once
// The digests of the binary tables the game client carries its own copies of.
// The map login compares the client's digests with these, entry by entry.
#include <cstdint>
#include <string_view>

#include "foundation/MD5Checksum.h"

class ClientDataFileList {
public:
    static constexpr int kEntryCount = 49;

    struct Entry {
        uint8_t loaded;
        char digest[kDigestTextLength];  // not terminated
        char name[32];
    };

    ClientDataFileList();

    // Offers a loaded file. Answers true: a file that is not client-shared
    // changes nothing; a client-shared one stores (or, reloaded, overwrites)
    // its entry's digest.
    bool cdfl_Store(std::string_view path, const char digest[kDigestTextLength]);
    // The first entry whose digest differs from the given one (49 × 32 bytes,
    // entry order); -1 when all agree.
    int cdfl_Compare(const char* digests) const;
    // Entry n's 32 digest characters (not terminated); null for n outside 0..48.
    const char* cdfl_GetDigest(int n) const;
    const char* cdfl_GetName(int n) const;
    // Every entry stored at least once. Counts tables, not stores: loading one
    // table twice does not stand in for another.
    bool cdfl_IsComplete() const;
    // Name of the first entry never stored; null when complete.
    const char* cdfl_FirstMissing() const;
    // The start-up check: logs "Fail to read ORV Data File. " with the first
    // missing name and answers false when an entry is missing.
    bool cdfl_CheckComplete() const;
    // The entry whose name is a component of the path (letter case ignored); -1 for none.
    int cdfl_FindEntry(std::string_view path) const;
    uint32_t cdfl_StoredCount() const { return storedCount_; }
    // Back to the state at start (for tests and a full reload).
    void cdfl_Clear();

private:
    uint32_t storedCount_ = 0;
    Entry entries_[kEntryCount];
};

extern ClientDataFileList g_ClientDataFileList;
