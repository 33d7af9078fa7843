// zone_worldgen --out DIR [--port-base N] [--seed N] [--characters-only] [--player-texts-only]
//               [--wide-field-at-once]
// --characters-only writes only the local world's character store;
// --player-texts-only only the class files and the common parameters.
// --wide-field-at-once places the large field's monsters at the start.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/worldgen/PlayerTexts.h"
#include "tools/worldgen/WideField.h"
#include "tools/worldgen/WorldGen.h"

int main(int argc, char** argv) {
    worldgen::GenOptions o;
    bool charactersOnly = false;
    bool playerTextsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(a, "--out") && v) { o.out = v; ++i; }
        else if (!strcmp(a, "--port-base") && v) { o.portBase = atoi(v); ++i; }
        else if (!strcmp(a, "--seed") && v) { o.seed = uint32_t(strtoul(v, nullptr, 10)); ++i; }
        else if (!strcmp(a, "--characters-only")) charactersOnly = true;
        else if (!strcmp(a, "--player-texts-only")) playerTextsOnly = true;
        else if (!strcmp(a, "--wide-field-at-once")) worldgen::SetWideFieldAtOnce(true);
        else {
            fprintf(stderr, "usage: %s --out DIR [--port-base N] [--seed N] [--characters-only] [--player-texts-only] [--wide-field-at-once]\n",
                    argv[0]);
            return 2;
        }
    }
    if (o.out.empty()) { fprintf(stderr, "--out is required\n"); return 2; }
    if (charactersOnly) return worldgen::WriteCharacterStore(o) && worldgen::WriteCharacterItems(o) ? 0 : 1;
    if (playerTextsOnly) return worldgen::WritePlayerTexts(worldgen::DataFolder(o) / "World") ? 0 : 1;
    if (!worldgen::GenerateWorld(o)) return 1;
    printf("world written to %s\n", o.out.c_str());
    return 0;
}
