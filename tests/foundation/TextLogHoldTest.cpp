// Held lines: one file open for several lines, each with its time.
#include <gtest/gtest.h>

#include <string>

#include "foundation/TextLog.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Searching on from at + 1 also counts overlapping matches; an empty text has none.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(TextLogHold, HeldLinesKeepTheirTimesAndTheFileClosesWithTheLastHold) {
    zone_test::ScopedTempDir dir;
    TextLog log("HoldLog", true);
    {
        const TextLog::Hold outer(log);
        log << "first " << 1 << TextLog::endl;
        {
            // The inner hold ends while the outer one is still active, so its end must not close
            // the file on "third". The line "after" is written with no hold left and has to reach
            // the file by itself, since the text is read while log still exists.
            const TextLog::Hold inner(log);
            log << "second" << TextLog::endl;
        }
        log << "third" << TextLog::endl;
    }
    log << "after" << TextLog::endl;
    const std::string text = zone_test::AllLogText();
    EXPECT_EQ(Count(text, " : "), 4u); // a time before each line
    for (const char* line : {" : first 1\n", " : second\n", " : third\n", " : after\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
