// Loading large manifests in both formats. Reports entries per second and the peak resident
// memory of the process; run one format per process (scripts/run-bench does) so each peak is
// its own. Manifest.db's load is also set against the sqlite3 shell running the reader's
// statement (vs_shell: CPU time; target at most 1.5).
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

// The statement that readManifestDatabase runs.
constexpr const char* manifestStatement = "select fileID,domain, relativePath from Files;";

void loadManifest(benchmark::State& state, const std::string& folder, bool database)
{
    std::size_t entries = 0;
    const double started = lumidex::bench::processCpuSeconds();
    for (auto _ : state) {
        lumidex::LoadedManifest manifest;
        if (lumidex::loadManifestFromFolder(folder, manifest) != 0) {
            state.SkipWithError("the manifest could not be loaded");
            return;
        }
        entries = manifest.entries.size();
        benchmark::DoNotOptimize(manifest.entries.data());
    }
    const double perLoad =
        (lumidex::bench::processCpuSeconds() - started) / static_cast<double>(state.iterations());
    if (database) {
        const double shell = lumidex::bench::shellSecondsFor({{folder + "/Manifest.db", manifestStatement}});
        state.counters["shell_cpu_ms"] = shell * 1000.0;
        state.counters["vs_shell"] = shell > 0 ? perLoad / shell : 0;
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
        loadManifest(state, databaseBackup, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("LoadManifest/Manifest.mbdb", [mbdbBackup](benchmark::State& state) {
        loadManifest(state, mbdbBackup, false);
    })->Unit(benchmark::kMillisecond);
    argv[2] = argv[0];
    int remaining = argc - 2;
    benchmark::Initialize(&remaining, argv + 2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
