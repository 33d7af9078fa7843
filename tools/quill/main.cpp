// zone_quill FILE [--steps N] [--trace] [ARGUMENT]
//
// Loads an event script as the scenario host would, declares "InitFlag" with
// the argument, and steps the film until it ends or N steps ran (100000 by
// default). --trace prints every step's node and the variables. At the end it
// prints main's variables as they stood before main ended, the steps, why the
// film ended and the failure-log lines the run wrote.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "script/QuillKeywordStatements.h"
#include "script/quill/StatementPrototypeTable.h"

namespace {

namespace fs = std::filesystem;
using Variables = std::vector<std::pair<std::string, std::string>>;

Variables QuillRunnerVariables(QuillScriptStack::FrameStack& stack) {
    Variables v;
    QuillScriptStack::VariableStack& vars = stack.fs_Variables();
    for (int i = 0; i < vars.vs_Count(); ++i)
        v.emplace_back(vars.vs_At(i).name, vars.vs_At(i).value.text);
    return v;
}

// The failure logs of the current folder and their sizes.
std::map<std::string, uintmax_t> QuillRunnerAssertFiles() {
    std::map<std::string, uintmax_t> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::current_path(), ec)) {
        std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.rfind("Assert", 0) == 0)
            files[name] = e.file_size();
    }
    return files;
}

int QuillRunnerUsage() {
    fprintf(stderr, "usage: zone_quill FILE [--steps N] [--trace] [ARGUMENT]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    const char* argument = "";
    long limit = 100000;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
            char* end = nullptr;
            limit = strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != 0 || limit < 0)
                return QuillRunnerUsage();
        } else if (strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (path == nullptr) {
            path = argv[i];
        } else {
            argument = argv[i];
        }
    }
    if (path == nullptr)
        return QuillRunnerUsage();

    std::map<std::string, uintmax_t> before = QuillRunnerAssertFiles();
    // The game's keyword statements load too; without a map they act on nothing.
    QuillKeywordStatements::qks_Build();
    QuillEventScriptNode::Script script;
    int line = 1;
    if (!script.s_LoadFile(path, &line)) {
        const char* error = script.s_ErrorText();
        printf("load failed: %s line %d%s%s\n", path, line, *error ? ": " : "", error);
        return 1;
    }
    printf("loaded: %s (%zu blocks, %d lines)\n", path, script.blocks.size(), line);

    auto stack = std::make_unique<QuillScriptStack::FrameStack>();
    stack->fs_Reset(&script);
    if (ScriptValue* flag = stack->fs_Variables().vs_PushVariable("InitFlag"))
        ScriptValueCopy(flag, argument);

    Variables mainVariables = QuillRunnerVariables(*stack);
    long steps = 0;
    std::string why = "the step limit was reached";
    while (steps < limit) {
        const QuillScriptStack::FrameStack::Frame& top = stack->fs_Frame(stack->fs_Top());
        const char* kind = top.node ? top.node->sa_KindName() : "nothing";
        int depth = stack->fs_Top();
        int32_t state = top.state;
        // Main's frame is stepped last before it ends: keep what it sees.
        if (depth == 1)
            mainVariables = QuillRunnerVariables(*stack);
        int answer = stack->fs_Step(0);
        ++steps;
        if (trace) {
            printf("step %ld: frame %d %s state %d ->", steps, depth, kind, state);
            for (const auto& [name, value] : QuillRunnerVariables(*stack))
                printf(" %s=\"%s\"", name.c_str(), value.c_str());
            printf("\n");
        }
        if (answer == 0) {
            if (depth == 0 && state != 0)
                why = "main finished";
            else if (depth == 0)
                why = "no block named main";
            else
                why = std::string("a step of ") + kind + " ended the film";
            break;
        }
    }

    printf("variables:\n");
    for (const auto& [name, value] : mainVariables)
        printf("  %s = \"%s\"\n", name.c_str(), value.c_str());
    printf("steps: %ld\n", steps);
    printf("ended: %s\n", why.c_str());
    printf("failure log:\n");
    for (const auto& [name, size] : QuillRunnerAssertFiles()) {
        auto it = before.find(name);
        uintmax_t from = it == before.end() ? 0 : it->second;
        if (size <= from)
            continue;
        std::ifstream in(name, std::ios::binary);
        in.seekg(std::streamoff(from));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fputs(text.c_str(), stdout);
    }
    return 0;
}
