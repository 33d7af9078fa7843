/*
 * Catches the signals that end a process, gathers the fault's registers and address into a
 * FatalSignal, hands that to one installed handler, and then lets the default action end the
 * process. InstallFatalSignalHandlers prepares what the handler will need and hooks the signals;
 * from then on OnFatalSignal runs on whichever thread is hit. The first thread to claim g_reporter
 * writes the report while others park, and an alarm bounds how long it may take. Alternate stacks
 * belong to a thread, so each thread that should survive its own stack overflow long enough to
 * report needs EnsureThreadSignalStack. The name functions turn signal numbers and codes into text
 * for a report.
 */
#include "platform/CrashSignals.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/NativeStack.h"

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Room for the report writer and the symbol reader, sanitizers included.
constexpr size_t kAltStackSize = 256 * 1024;
// A report that hangs (a lock held by the faulting code) still ends in a core.
constexpr unsigned kReportSeconds = 30;

FatalSignalHandler g_handler = nullptr;
// Thread id of the one thread writing the report, 0 while there is none. It is never reset,
// because the process ends after the report.
std::atomic<pid_t> g_reporter{0};
// Thread that takes fatal signals sent by other processes, or 0 when whichever thread the kernel
// picked reports them itself.
std::atomic<pid_t> g_sentSignalThread{0};
// Set before the alarm is armed, so that OnReportTimeout can end the process with the signal that
// started the report.
volatile sig_atomic_t g_signalInReport = 0;
char g_exePath[4096];
std::atomic<bool> g_exePathRead{false};

void SetDefault(int sig) {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

// Ends the process from inside a handler. A signal is blocked while its own handler runs, so
// without the unblocking raise would only leave it pending and return.
void Reraise(int sig) {
    SetDefault(sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void OnReportTimeout(int) { Reraise(g_signalInReport ? g_signalInReport : SIGABRT); }

void ReadContext(const void* context, FatalSignal& f) {
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    if (!uc) return;
#if defined(__x86_64__)
    f.pc = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
    f.frame = uintptr_t(uc->uc_mcontext.gregs[REG_RBP]);
    f.stack = uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
    f.codeSegment = unsigned(uc->uc_mcontext.gregs[REG_CSGSFS] & 0xFFFF);
#elif defined(__aarch64__)
    f.pc = uintptr_t(uc->uc_mcontext.pc);
    f.frame = uintptr_t(uc->uc_mcontext.regs[29]);
    f.stack = uintptr_t(uc->uc_mcontext.sp);
#endif
}

// Sent by another process, not raised by a fault or by our own abort().
bool SentFromOutside(const siginfo_t* info) { return info && info->si_code <= 0 && info->si_pid != getpid(); }

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    pid_t me = gettid();
    const pid_t taker = g_sentSignalThread.load();
    // Passed on, it arrives there as our own (SI_TKILL from this process) and
    // is reported with that thread's stack; a thread gone already reports here.
    if (SentFromOutside(info) && taker != 0 && taker != me && tgkill(getpid(), taker, sig) == 0) return;
    pid_t owner = 0;
    // On failure the exchange stores the current holder in owner, which tells a second fault on
    // the reporting thread from a fault on another thread. The nested case arrives with a
    // different signal, since the one being handled is blocked.
    if (!g_reporter.compare_exchange_strong(owner, me)) {
        // A fault inside our own report: give up the report, keep the core.
        if (owner == me) Reraise(sig);
        // Another thread is already reporting. Returning would run the faulting instruction again,
        // so this thread sleeps until the reporter ends the process.
        for (;;) pause();
    }
    g_signalInReport = sig;
    struct sigaction sa {};
    sa.sa_handler = OnReportTimeout;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK;
    sigaction(SIGALRM, &sa, nullptr);
    alarm(kReportSeconds);

    FatalSignal f;
    f.signal = sig;
    f.code = info ? info->si_code : 0;
    // Only these two signals carry a memory address of interest here; for the others the field
    // keeps its initial value.
    if (info && (sig == SIGSEGV || sig == SIGBUS)) f.address = uintptr_t(info->si_addr);
    ReadContext(context, f);
    if (g_handler) g_handler(f);

    // Disarms the timeout, so it cannot interrupt the orderly end below.
    alarm(0);
    // Pending until the handler returns; then the default action ends the
    // process with the context of the fault restored.
    SetDefault(sig);
    raise(sig);
}

// Owns one thread's alternate stack and gives it back at thread exit. The kernel must be pointed
// away from the memory before munmap, or a late signal would be delivered onto unmapped pages.
struct ThreadAltStack {
    void* memory = nullptr;
    size_t mapped = 0;
    stack_t previous{};
    ~ThreadAltStack() {
        if (!memory) return;
        if (previous.ss_flags & SS_DISABLE) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        } else {
            sigaltstack(&previous, nullptr);
        }
        munmap(memory, mapped);
    }
};
thread_local ThreadAltStack t_altStack;

} // namespace

void ReceiveSentFatalSignals(bool on) {
    if (on) {
        EnsureThreadSignalStack();
        g_sentSignalThread.store(gettid());
    } else {
        pid_t me = gettid();
        // Clears the entry only if it still names this thread, so a thread that took over the role
        // in the meantime keeps it.
        g_sentSignalThread.compare_exchange_strong(me, 0);
    }
}

// Works for the calling thread only and can be called repeatedly. An alternate stack set up by
// someone else is kept if it has at least kAltStackSize bytes; a smaller one is replaced and
// restored at thread exit.
bool EnsureThreadSignalStack() {
    if (t_altStack.memory) return true;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) &&
        current.ss_size >= kAltStackSize)
        return true;
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    // One extra page for the guard: with 4096-byte pages, 266240 bytes are mapped and the upper
    // 262144 are the stack. Stacks grow downwards, so the guard sits at the low end.
    size_t mapped = kAltStackSize + page;
    void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return false;
    // A guard page below: an overflow of the handler itself faults instead of
    // writing over other memory.
    mprotect(memory, page, PROT_NONE);
    stack_t s{};
    s.ss_sp = static_cast<char*>(memory) + page;
    s.ss_size = kAltStackSize;
    if (sigaltstack(&s, &t_altStack.previous) != 0) {
        munmap(memory, mapped);
        return false;
    }
    t_altStack.memory = memory;
    t_altStack.mapped = mapped;
    return true;
}

// The path and the stack reader are prepared first, so that this work is not left to a handler
// running in a damaged process, and g_handler is set before the first sigaction because a signal
// may arrive at once. A failure does not stop the loop: on false, some signals may still be
// hooked.
bool InstallFatalSignalHandlers(FatalSignalHandler handler) {
    ExecutablePath();
    PrepareNativeStack();
    g_handler = handler;
    bool ok = EnsureThreadSignalStack();
    for (int sig : kFatalSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        if (sigaction(sig, &sa, nullptr) != 0) ok = false;
    }
    return ok;
}

// Reads the link once and serves the stored copy afterwards. The result is empty if the link
// cannot be read, and cut at 4095 bytes if it is longer, as readlink adds no terminator.
const char* ExecutablePath() {
    if (!g_exePathRead.load(std::memory_order_acquire)) {
        ssize_t n = readlink("/proc/self/exe", g_exePath, sizeof g_exePath - 1);
        g_exePath[n > 0 ? n : 0] = '\0';
        g_exePathRead.store(true, std::memory_order_release);
    }
    return g_exePath;
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "";
    }
}

// The sender codes mean the same for every signal and are matched first. The rest overlap:
// SEGV_MAPERR, BUS_ADRALN and FPE_INTDIV are all 1, so they can only be read together with the
// signal. Unknown pairs give an empty string.
const char* SignalCodeName(int signal, int code) {
    switch (code) {
    case SI_USER: return "SI_USER";
    case SI_TKILL: return "SI_TKILL";
    case SI_QUEUE: return "SI_QUEUE";
    default: break;
    }
    switch (signal) {
    case SIGSEGV:
        switch (code) {
        case SEGV_MAPERR: return "SEGV_MAPERR";
        case SEGV_ACCERR: return "SEGV_ACCERR";
        default: return "";
        }
    case SIGBUS:
        switch (code) {
        case BUS_ADRALN: return "BUS_ADRALN";
        case BUS_ADRERR: return "BUS_ADRERR";
        case BUS_OBJERR: return "BUS_OBJERR";
        default: return "";
        }
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV: return "FPE_INTDIV";
        case FPE_INTOVF: return "FPE_INTOVF";
        case FPE_FLTDIV: return "FPE_FLTDIV";
        case FPE_FLTOVF: return "FPE_FLTOVF";
        case FPE_FLTUND: return "FPE_FLTUND";
        case FPE_FLTRES: return "FPE_FLTRES";
        case FPE_FLTINV: return "FPE_FLTINV";
        case FPE_FLTSUB: return "FPE_FLTSUB";
        default: return "";
        }
    case SIGILL:
        switch (code) {
        case ILL_ILLOPC: return "ILL_ILLOPC";
        case ILL_ILLOPN: return "ILL_ILLOPN";
        case ILL_ILLADR: return "ILL_ILLADR";
        case ILL_ILLTRP: return "ILL_ILLTRP";
        case ILL_PRVOPC: return "ILL_PRVOPC";
        case ILL_PRVREG: return "ILL_PRVREG";
        case ILL_COPROC: return "ILL_COPROC";
        case ILL_BADSTK: return "ILL_BADSTK";
        default: return "";
        }
    default: return "";
    }
}

const char* FatalSignalName(const FatalSignal& f) {
    switch (f.signal) {
    case SIGSEGV: {
        // A fault this close to the stack pointer is the stack's guard page.
        uintptr_t distance = f.address > f.stack ? f.address - f.stack : f.stack - f.address;
        if (f.address && f.stack && distance < 65536) return "EXCEPTION_STACK_OVERFLOW";
        return "EXCEPTION_ACCESS_VIOLATION";
    }
    case SIGBUS:
        return f.code == BUS_ADRALN ? "EXCEPTION_DATATYPE_MISALIGNMENT" : "EXCEPTION_IN_PAGE_ERROR";
    case SIGFPE:
        switch (f.code) {
        case FPE_INTDIV: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case FPE_INTOVF: return "EXCEPTION_INT_OVERFLOW";
        case FPE_FLTDIV: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        case FPE_FLTOVF: return "EXCEPTION_FLT_OVERFLOW";
        case FPE_FLTUND: return "EXCEPTION_FLT_UNDERFLOW";
        case FPE_FLTRES: return "EXCEPTION_FLT_INEXACT_RESULT";
        case FPE_FLTINV: return "EXCEPTION_FLT_INVALID_OPERATION";
        case FPE_FLTSUB: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
        default: return "EXCEPTION_FLOATING_POINT";
        }
    case SIGILL:
        return f.code == ILL_PRVOPC || f.code == ILL_PRVREG ? "EXCEPTION_PRIV_INSTRUCTION"
                                                            : "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGABRT:
        // The run time aborts on a C++ exception nobody caught.
        return abi::__cxa_current_exception_type() ? "EXCEPTION_CPP_UNCAUGHT" : "EXCEPTION_ABORT";
    default:
        return "EXCEPTION_UNKNOWN";
    }
}

} // namespace platform
