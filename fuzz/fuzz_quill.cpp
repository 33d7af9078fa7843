// Event scripts are data files: any bytes must load or fail without reading
// out of bounds or exhausting the stack, and what loads must run a bounded
// number of steps safely: on a bare frame stack, and as a film on the fuzz
// world's map, where no object it takes may stay allocated off the map.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/FuzzWorld.h"
#include "script/QuillKeywordStatements.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "script/quill/StatementPrototypeTable.h"

namespace {
constexpr int kQuillFuzzSteps = 20000;
constexpr int kQuillFuzzRounds = 2000;
constexpr uint8_t kQuillFuzzKinds[] = {ObjectKind::NPC, ObjectKind::Mob, ObjectKind::Door, ObjectKind::Bandit,
                                       ObjectKind::Effect};

bool QuillFuzzSetUp() {
    fuzzworld::SetUpOnce();
    QuillKeywordStatements::qks_Build();
    // Keyword statements of no class: with and without a target, counted
    // and uncounted.
    g_StatementPrototypeTable.spt_Add(
        std::make_unique<QuillEventScriptNode::OtherStatement>("kw", false, 1, 3));
    g_StatementPrototypeTable.spt_Add(
        std::make_unique<QuillEventScriptNode::OtherStatement>("kwt", true, 0, 0));
    return true;
}

// The objects of the kinds a film makes, in use now.
std::vector<uint16_t> QuillFuzzObjects() {
    std::vector<uint16_t> out;
    for (uint8_t kind : kQuillFuzzKinds) {
        const ObjectKindRange r = kObjectKindRanges[kind];
        for (uint32_t h = r.first; h < uint32_t(r.first) + r.capacity; ++h)
            if (g_OrvelObjectManager.som_GetObject(uint16_t(h))) out.push_back(uint16_t(h));
    }
    return out;
}

void QuillFuzzPlayFilm(const uint8_t* data, size_t size) {
    fuzzworld::World& w = *fuzzworld::g_world;
    fuzzworld::RestoreAll(w);
    const std::vector<uint16_t> before = QuillFuzzObjects();
    g_ScenarioBookShelf.sbs_Clear();
    int line = 1;
    if (!g_ScenarioBookShelf.sbs_AddQuillText("Fuzz", reinterpret_cast<const char*>(data), size, &line)) return;
    Movie::CinemaComplex* cinema = w.map->fm_GetScenarioPlayer();
    if (cinema == nullptr || w.map->fm_PlayFilm("Fuzz", "3") < 0) return;
    for (int i = 0; i < kQuillFuzzRounds && cinema->cc_IsRunning(); ++i) cinema->cc_Routine();
    while (cinema->cc_IsRunning()) cinema->cc_StopFilm("Fuzz", w.map);
    // Everything the film made stands on the map; then it goes, so that
    // each input starts from the same scene.
    for (uint16_t h : QuillFuzzObjects()) {
        bool old = false;
        for (uint16_t b : before) old = old || b == h;
        if (old) continue;
        OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(h);
        if (!o->so_IsMarked()) {
            std::fprintf(stderr, "fuzz_quill: object %u of kind %u allocated off a map\n", unsigned(h),
                         unsigned(o->so_ObjectType()));
            std::abort();
        }
        o->so_Unmark(0, false, 0);
        g_OrvelObjectManager.som_FreeObject(h, 0, 0);
    }
    g_ScenarioBookShelf.sbs_Clear();
    // A film may have replaced the scene's monster or NPC by its handle.
    for (OrvelObjectClass::OrvelObject** o : {&w.mob, &w.npc}) {
        const uint8_t kind = o == &w.mob ? ObjectKind::Mob : ObjectKind::NPC;
        if (g_OrvelObjectManager.som_GetObject((*o)->so_OwnHandle()) == *o && (*o)->so_ObjectType() == kind) continue;
        *o = fuzzworld::Take(kind);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = QuillFuzzSetUp();
    (void)ready;
    {
        QuillEventScriptNode::Script script;
        int line = 1;
        if (!script.s_LoadText(reinterpret_cast<const char*>(data), size, &line))
            return 0;
        static auto* stack = new QuillScriptStack::FrameStack;
        stack->fs_Reset(&script);
        if (ScriptValue* flag = stack->fs_Variables().vs_PushVariable("InitFlag"))
            ScriptValueCopy(flag, "3");
        for (int i = 0; i < kQuillFuzzSteps && stack->fs_Step(0) != 0; ++i) {
        }
    }
    QuillFuzzPlayFilm(data, size);
    return 0;
}
