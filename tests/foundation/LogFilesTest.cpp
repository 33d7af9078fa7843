/*
 * Runs the log writers against a clock held at 2026-01-15 13:04:05 and compares the files they
 * leave with exact text. The fixed time settles both file names and line prefixes, so a step past
 * the hour shows whether a writer moves on to its next file. The debug message counter and the
 * switch for all text logs outlive a single test body, so tests set or restore them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FixedTime.h"
#include "foundation/AssertClass.h"
#include "foundation/DebugMessage.h"
#include "foundation/EraseOldLogList.h"
#include "foundation/OrvelLog.h"
#include "foundation/TextLog.h"

using zone_test::ReadFile;
using zone_test::WriteFile;
namespace fs = std::filesystem;

using LogFiles = FixedTimeTest;

TEST_F(LogFiles, FailureLogLineForms) {
    g_Assert.ac_AssertFail("A::b : bad text", "x.orv");
    g_Assert.ac_AssertFail("A::b : bad value", 7);
    g_Assert.ac_AssertFail("A::b : bad pair", 3, -4);
    EXPECT_EQ(ReadFile("Assert2026011513.txt"),
              "13:04:05 : AssertClass::ac_AssertFail : A::b : bad text[x.orv]\n"
              "13:04:05 : AssertClass::ac_AssertFail : A::b : bad value[7]\n"
              "13:04:05 : AssertClass::ac_AssertFail : A::b : bad pair[3/-4]\n");
}

// A log that cannot be opened (here a folder stands in its place) tells
// standard error its name, the cause and the line it could not keep.
TEST_F(LogFiles, ALogThatCannotBeOpenedReportsToStandardError) {
    fs::create_directory("Assert2026011513.txt");
    // A plain file of this name blocks the folder that DebugMessage writes into, so
    // Msg_2026-01-15.txt cannot be opened.
    WriteFile("DebugMessage", "a file where the folder should be");
    ::testing::internal::CaptureStderr();
    g_Assert.ac_AssertFail("A::b : accept failed", 24);
    DebugMessage("accept error %d", 24);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot open log Assert2026011513.txt ("), std::string::npos) << err;
    EXPECT_NE(err.find("A::b : accept failed[24]\n"), std::string::npos) << err;
    EXPECT_NE(err.find("cannot open log DebugMessage/Msg_2026-01-15.txt"), std::string::npos) << err;
    EXPECT_NE(err.find("accept error 24\n"), std::string::npos) << err;
}

TEST_F(LogFiles, FatalExitLogsAndEndsWithAFailureStatus) {
    // EXPECT_EXIT runs the call in a child process, so this test goes on and can read the log the
    // child left on disk.
    EXPECT_EXIT(g_Assert.ac_AssertExit("ZoneServer::zs_start"), ::testing::ExitedWithCode(kFatalExitStatus), "");
    EXPECT_EQ(ReadFile("ExitLog2026011513.txt"), "13:04:05 : AssertClass::ac_AssertFail : ZoneServer::zs_start\n");
}

TEST_F(LogFiles, RegistryKeepsChargedItemLogOutAndOverflowIsFatal) {
    bool charged = false, debug = false;
    for (int i = 0; i < EraseOldLogList::Count(); ++i) {
        charged |= std::string(EraseOldLogList::Name(i)) == "ChargedItemLog";
        debug |= std::string(EraseOldLogList::Name(i)) == "DebugLog";
    }
    EXPECT_FALSE(charged);
    EXPECT_TRUE(debug);
    // The loop runs 129 - Count() times, enough to bring the registry to 129 names. Each object
    // dies at the end of its pass, so the overflow comes only because names stay registered and a
    // repeated name takes a new slot. The child process fills up, not this one.
    EXPECT_EXIT(
        {
            for (int i = EraseOldLogList::Count(); i <= 128; ++i) EraseOldLogList name("OverflowLog");
        },
        ::testing::ExitedWithCode(kFatalExitStatus), "");
    EXPECT_EQ(ReadFile("Message.txt"), "void EraseOldLogList(char *filename)\n");
    EXPECT_EQ(ReadFile("ExitLog2026011513.txt"), "13:04:05 : AssertClass::ac_AssertFail : EraseOldLogList\n");
}

TEST_F(LogFiles, SweepInJanuaryKeepsDecemberAndJanuaryByMonthAlone) {
    // Only the two month digits decide. In January the month before is 12, so DebugLog2025121523
    // stays; a plain 1 - 1 would give 0 and keep the file stamped 00 instead. A file that does not
    // fit a registered name plus ten digits and .txt is left alone.
    const std::vector<std::pair<std::string, bool>> files = {
        {"DebugLog2026011510.txt", true},      // this month
        {"DebugLog2025121523.txt", true},      // last month, last year
        {"DebugLog2025011500.txt", true},      // same month of an earlier year
        {"DebugLog2025111500.txt", false},     // two months back
        {"DebugLog2026021500.txt", false},     // neither month
        {"DebugLog2025001500.txt", false},     // month 00
        {"DebugLogX2025111500.txt", true},     // another log's name
        {"DebugLog20251115001.txt", true},     // not the exact pattern
        {"DebugLog2025111500.log", true},
        {"ChargedItemLog2025111500.txt", true},  // never swept
    };
    for (const auto& [name, kept] : files) WriteFile(name, "x");
    EraseOldLogList::EraseOldLogs();
    for (const auto& [name, kept] : files) EXPECT_EQ(fs::exists(name), kept) << name;
}

TEST_F(LogFiles, SweepInMarchDeletesJanuary) {
    // 59 days from 15 January: 16 to the 31st, 28 for February and 15 more. January is then two
    // months back and February is last month.
    clock_.SetWall(kFixedWall + 59 * 86400);  // 2026-03-15
    WriteFile("DebugLog2026011510.txt", "x");
    WriteFile("DebugLog2026021510.txt", "x");
    EraseOldLogList::EraseOldLogs();
    EXPECT_FALSE(fs::exists("DebugLog2026011510.txt"));
    EXPECT_TRUE(fs::exists("DebugLog2026021510.txt"));
}

TEST_F(LogFiles, TextLogLinesAndTheHourBoundary) {
    TextLog log("ZoneTestLog", true);
    log << "value " << 42 << TextLog::endl;
    EXPECT_EQ(ReadFile("ZoneTestLog2026011513.txt"), "13:04:05 : value 42\n");

    // An unended line keeps its file and prefix across the hour.
    clock_.AdvanceMs(3354 * 1000);  // 13:59:59
    log << "first";
    // Two seconds lead to 14:00:01 with the line still open. Only the line begun after its end
    // goes to the hour 14 file.
    clock_.AdvanceMs(2000);
    log << " part" << TextLog::endl;
    log << "next" << TextLog::endl;
    EXPECT_EQ(ReadFile("ZoneTestLog2026011513.txt"), "13:04:05 : value 42\n13:59:59 : first part\n");
    EXPECT_EQ(ReadFile("ZoneTestLog2026011514.txt"), "14:00:01 : next\n");

    // The 300 characters are cut to 255: the first check finds 255 of them right before the
    // newline, the second rules out a longer run.
    std::string longText(300, 'a');
    log << longText.c_str() << TextLog::endl;
    EXPECT_NE(ReadFile("ZoneTestLog2026011514.txt").find(std::string(255, 'a') + "\n"), std::string::npos);
    EXPECT_EQ(ReadFile("ZoneTestLog2026011514.txt").find(std::string(256, 'a')), std::string::npos);
}

TEST_F(LogFiles, TextLogSwitches) {
    // A log made switched off puts its name in Dbg.txt, and its file name stays empty even after a
    // write.
    TextLog off("ZoneOffLog", false);
    EXPECT_EQ(ReadFile("Dbg.txt"), "ZoneOffLog\n");
    off << "nothing" << TextLog::endl;
    EXPECT_STREQ(off.tl_MakeFileName(), "");

    TextLog on("ZoneOnLog", true);
    // This switch is shared by all text logs and wins over the log's own. It must be turned back
    // on, or logs used later in this process would stay silent.
    TextLog::SetAllEnabled(false);
    on << "nothing" << TextLog::endl;
    TextLog::SetAllEnabled(true);
    on.SetEnabled(false);
    on << "nothing" << TextLog::endl;
    on.SetEnabled(true);
    on << "written" << TextLog::endl;
    EXPECT_EQ(ReadFile("ZoneOnLog2026011513.txt"), "13:04:05 : written\n");
    EXPECT_FALSE(fs::exists("ZoneOffLog2026011513.txt"));
}

TEST_F(LogFiles, OrvelLogMakesItsFolderAndNumbersLines) {
    OrvelLog hourly("ZoneOrvel", OrvelLog::kHourly);
    ASSERT_FALSE(fs::exists("Log"));
    EXPECT_TRUE(hourly.ol_Write("first %d", 1));
    clock_.AdvanceMs(250);
    EXPECT_TRUE(hourly.ol_Write("%s", "second"));
    EXPECT_EQ(ReadFile("Log/ZoneOrvel_2026-01-15 13.txt"),
              "000001 2026-01-15 13:04:05:000\tfirst 1\n"
              "000002 2026-01-15 13:04:05:250\tsecond\n");

    // An hour later comes a new file, and the line number starts again at 000001.
    clock_.AdvanceMs(3600 * 1000);
    EXPECT_TRUE(hourly.ol_Write("later"));
    EXPECT_EQ(ReadFile("Log/ZoneOrvel_2026-01-15 14.txt"), "000001 2026-01-15 14:04:05:250\tlater\n");

    OrvelLog daily("ZoneDaily", OrvelLog::kDaily);
    EXPECT_TRUE(daily.ol_Write("day"));
    EXPECT_EQ(ReadFile("Log/ZoneDaily_2026-01-15.txt"), "000001 2026-01-15 14:04:05:250\tday\n");

    daily.SetEnabled(false);
    // A switched-off log drops the line yet answers true; false, as in the next test, tells of a
    // file that could not be opened.
    EXPECT_TRUE(daily.ol_Write("lost"));
    EXPECT_EQ(ReadFile("Log/ZoneDaily_2026-01-15.txt"), "000001 2026-01-15 14:04:05:250\tday\n");

    OrvelLog unnamed("", OrvelLog::kDaily);
    EXPECT_STREQ(unnamed.name(), "OrvelLog");
    OrvelLog tooLong(std::string(256, 'n').c_str(), OrvelLog::kDaily);
    EXPECT_STREQ(tooLong.name(), "OrvelLog");
}

TEST_F(LogFiles, OrvelLogThatCannotOpenLosesTheLine) {
    WriteFile("Log", "a file where the folder should be");
    OrvelLog log("ZoneOrvel", OrvelLog::kHourly);
    EXPECT_FALSE(log.ol_Write("lost"));
    // Once the blocking file is gone the same object recovers by itself, and the lost line has
    // used up no number.
    fs::remove("Log");
    EXPECT_TRUE(log.ol_Write("kept"));
    EXPECT_EQ(ReadFile("Log/ZoneOrvel_2026-01-15 13.txt"), "000001 2026-01-15 13:04:05:000\tkept\n");
}

TEST_F(LogFiles, OrvelLogWritesWholeLinesFromManyThreads) {
    OrvelLog log("ZoneShared", OrvelLog::kDaily);
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i) log.ol_Write("thread %d line %d", t, i);
        });
    for (auto& th : threads) th.join();
    std::string text = ReadFile("Log/ZoneShared_2026-01-15.txt");
    std::vector<int> numbers;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(pos, end - pos);
        ASSERT_NE(line.find("\tthread "), std::string::npos) << line;
        numbers.push_back(std::stoi(line.substr(0, 6)));
        pos = end + 1;
    }
    ASSERT_EQ(numbers.size(), size_t(kThreads * kLines));
    for (int i = 0; i < kThreads * kLines; ++i) EXPECT_EQ(numbers[i], i + 1);
}

TEST_F(LogFiles, DebugMessageLinesAndCounterWrap) {
    SetDebugMessageCounter(0);
    PrintDebugMessage(1, "", "first %d%%", 5);
    PrintDebugMessage(0, "", "never");
    DebugMessageIf(0, "never");
    SetDebugMessageCounter(65535);
    // The percent sign comes in through an argument, so it must be written as it is and not be
    // read as a format.
    DebugMessage("%s", "100% plain");
    DebugMessageIf(1, "wrapped");
    // The counter is shared by all message files: Msg took 000000, so the first line of Net is
    // 000001.
    PrintDebugMessage(1, "Net", "other file");
    EXPECT_EQ(ReadFile("DebugMessage/Msg_2026-01-15.txt"),
              "000000 2026-01-15 13:04:05 first 5%\n"
              "065535 2026-01-15 13:04:05 100% plain\n"
              "000000 2026-01-15 13:04:05 wrapped\n");
    EXPECT_EQ(ReadFile("DebugMessage/Net_2026-01-15.txt"), "000001 2026-01-15 13:04:05 other file\n");
}

TEST_F(LogFiles, DebugMessageCounterIsSharedSafelyByThreads) {
    SetDebugMessageCounter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 50; ++i) DebugMessage("x");
        });
    for (auto& th : threads) th.join();
    std::string text = ReadFile("DebugMessage/Msg_2026-01-15.txt");
    std::set<int> numbers;
    // The set drops repeats and file order: 200 different numbers up to 199 mean that 4 x 50
    // messages got 0 to 199 once each, in whatever order they were written.
    for (size_t pos = 0; pos < text.size(); pos = text.find('\n', pos) + 1) numbers.insert(std::stoi(text.substr(pos, 6)));
    EXPECT_EQ(numbers.size(), 200u);
    EXPECT_EQ(*numbers.rbegin(), 199);
}

TEST_F(LogFiles, TimeTexts) {
    EXPECT_STREQ(GetTimeString(0), "2026-01-15 13:04:05 ");
    // The file form uses a 12-hour clock, where both midnight and noon are 12: 13:04:05 becomes PM
    // 010405, 00:04:05 AM 120405 and 12:04:05 PM 120405.
    EXPECT_STREQ(GetTimeStringForFile(0), "2026-01-15 PM 010405");
    clock_.SetWall(kFixedWall - 13 * 3600);  // 00:04:05
    EXPECT_STREQ(GetTimeStringForFile(1), "2026-01-15 AM 120405");
    clock_.SetWall(kFixedWall - 1 * 3600);  // 12:04:05
    EXPECT_STREQ(GetTimeStringForFile(0), "2026-01-15 PM 120405");
}

// The second argument adds a line end. A code without a known text gives its number instead.
TEST(ErrorText, KnownAndUnknownCodes) {
    EXPECT_STREQ(FormatErrorText(2, false), "No such file or directory");
    EXPECT_STREQ(FormatErrorText(2, true), "No such file or directory\r\n");
    EXPECT_STREQ(FormatErrorText(99999, false), "ErrorCode=99999");
    EXPECT_STREQ(FormatErrorText(99999, true), "ErrorCode=99999\r\n");
}
