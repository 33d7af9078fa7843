#pragma once
// Monster regeneration documents of kingdom quests and instant groups
// ("MobRegen/KingdomQuest/*.txt", "MobRegen/Instant/*.txt"), loaded at start
// and kept sorted by their 12-byte names for the event script's lookup.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/OrvelScript.h"

class KQRegenTable {
public:
    static constexpr int kMaxDocuments = 50;
    static constexpr int kNameBytes = 12;

    // Both folders in turn; a folder without documents, an unreadable
    // document or a 51st one stops the server.
    void kqrt_Load();
    // One document by file name.
    void kqrt_Load(const char* fileName);
    // The same, answering the stop text (logged) instead of stopping; null when loaded.
    const char* kqrt_TryLoad();
    const char* kqrt_TryLoad(const char* fileName);
    // The document of that name (the first 12 bytes count); null when none.
    const OrvelScript* kqrt_Find(const char* name) const;
    int kqrt_Count() const { return int(docs_.size()); }
    // The name of the n-th entry in sorted order (tests, the view).
    std::string kqrt_NameAt(int n) const;
    void kqrt_Clear() { docs_.clear(); }

    // The order of the entries: the 12 bytes as three little-endian
    // unsigned 32-bit words, first word first.
    static bool kqrt_Less(const uint8_t* a, const uint8_t* b);

private:
    struct Entry {
        uint8_t name[kNameBytes] = {};
        std::unique_ptr<OrvelScript> doc;
    };
    std::vector<Entry> docs_;
};

extern KQRegenTable g_KQRegenTable;
