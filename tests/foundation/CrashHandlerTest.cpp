/*
 * Crashes child processes and reads the reports they leave behind. RunCrashingChild forks,
 * installs the handler in the child and runs one crash there; the parent waits for it, checks the
 * signal it died by and then searches the call stack text. The fixed clock makes the report's file
 * name predictable, so the parent can open it by name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "FixedTime.h"
#include "foundation/CallTrace.h"
#include "foundation/CrashHandler.h"
#include "foundation/DebugMessage.h"

using zone_test::ReadFile;

namespace {

// The pointer itself is volatile, so the compiler must load it and cannot reason about its target.
// Address 16 lies in the first page, which is normally unmapped, hence the expected SEGV_MAPERR.
int* volatile g_badPointer = reinterpret_cast<int*>(16);
// Volatile keeps the division from being worked out at compile time.
volatile int g_zero = 0;

__attribute__((noinline)) void CrashByBadWrite() {
    FUNCTION_TRACE("CrashTest::CrashByBadWrite");
    *g_badPointer = 1;
}

// Without no_sanitize, a build with the undefined behaviour sanitizer would check the divisor
// itself before the processor could trap. Staying out of line keeps the function's own name on a
// frame line.
__attribute__((noinline, no_sanitize("undefined"))) int CrashByDivision() {
    FUNCTION_TRACE("CrashTest::CrashByDivision");
    return 100 / g_zero;
}

// Overflows the stack on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
__attribute__((noinline)) int Recurse(int n) {
    // The array makes each frame at least 512 bytes, and reading it after the call keeps the
    // recursion from being turned into a loop that uses no stack.
    volatile char pad[512];
    pad[0] = char(n);
    return Recurse(n + 1) + pad[0];
}
#pragma GCC diagnostic pop

void CrashByStackOverflow() {
    std::thread t([] {
        // An alternate signal stack belongs to one thread, so this thread needs its own: a handler
        // cannot run on the stack that has just overflowed.
        platform::EnsureThreadSignalStack();
        FUNCTION_TRACE("CrashTest::overflow thread");
        Recurse(0);
    });
    t.join();
}

void CrashByAbort() {
    FUNCTION_TRACE("CrashTest::CrashByAbort");
    abort();
}

struct CrashCase {
    const char* name;
    void (*crash)();
    int signal;
    // Compared as the start of the report after the program name, so it may stop early, as "SEGV_"
    // does for the stack overflow.
    const char* reason;
    const char* function;  // expected on a frame line
};

// Runs the crash in a child process with the handler installed; answers the
// child's wait status.
int RunCrashingChild(const CrashCase& c, const std::string& base) {
    pid_t pid = fork();
    if (pid == 0) {
        // A core limit of 0 keeps the deliberate crashes from leaving core files.
        struct rlimit none {0, 0};
        setrlimit(RLIMIT_CORE, &none);
        SetCrashFileBase(base.c_str());
        InstallCrashHandler();
        SetCrashCallback(WriteCrashCallTrace);
        FUNCTION_TRACE("CrashTest::child");
        c.crash();
        // Reached only if the crash did not happen. The parent then sees a normal exit and its
        // WIFSIGNALED check fails; _exit also skips the exit handlers inherited from the test
        // program.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

const CrashCase kCases[] = {
    {"bad write", [] { CrashByBadWrite(); }, SIGSEGV, "< EXCEPTION_ACCESS_VIOLATION (SIGSEGV/SEGV_MAPERR) >",
     "CrashByBadWrite"},
    {"division", [] { CrashByDivision(); }, SIGFPE, "< EXCEPTION_INT_DIVIDE_BY_ZERO (SIGFPE/FPE_INTDIV) >",
     "CrashByDivision"},
    {"abort", CrashByAbort, SIGABRT, "< EXCEPTION_ABORT (SIGABRT/SI_TKILL) >", "CrashByAbort"},
    {"stack overflow", CrashByStackOverflow, SIGSEGV, "< EXCEPTION_STACK_OVERFLOW (SIGSEGV/SEGV_", "Recurse"},
};

} // namespace

using CrashHandler = FixedTimeTest;

TEST_F(CrashHandler, ChildLeavesCallStackAndTraceFilesAndDiesByTheSignal) {
    for (const CrashCase& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string base = (dir_.path() / (std::string("zonecrash-") + c.name)).string();
        int status = RunCrashingChild(c, base);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        std::string stack = ReadFile(base + " 2026-01-15 PM 010405CallStack.txt");
        // rfind with position 0 tests only the start of the text.
        EXPECT_EQ(stack.rfind("foundation_tests caused an: " + std::string(c.reason), 0), 0u) << stack;
        EXPECT_NE(stack.find("\nIn module: "), std::string::npos);
        EXPECT_NE(stack.find(" at: < "), std::string::npos);
        EXPECT_NE(stack.find("\n" + std::string(74, '-') + "\n"), std::string::npos);
        // Skips the 74 dashes and the line break after them, 75 characters in all, so that only
        // the frame lines are searched.
        std::string frames = stack.substr(stack.find(std::string(74, '-')) + 75);
        EXPECT_NE(frames.find(std::string(c.function) + "()+"), std::string::npos) << stack;
        EXPECT_NE(frames.find(", foundation_tests, "), std::string::npos) << stack;
        EXPECT_NE(frames.find("CrashHandlerTest.cpp, line "), std::string::npos) << stack;

        std::string trace = ReadFile("GravelDumpStack2026011513.txt");
        EXPECT_NE(trace.find("CrashTest::child[4294967295]\n"), std::string::npos) << trace;
        // The trace file's name holds the hour but not the case, so a file left here could satisfy
        // the next case's check.
        std::remove("GravelDumpStack2026011513.txt");
    }
}

TEST(CrashHandlerTexts, BadParametersAnswerNull) {
    EXPECT_EQ(GetFaultReason(nullptr), nullptr);
    EXPECT_EQ(GetFirstStackTraceString(14, nullptr), nullptr);
}

namespace {

std::atomic<bool> g_loopStarted{false};

__attribute__((noinline)) void LoopThreadStandIn() {
    platform::ReceiveSentFatalSignals(true);
    // Set after the thread has asked for the signals, so the sender cannot fire before that.
    g_loopStarted = true;
    // The volatile counter gives the endless loop a side effect; without one the compiler may
    // assume that the loop ends.
    volatile unsigned long n = 0;
    for (;;) n = n + 1;
}

// An idle thread (this one, waiting in join) is the one the system picks for
// a signal sent to the process; the report must still show the loop.
void CrashBySentSignal() {
    std::thread loop(LoopThreadStandIn);
    while (!g_loopStarted) std::this_thread::yield();
    // The grandchild sends the signal to its parent, the process under test, so it arrives from
    // outside rather than from a faulting instruction.
    if (fork() == 0) {
        kill(getppid(), SIGSEGV);
        _exit(0);
    }
    loop.join();
}

} // namespace

TEST_F(CrashHandler, ASignalSentFromOutsideIsReportedWithTheLoopThreadsStack) {
    std::string base = (dir_.path() / "zonecrash-sent").string();
    int status = RunCrashingChild({"sent", CrashBySentSignal, SIGSEGV, "", ""}, base);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    std::string stack = ReadFile(base + " 2026-01-15 PM 010405CallStack.txt");
    EXPECT_NE(stack.find("(SIGSEGV/"), std::string::npos) << stack;
    std::string frames = stack.substr(stack.find(std::string(74, '-')) + 75);
    EXPECT_NE(frames.find("LoopThreadStandIn()+"), std::string::npos) << stack;
    // The waiting thread's function must be absent, which shows that the frames come from the loop
    // thread alone.
    EXPECT_EQ(frames.find("CrashBySentSignal"), std::string::npos) << stack;
}
