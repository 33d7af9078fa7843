/*
 * Times the loading of a binary item table and of a text table, 20,000 rows each, from files on
 * disk. The first call to Files() writes the files, and the benchmarks then read them through
 * BinaryDataBox or OrvelScript. Each round ends by fetching the last row, so the load has a result
 * that is used.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxRows.h"
#include "foundation/DataReader.h"
#include "foundation/OrvelScript.h"

namespace {

// Generated files in a folder of their own, removed at exit.
struct BenchFiles {
    std::filesystem::path dir;
    std::string items;
    std::string itemsScrambled;
    std::string text;

    BenchFiles() {
        // The process id in the folder name keeps two runs at the same time from writing over or
        // removing each other's files.
        dir = std::filesystem::temp_directory_path() / ("zone_table_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        for (bool scrambled : {false, true}) {
            BinaryTableWriter w = BinaryTableWriter::For<ItemInfo>();
            w.btw_SetScrambled(scrambled);
            ItemInfo row{};
            for (uint32_t i = 0; i < 20000; ++i) {
                // The name written at offset 2 covers the upper two bytes of this number. Nothing
                // is lost on a little-endian host, because the largest value, 19999, fits in the
                // lower two bytes.
                memcpy(row.raw, &i, sizeof i);
                snprintf(reinterpret_cast<char*>(row.raw + 2), 32, "Item_%05u", i);
                w.btw_AddRow(row);
            }
            // Both files are called ItemInfo.orv, so the plain and the scrambled one need a
            // subfolder each.
            std::string path = (dir / (scrambled ? "scrambled" : "plain") / "ItemInfo.orv").string();
            w.btw_Write(path);
            (scrambled ? itemsScrambled : items) = path;
        }
        std::string doc = "#table\tItemDrop\n#columntype\tindex\tstring[32]\tword\tdwrd\tbyte\n"
                          "#columnname\tKey\tItem\tCount\tRate\tFlag\n";
        char line[160];
        for (int i = 0; i < 20000; ++i) {
            // The last record, i = 19999, reads Drop19999, Item_19999, 99, 0x222d9 (139993) and 1,
            // followed by a row comment.
            snprintf(line, sizeof line, "#record\tDrop%05d\tItem_%05d\t%d\t0x%x\t%d\t; row %d\n", i, i, i % 100,
                     i * 7, i % 2, i);
            doc += line;
        }
        doc += "#end\n";
        text = (dir / "ItemDrop.txt").string();
        if (FILE* f = fopen(text.c_str(), "wb")) {
            fwrite(doc.data(), 1, doc.size(), f);
            fclose(f);
        }
    }
    // The overload with an error code reports a failed removal through ec instead of throwing,
    // which would end the program when it happened in a destructor.
    ~BenchFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The files are written on first use rather than at program start, and later calls share the same
// object until normal process exit.
BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

// 20,000 item rows of 378 bytes (about 7.6 MB) through the checked box, as the
// item data box reads them at start.
void BM_LoadItemTable(benchmark::State& state) {
    // The path is taken before the loop, so writing the files on first use is not part of the
    // measured time.
    const std::string& path = state.range(0) ? Files().itemsScrambled : Files().items;
    for (auto _ : state) {
        // A new box for each round makes every load start without a buffer or index left by the
        // round before.
        BinaryDataBox<ItemInfo> box;
        if (!box.bdb_TryReadData(path.c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(box.dr_GetRecord(19999));
    }
    state.SetItemsProcessed(state.iterations() * 20000);
    state.SetLabel(state.range(0) ? "scrambled" : "plain");
}
BENCHMARK(BM_LoadItemTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reloading into the same reader reuses its buffer and index.
void BM_ReloadItemTable(benchmark::State& state) {
    BinaryDataBox<ItemInfo> box;
    for (auto _ : state) {
        if (!box.bdb_TryReadData(Files().items.c_str())) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(box.dr_GetRecord(19999));
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ReloadItemTable)->Unit(benchmark::kMillisecond);

// A text table of 20,000 records of five columns, then a keyed look-up.
void BM_ReadTextTable(benchmark::State& state) {
    for (auto _ : state) {
        OrvelScript doc;
        if (!doc.ss_ReadFile(Files().text.c_str())) state.SkipWithError(doc.ss_ErrorMessage());
        // The key belongs to the last record written, and the look-up is timed together with the
        // parse.
        benchmark::DoNotOptimize(doc.ss_FindRecord("ItemDrop", "Key", "Drop19999", 0));
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_ReadTextTable)->Unit(benchmark::kMillisecond);

} // namespace
