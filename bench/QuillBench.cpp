// Event scripts: parsing a long scenario at start, and the steps of a film
// busy with assignments and calls among many variables.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "foundation/AssertClass.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "script/quill/StatementPrototypeTable.h"

namespace {

// About lines lines of assignments, conditions, loops and calls in blocks.
std::string QuillBenchLongScript(int lines) {
    std::string s = "; generated\nopen [main]\n  var a 0 b 1 c \"text\" .\n";
    int block = 0;
    // Each pass writes nine script lines for a step of ten, so 1000 gives 100 passes and 900
    // lines, plus the opening, the closing and the sub blocks.
    for (int i = 0; i < lines; i += 10) {
        s += "  if a < " + std::to_string(i) + " then open\n";
        s += "    a = a + " + std::to_string(i) + " * 2 .\n";
        s += "    c = c % \"x\" % @Random(1 10) .\n";
        s += "  close else open b = (b - 1) / 3 . close\n";
        s += "  while b > 100 open b = b - 7 . close\n";
        // The names cycle through sub0 to sub7, the eight blocks appended after main: pass 9 calls
        // sub1. Changing the 8 here means changing the loop below too.
        s += "  call \"sub" + std::to_string(block % 8) + "\" .\n";
        s += "  ; a comment line\n";
        s += "  permillage b .\n";
        s += "  print a + b .\n";
        ++block;
    }
    s += "close\n";
    for (int i = 0; i < 8; ++i)
        s += "open [sub" + std::to_string(i) + "] var t " + std::to_string(i) + " . a = a + t . close\n";
    return s;
}

void BM_QuillLoadScript(benchmark::State& state) {
    g_StatementPrototypeTable.spt_Build();
    std::string text = QuillBenchLongScript(int(state.range(0)));
    for (auto _ : state) {
        // A new Script each time, so its construction and destruction are timed along with the
        // parsing.
        QuillEventScriptNode::Script script;
        int line = 1;
        bool ok = script.s_LoadText(text.data(), text.size(), &line);
        if (!ok)
            state.SkipWithError("the script did not load");
        benchmark::DoNotOptimize(script.blocks.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_QuillLoadScript)->Arg(1000)->Arg(4000);

// A film that never ends: assignments over 100 variables and calls into
// blocks that declare and drop their own.
std::string QuillBenchBusyFilm(int variables) {
    std::string s = "open [main]\n";
    for (int i = 0; i < variables; ++i)
        s += "  var v" + std::to_string(i) + " " + std::to_string(i) + " .\n";
    s += "  infinite open\n";
    // Every fourth variable takes part: with 100 variables, v0 adds v99, v4 adds v95, and so on
    // for 25 assignments.
    for (int i = 0; i < variables; i += 4) {
        s += "    v" + std::to_string(i) + " = v" + std::to_string(i) + " + v" + std::to_string(variables - 1 - i) + " .\n";
        // The reset keeps the sums bounded. v0 grows by 99 a pass, reaches 99990 after 1010
        // passes, and goes back to 0 on the next, at 100089.
        s += "    if v" + std::to_string(i) + " > 100000 then open v" + std::to_string(i) + " = 0 . close\n";
    }
    s += "    call \"work\" .\n  close\nclose\n";
    // The work block declares only w; v0 and v1 are the variables of main, which calls it.
    s += "open [work] var w v0 * 3 . v1 = w % \"\" . close\n";
    return s;
}

void BM_QuillFilmSteps(benchmark::State& state) {
    g_Assert.ac_SetEnabled(false);
    g_StatementPrototypeTable.spt_Build();
    std::string text = QuillBenchBusyFilm(int(state.range(0)));
    QuillEventScriptNode::Script script;
    int line = 1;
    if (!script.s_LoadText(text.data(), text.size(), &line)) {
        state.SkipWithError("the film did not load");
        return;
    }
    auto stack = std::make_unique<QuillScriptStack::FrameStack>();
    stack->fs_Reset(&script);
    for (auto _ : state) {
        // One iteration is one step, not one pass of the film, so the item rate is steps per
        // second. A step that returns 0 starts the script again, and the loop goes on.
        if (stack->fs_Step(0) == 0)
            stack->fs_Reset(&script);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    g_Assert.ac_SetEnabled(true);
}
BENCHMARK(BM_QuillFilmSteps)->Arg(100);

} // namespace
