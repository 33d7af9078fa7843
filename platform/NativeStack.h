#pragma once
// The native call stack of the calling thread, with function names and, where
// debug information exists, file and line.
#include <cstdint>

namespace platform {

// Reads the symbol tables' locations once, ahead of any crash.
void PrepareNativeStack();

// Code addresses of the calling thread's frames, innermost first, starting at
// the frame of `startPc` when it is among them (the faulting instruction of a
// signal), else at the caller. Return addresses are moved back by one byte so
// that they name the call instruction.
int CaptureStack(uintptr_t* pcs, int max, uintptr_t startPc);

struct CodeInfo {
    char module[256];     // file name of the module, "" when unknown
    char function[1024];  // "" when unknown
    uintptr_t offset;     // bytes from the start of the function
    char file[1024];      // "" when unknown
    int line;             // 0 when unknown
};

// Looks up what is known about the code at pc.
void DescribeCode(uintptr_t pc, CodeInfo& out);

} // namespace platform
