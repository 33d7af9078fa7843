#pragma once
// Monster regeneration documents of kingdom quests and instant groups
// ("MobRegen/KingdomQuest/*.txt", "MobRegen/Instant/*.txt"). Until they are
// built, loading reads every listed document.
#include <memory>
#include <string>
#include <vector>

#include "foundation/OrvelScript.h"

class KQRegenTable {
public:
    static constexpr int kMaxDocuments = 50;

    // Both folders in turn; a folder without documents, an unreadable
    // document or a 51st one stops the server.
    void kqrt_Load();
    // One document by file name.
    void kqrt_Load(const char* fileName);
    int kqrt_Count() const { return int(docs_.size()); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<OrvelScript>>> docs_;
};

extern KQRegenTable g_KQRegenTable;
