// Arbitrary bytes loaded as a quest script: every statement read, and the
// script's own (IF, GOTO, labels, registers) executed as the engine would,
// within a bounded number of steps (a GOTO may loop for ever).
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/CQuest.h"
#include "script/CQuestParserScript.h"
#include "script/QuestParserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (gQuestParserData.empty()) gQuestParserData.emplace("BossMob", 2);
    static CQuest quests;
    if (quests.Capacity() == 0) quests.Reserve(1);
    const std::string text(reinterpret_cast<const char*>(data), size);
    CQuestParserScript script;
    script.SetQuest(&quests);
    const bool loaded = script.qps_Load(7, text.c_str());
    volatile uint32_t sum = 0;
    for (int step = 0; step < 4096; ++step) {
        const QuestStatement st = script.qps_Next();
        if (st.Code == CQuestParserScript::QSC_EOF) break;
        if (!loaded) __builtin_trap();  // an unloaded script has no statements
        if (st.Code == CQuestParserScript::QSC_ERROR) __builtin_trap();  // the load checked them all
        if (st.Code == CQuestParserScript::QSC_GOTO || st.Code == CQuestParserScript::QSC_LABEL ||
            st.Code >= CQuestParserScript::QSC_SET_ABSTATE)
            sum = sum + uint32_t(script.WordAt(st.Get32(5)).size());
        const int done = script.qps_Execute(st);
        if (done == 0 && (st.Code == CQuestParserScript::QSC_GOTO || st.Code == CQuestParserScript::QSC_SET ||
                          st.Code == CQuestParserScript::QSC_ADD || st.Code == CQuestParserScript::QSC_SUB))
            break;  // the engine ends the run here
    }
    script.qps_Close();
    return 0;
}
