/*
 * Walks the calling thread's stack and turns code addresses into module, function, file and line.
 * It is built on libbacktrace where that is available, else on execinfo and dladdr, which give no
 * file or line. PrepareNativeStack does the costly first set-up, CaptureStack collects addresses,
 * and DescribeCode looks up one address at a time.
 */
#include "platform/NativeStack.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>

#if defined(ZONE_HAVE_LIBBACKTRACE) && __has_include(<backtrace.h>)
#include <backtrace.h>
#define ZONE_USE_LIBBACKTRACE 1
#else
#include <execinfo.h>
#endif

namespace platform {
namespace {

// Cuts text that is too long and always ends it with a zero; size must be at least 1, and null
// counts as "".
void CopyText(char* out, size_t size, const char* text) {
    if (!text) text = "";
    size_t n = strlen(text);
    if (n >= size) n = size - 1;
    memcpy(out, text, n);
    out[n] = '\0';
}

const char* BaseName(const char* path) {
    const char* slash = path ? strrchr(path, '/') : nullptr;
    return slash ? slash + 1 : (path ? path : "");
}

// Names are demangled when the run time can; a name it cannot read stays as it is.
void CopyFunctionName(char* out, size_t size, const char* name) {
    if (!name || !*name) {
        out[0] = '\0';
        return;
    }
    int status = 0;
    // The demangled name is allocated with malloc, hence the free below, which accepts null after
    // a failure.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    CopyText(out, size, status == 0 && readable ? readable : name);
    free(readable);
}

void DescribeModule(uintptr_t pc, CodeInfo& out) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(pc), &info) && info.dli_fname) {
        CopyText(out.module, sizeof out.module, BaseName(info.dli_fname));
#if !ZONE_USE_LIBBACKTRACE
        if (info.dli_sname) {
            CopyFunctionName(out.function, sizeof out.function, info.dli_sname);
            out.offset = pc - uintptr_t(info.dli_saddr);
        }
#endif
    }
}

#if ZONE_USE_LIBBACKTRACE
backtrace_state* g_state = nullptr;

// Made on first use and kept for the life of the process; if creation fails, the next call tries
// again.
backtrace_state* State() {
    if (!g_state) g_state = backtrace_create_state(nullptr, 1, nullptr, nullptr);
    return g_state;
}

void IgnoreError(void*, const char*, int) {}

struct Collect {
    uintptr_t* pcs;
    int max;
    int count;
};

int CollectPc(void* data, uintptr_t pc) {
    Collect* c = static_cast<Collect*>(data);
    // A nonzero answer stops the walk, so the array is never overrun.
    if (c->count >= c->max) return 1;
    c->pcs[c->count++] = pc;
    return 0;
}

int TakeLine(void* data, uintptr_t, const char* file, int line, const char* function) {
    CodeInfo* out = static_cast<CodeInfo*>(data);
    // Zero lets the search go on to another answer for the same address.
    if (!file && !function) return 0;
    // The first answer is the innermost of inlined calls: where the fault is.
    if (file && !out->file[0]) {
        CopyText(out->file, sizeof out->file, file);
        out->line = line;
    }
    if (function && !out->function[0]) CopyFunctionName(out->function, sizeof out->function, function);
    return 1;
}

void TakeSymbol(void* data, uintptr_t pc, const char* name, uintptr_t start, uintptr_t) {
    CodeInfo* out = static_cast<CodeInfo*>(data);
    if (!name) return;
    CopyFunctionName(out->function, sizeof out->function, name);
    out->offset = pc - start;
}
#endif

} // namespace

void PrepareNativeStack() {
#if ZONE_USE_LIBBACKTRACE
    State();
#else
    // The first call loads the unwinder; do it now, not inside a crash.
    void* frames[2];
    backtrace(frames, 2);
#endif
}

int CaptureStack(uintptr_t* pcs, int max, uintptr_t startPc) {
    if (max <= 0) return 0;
    constexpr int kMax = 256;
    uintptr_t all[kMax];
    int count = 0;
#if ZONE_USE_LIBBACKTRACE
    Collect c{all, kMax, 0};
    if (State()) backtrace_simple(State(), 0, CollectPc, IgnoreError, &c);
    count = c.count;
#else
    void* frames[kMax];
    count = backtrace(frames, kMax);
    for (int i = 0; i < count; ++i) {
        uintptr_t pc = uintptr_t(frames[i]);
        // A return address lies behind its call: a 5-byte call at 0x1000 returns to 0x1005, and
        // 0x1004 still falls inside it. The faulting instruction is exact already and stays as it
        // is.
        all[i] = pc == startPc ? pc : pc - 1;
    }
#endif
    int first = count > 0 ? 1 : 0;  // skip ourselves
    for (int i = 0; i < count; ++i) {
        // Finding startPc drops the frames above it, such as those of the signal handler.
        if (startPc && all[i] == startPc) {
            first = i;
            break;
        }
    }
    int n = 0;
    // At most 256 frames are walked, so a larger max brings no more.
    for (int i = first; i < count && n < max; ++i) pcs[n++] = all[i];
    return n;
}

void DescribeCode(uintptr_t pc, CodeInfo& out) {
    // TakeLine fills only empty fields, so old contents must be cleared first.
    out.module[0] = out.function[0] = out.file[0] = '\0';
    out.offset = 0;
    out.line = 0;
    DescribeModule(pc, out);
#if ZONE_USE_LIBBACKTRACE
    if (!State()) return;
    // The symbol table gives the enclosing function and the offset; the
    // debug lines give the file and line.
    backtrace_syminfo(State(), pc, TakeSymbol, IgnoreError, &out);
    char function[sizeof out.function];
    CopyText(function, sizeof function, out.function);
    out.function[0] = '\0';
    backtrace_pcinfo(State(), pc, TakeLine, IgnoreError, &out);
    // The symbol's name wins over the one from the debug lines, because offset was counted from
    // that symbol. File and line may still belong to a call inlined into it.
    if (function[0]) CopyText(out.function, sizeof out.function, function);
#endif
}

} // namespace platform
