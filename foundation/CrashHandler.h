#pragma once
// The crash handler. When a fatal signal reaches any thread it writes
// "<executable path> <time>CallStack.txt" (the fault and the native stack of
// the faulting thread) and calls the crash callback (the call trace,
// "GravelDumpStack<date><hour>.txt"). Then the process dies by the signal and
// the system keeps its core, which stands in for a minidump.
#include "platform/CrashSignals.h"

using CrashCallback = void (*)();
// Empty until the process entry registers one.
extern CrashCallback g_CrashCallback;

// Installs the handler for the whole process; the calling thread gets its
// alternate signal stack (every other thread takes one with
// platform::EnsureThreadSignalStack()).
void InstallCrashHandler();
void SetCrashCallback(CrashCallback callback);
// The callback the process entry registers: the call trace with the prefix
// "GravelDumpStack".
void WriteCrashCallTrace();
// Crash files are named "<base> <time>CallStack.txt"; the base is the
// executable's full path unless set here (tests).
void SetCrashFileBase(const char* path);

// Writes the reports; answers 0: no dump is written here, the system's core is.
int CrashHandlerFilter(const platform::FatalSignal* fault);
void WriteCallStackFile(const platform::FatalSignal* fault);
// The texts below live in one shared buffer, valid until the next call.
const char* GetFaultReason(const platform::FatalSignal* fault);
// Frame lines of the faulting thread, innermost first; null ends the walk.
// Options: 2 module, 4 function, 8 file and line (1, the parameters, is not
// available on this machine).
const char* GetFirstStackTraceString(int options, const platform::FatalSignal* fault);
const char* GetNextStackTraceString(int options, const platform::FatalSignal* fault);
