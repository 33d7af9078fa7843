// The quest data reader over arbitrary bytes, then every lookup and script
// text of whatever it kept.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "script/CQuestData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process id keeps fuzzers running in parallel from overwriting each other's file; one
    // process reuses its path for every input.
    static const std::string path = "/tmp/fuzz_quest_data." + std::to_string(getpid()) + ".orv";
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    const bool written = fwrite(data, 1, size, f) == size;
    fclose(f);
    if (!written) return 0;
    CQuestData quests;
    quests.Load(path.c_str(), 0);
    // Volatile, so the compiler cannot drop the reads of script text and Then entries below.
    volatile size_t sum = 0;
    for (uint32_t i = 0; i < quests.GetQuestCount(); ++i) {
        const QUEST_DATA* q = quests.GetQuestByIndex(i);
        // Only a null result traps, so records that share an ID pass.
        if (q == nullptr || quests.GetQuest(q->ID) == nullptr) __builtin_trap();
        sum = sum + strlen(quests.GetStartScript(q->ID)) + strlen(quests.GetDoingScript(q->ID)) +
              strlen(quests.GetEndScript(q->ID));
        for (int k = 0; k < q->UsedThenCount(); ++k) sum = sum + q->Then[k].ThenID;
    }
    // The count is one past the last index; with no quests this asks for index 0.
    if (quests.GetQuestByIndex(quests.GetQuestCount()) != nullptr) __builtin_trap();
    return 0;
}
