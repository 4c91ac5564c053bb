// Loading large manifests in both formats. Reports entries per second and the peak resident
// memory of the process; run one format per process (scripts/run-bench does) so each peak is
// its own.
//
//   manifest_bench DATABASE_BACKUP MBDB_BACKUP [benchmark options]
#include "bench/BenchSupport.h"
#include "store/Manifest.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using lumidex::bench::peakResidentMiB;

// Peak resident memory before any manifest was loaded.
double baselineMiB = 0;

void loadManifest(benchmark::State& state, const std::string& folder)
{
    std::size_t entries = 0;
    for (auto _ : state) {
        lumidex::LoadedManifest manifest;
        if (lumidex::loadManifestFromFolder(folder, manifest) != 0) {
            state.SkipWithError("the manifest could not be loaded");
            return;
        }
        entries = manifest.entries.size();
        benchmark::DoNotOptimize(manifest.entries.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["entries_per_second"] =
        benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    state.counters["rss_before_MiB"] = baselineMiB;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: manifest_bench DATABASE_BACKUP MBDB_BACKUP [benchmark options]\n", stderr);
        return 2;
    }
    baselineMiB = peakResidentMiB();
    const std::string databaseBackup = argv[1];
    const std::string mbdbBackup = argv[2];
    benchmark::RegisterBenchmark("LoadManifest/Manifest.db", [databaseBackup](benchmark::State& state) {
        loadManifest(state, databaseBackup);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadManifest/Manifest.mbdb", [mbdbBackup](benchmark::State& state) {
        loadManifest(state, mbdbBackup);
    })->Unit(benchmark::kMillisecond);
    argv[2] = argv[0];
    int remaining = argc - 2;
    benchmark::Initialize(&remaining, argv + 2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
