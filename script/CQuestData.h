#pragma once
// The quest definitions ("QuestData.orv", a format of its own): a 4-byte
// header (version 6, quest count), then per quest a 680-byte fixed part
// (QUEST_DATA) and its start, doing and end scripts. Read once by the
// loading stage "sink".
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "script/QuestDataLayout.h"

class CQuestData {
public:
    static constexpr uint16_t kVersion = 6;
    static constexpr uint32_t kHeaderSize = 4;
    static constexpr uint32_t kFixedSize = sizeof(QUEST_DATA);
    // The most quests a zone keeps lists for.
    static constexpr uint32_t kMaxQuest = 3000;

    // One quest as kept: the fixed part and its texts, each as stored (its
    // length counts the stored bytes, terminator included).
    struct Quest {
        QUEST_DATA data{};
        std::string start, doing, end;
    };

    // Reads the file (mode 0: record by record). 1 on success, 0 on failure
    // with the error kind: 1 cannot open, 2 short header, 3 version not 6,
    // 4 a quest or one of its scripts is short. Earlier content is dropped.
    int Load(const char* path, int mode);
    uint32_t GetQuestCount() const { return uint32_t(quests_.size()); }
    int GetErrorType() const { return errorType_; }
    // The quest of an id (the first in file order); null when none.
    const QUEST_DATA* GetQuest(uint16_t id) const;
    const QUEST_DATA* GetQuestByIndex(uint32_t i) const { return i < quests_.size() ? &quests_[i].data : nullptr; }
    // The quest's scripts, NUL-terminated within their stored bytes; an
    // empty text for an unknown id (which no script run accepts).
    const char* GetStartScript(uint16_t id) const;
    const char* GetDoingScript(uint16_t id) const;
    const char* GetEndScript(uint16_t id) const;

    // The bytes of a quest data file (the generator's and the tests' writer):
    // each quest's id goes to its fixed part, the script lengths are filled in.
    static std::vector<uint8_t> BuildFile(const std::vector<std::pair<uint16_t, Quest>>& quests);

private:
    const Quest* Find(uint16_t id) const;

    std::vector<Quest> quests_;
    std::map<uint16_t, uint32_t> byID_;
    int errorType_ = 1;
};

extern CQuestData gQuestData;
