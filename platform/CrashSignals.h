#pragma once
// Fatal signals (SEGV, BUS, FPE, ILL, ABRT): one handler, run on the thread's
// alternate stack so that a stack overflow can still be reported; after it the
// signal takes its default action, so the system keeps a core of the process.
#include <cstdint>

namespace platform {

struct FatalSignal {
    int signal = 0;
    int code = 0;              // si_code
    uintptr_t pc = 0;          // the instruction that faulted
    uintptr_t address = 0;     // the memory address of a SEGV or BUS
    uintptr_t frame = 0;       // frame pointer
    uintptr_t stack = 0;       // stack pointer
    unsigned codeSegment = 0;  // 0 where the machine has none
};

using FatalSignalHandler = void (*)(const FatalSignal&);

// Installs the handler for the five fatal signals and gives the calling thread
// its alternate stack. Only one thread reports: a second thread that faults
// meanwhile waits for the first to end the process.
bool InstallFatalSignalHandlers(FatalSignalHandler handler);

// A fatal signal sent from another process (kill -SEGV) reaches whichever
// thread does not block it, usually an idle one, whose stack tells nothing.
// The thread that calls this (the main loop) takes such signals over: they
// are passed on to it and reported there. `false` gives them back.
void ReceiveSentFatalSignals(bool on);

// Gives the calling thread its own alternate signal stack. Every thread we
// start calls it first; the stack is released when the thread ends.
bool EnsureThreadSignalStack();

// Our name for a fault, in the words of the reports ("EXCEPTION_ACCESS_VIOLATION").
const char* FatalSignalName(const FatalSignal& fault);
// "SIGSEGV" and "SEGV_MAPERR"; "" for what has no name.
const char* SignalName(int signal);
const char* SignalCodeName(int signal, int code);

// The full path of the running executable ("" when unknown). Read once, so a
// signal handler can use it.
const char* ExecutablePath();

} // namespace platform
