/*
 * Times lookups that hit, lookups that miss and small builds of the name tree. The two lookups
 * read one shared table of 4,000 names, while the insert benchmark borrows its first 100 names for
 * trees of its own.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/BTree.h"

namespace {

// A table of a few thousand names of about a dozen characters, like the
// monster or item tables.
struct NameTable {
    BTree tree;
    std::vector<std::string> names;
    NameTable() {
        char buf[32];
        for (int i = 0; i < 4000; ++i) {
            // For i = 27 this gives Mob_Bb_00027: 27 % 26 picks B and 27 / 26 picks b.
            std::snprintf(buf, sizeof buf, "Mob_%c%c_%05d", 'A' + i % 26, 'a' + i / 26 % 26, i);
            names.emplace_back(buf);
            tree.bt_Insert(buf, i);
        }
    }
};

NameTable& Table() {
    // Built on the first call, which each benchmark makes before its timed loop.
    static auto table = std::make_unique<NameTable>();
    return *table;
}

void BM_TrieFindHit(benchmark::State& state) {
    NameTable& t = Table();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.tree.bt_Find(t.names[i].c_str()));
        i = (i + 1) % t.names.size();
    }
}
BENCHMARK(BM_TrieFindHit);

// The missing name shares its first seven characters with Mob_Zz_00675, so it differs only in the
// digits.
void BM_TrieFindMiss(benchmark::State& state) {
    NameTable& t = Table();
    for (auto _ : state)
        benchmark::DoNotOptimize(t.tree.bt_Find("Mob_Zz_99999"));
}
BENCHMARK(BM_TrieFindMiss);

void BM_TrieInsert(benchmark::State& state) {
    NameTable& t = Table();
    for (auto _ : state) {
        // A new tree each time, so its construction and destruction are timed along with the 100
        // inserts.
        BTree tree;
        for (size_t i = 0; i < 100; ++i)
            tree.bt_Insert(t.names[i].c_str(), int32_t(i));
        benchmark::DoNotOptimize(tree.bt_Value());
    }
}
BENCHMARK(BM_TrieInsert);

} // namespace
