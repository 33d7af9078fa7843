/*
 * Turns a fatal signal into a text report: the fault line, a ruler, then one line per stack frame,
 * followed by the registered callback. CrashHandlerFilter drives this through WriteCallStackFile,
 * which pulls the texts one by one. The texts are built in g_text from the code description in
 * g_code, so a returned line must be used before the next one is asked for.
 * GetFirstStackTraceString captures the stack and must come before GetNextStackTraceString.
 * Nothing locks this shared state.
 */
#include "foundation/CrashHandler.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "platform/NativeStack.h"
#include "platform/RawFile.h"

CrashCallback g_CrashCallback = nullptr;

namespace {
// Static, not on the stack: the handler may run on a small alternate stack.
constexpr size_t kTextSize = 2048;
// Positions in g_text that names are measured against, both below kTextSize so that the fixed text
// after a name has room. With 100 characters written, a function name of up to 1386 fits; a longer
// one is cut and ends the text.
constexpr size_t kSymbolLimit = 1486;
constexpr size_t kFileLimit = 1738;
constexpr int kMaxFrames = 128;

char g_text[kTextSize];
char g_base[4096];
uintptr_t g_pcs[kMaxFrames];
int g_pcCount = 0;
int g_pcNext = 0;
unsigned g_codeSegment = 0;
platform::CodeInfo g_code;

// Appends to g_text within its size; answers false once full.
class TextBuilder {
public:
    explicit TextBuilder(size_t start) : pos_(start) {}
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (pos_ >= kTextSize - 1) return;
        va_list args;
        va_start(args, format);
        int n = vsnprintf(g_text + pos_, kTextSize - pos_, format, args);
        va_end(args);
        // vsnprintf answers the length it wanted, not what it stored, so the position is clamped
        // to the terminator. At 2000, a 100-character text moves it to 2047, and later calls add
        // nothing.
        if (n > 0) pos_ = pos_ + size_t(n) < kTextSize ? pos_ + size_t(n) : kTextSize - 1;
    }
    // A name longer than the room left before `limit` is copied cut; then
    // nothing more fits.
    bool FitsOrCut(const char* name, size_t limit) {
        // Both values are unsigned, so a position already past the limit must give 0 rather than
        // wrap to a huge room.
        size_t room = limit > pos_ ? limit - pos_ : 0;
        if (strlen(name) <= room) return true;
        Add(" %.*s", int(room), name);
        return false;
    }
    size_t pos() const { return pos_; }

private:
    size_t pos_;
};

const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The function and line parts shared by the fault reason and frame lines,
// each after its lead text. Answers false when a cut name filled the text.
bool AddSymbolAndLine(TextBuilder& b, const platform::CodeInfo& code, bool symbol, const char* symbolLead,
                      bool line, const char* lineLead) {
    if (symbol && code.function[0]) {
        b.Add("%s", symbolLead);
        if (!b.FitsOrCut(code.function, kSymbolLimit)) return false;
        if (code.offset)
            b.Add(" %s()+%04d byte(s)", code.function, int(code.offset));
        else
            b.Add(" %s ", code.function);
    }
    if (line && code.file[0]) {
        b.Add("%s", lineLead);
        if (!b.FitsOrCut(code.file, kFileLimit)) return false;
        b.Add(" %s, line %04d", code.file, code.line);
    }
    return true;
}

// Reports name functions without their parameter lists, as in
// "Class::fn()+0012 byte(s)".
void DropParameters(char* name) {
    size_t n = strlen(name);
    while (n > 0 && name[n - 1] != ')') {
        char c = name[n - 1];
        // Only qualifiers may follow the list: " const", " &", " &&".
        if (!(c == ' ' || c == '&' || (c >= 'a' && c <= 'z'))) return;
        n--;
    }
    if (n == 0) return;
    int depth = 0;
    for (size_t i = n; i-- > 0;) {
        if (name[i] == ')') depth++;
        if (name[i] == '(' && --depth == 0) {
            // A list starting at the first character stays, since cutting there would leave an
            // empty name.
            if (i > 0) name[i] = '\0';
            return;
        }
    }
}

void Describe(uintptr_t pc) {
    platform::DescribeCode(pc, g_code);
    DropParameters(g_code.function);
}

const char* FrameLine(int options) {
    while (g_pcNext < g_pcCount) {
        uintptr_t pc = g_pcs[g_pcNext++];
        if (pc == 0) return nullptr;
        Describe(pc);
        // A frame outside every module ends the walk.
        if (!g_code.module[0]) return nullptr;
        TextBuilder b(0);
        g_text[0] = '\0';
        b.Add("%04X:%08lX", g_codeSegment & 0xFFFFu, static_cast<unsigned long>(pc));
        if (options & 2) b.Add(", %s, ", g_code.module);
        // The leads depend on which other parts were asked for: function alone gets no extra
        // space, and file and line alone get no comma.
        AddSymbolAndLine(b, g_code, options & 4, (options & ~4) ? " " : "", options & 8, (options & ~8) ? "," : "");
        return g_text;
    }
    return nullptr;
}

void OnFatalSignal(const platform::FatalSignal& fault) { CrashHandlerFilter(&fault); }

const char* CrashFileBase() { return g_base[0] ? g_base : platform::ExecutablePath(); }

} // namespace

void InstallCrashHandler() { platform::InstallFatalSignalHandlers(OnFatalSignal); }

void SetCrashCallback(CrashCallback callback) { g_CrashCallback = callback; }

void WriteCrashCallTrace() { g_StackStruct.sss_WriteFile("GravelDumpStack"); }

// Null or an empty path brings back the executable's path as the base.
void SetCrashFileBase(const char* path) { snprintf(g_base, sizeof g_base, "%s", path ? path : ""); }

int CrashHandlerFilter(const platform::FatalSignal* fault) {
    // The report is written and closed before the callback runs, so it does not depend on the
    // callback finishing. If the file cannot be created, the callback still runs.
    WriteCallStackFile(fault);
    if (g_CrashCallback) g_CrashCallback();
    return 0;
}

void WriteCallStackFile(const platform::FatalSignal* fault) {
    char path[4096 + 128];
    snprintf(path, sizeof path, "%s %sCallStack.txt", CrashFileBase(), GetTimeStringForFile(0));
    platform::RawFile file;
    if (!file.Create(path)) {
        PrintDebugMessage(1, "Msg", "EXCEPTION - Failed to Call Stack file '%s' (error %d)", path, errno);
        return;
    }
    // The reason must reach the file before the first frame is requested, because that call
    // overwrites the same buffer.
    if (const char* reason = GetFaultReason(fault)) file.Write(reason, strlen(reason));
    file.Print("\n%s\n", "--------------------------------------------------------------------------");
    // 14 is 2 + 4 + 8: module, function, and file with line.
    for (const char* line = GetFirstStackTraceString(14, fault); line;
         line = GetNextStackTraceString(14, fault))
        file.Print("%s\n", line);
    file.Close();
}

const char* GetFaultReason(const platform::FatalSignal* fault) {
    if (!fault) {
        fputs("Bad parameter to GetFaultReason\n", stderr);
        return nullptr;
    }
    TextBuilder b(0);
    g_text[0] = '\0';
    const char* codeName = platform::SignalCodeName(fault->signal, fault->code);
    b.Add("%s caused an: < %s (%s%s%s) >", BaseName(platform::ExecutablePath()), platform::FatalSignalName(*fault),
          platform::SignalName(fault->signal), *codeName ? "/" : "", codeName);
    // Fills g_code, which the module and symbol parts below read.
    Describe(fault->pc);
    b.Add("\nIn module: %s", g_code.module[0] ? g_code.module : "<UNKNOWN>");
    b.Add(" at: < %04X:%08lX >\n", fault->codeSegment & 0xFFFFu, static_cast<unsigned long>(fault->pc));
    AddSymbolAndLine(b, g_code, true, ",", true, ",");
    return g_text;
}

const char* GetFirstStackTraceString(int options, const platform::FatalSignal* fault) {
    if (!fault) {
        fputs("GetFirstStackTraceString - invalid pExPtrs!\n", stderr);
        return nullptr;
    }
    // Takes at most kMaxFrames addresses in one go; later calls only move g_pcNext through them
    // and use their fault argument just for the null check.
    g_pcCount = platform::CaptureStack(g_pcs, kMaxFrames, fault->pc);
    g_pcNext = 0;
    g_codeSegment = fault->codeSegment;
    return FrameLine(options);
}

const char* GetNextStackTraceString(int options, const platform::FatalSignal* fault) {
    if (!fault) return nullptr;
    return FrameLine(options);
}
