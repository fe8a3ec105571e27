// Load and save of the lens history with its pictures at 10, 1,000 and 10,000 records. The
// time per record must stay flat (at most a logarithmic rise): the order-keeping insert must
// not make a load quadratic. A load starts as a run does, with the pictures gone, and is set
// beside the time the file system needs to write the same pictures directly. A save is set
// beside `cp` of the file it wrote (CALIBRIX_BENCH_CP names another cp), and the end of a run
// that changed nothing is timed too.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "HistoryFixture.h"
#include "records/RunLifecycle.h"

namespace {

namespace fs = std::filesystem;
using namespace cbx;
using bench::DataFolder;
using bench::PeerProgram;
using bench::Seconds;

constexpr auto kCopyLimit = std::chrono::minutes(5);
// A run start at 10,000 records takes seconds: a fixed, small number of them.
constexpr int kRunEndIterations = 3;

void PerRecord(benchmark::State& state, int records, const fs::path& file) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * records);
  state.counters["records"] = records;
  // Seconds per record, inverted rate of processed records: shows the curve directly.
  state.counters["us_per_record"] =
      benchmark::Counter(static_cast<double>(records) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
  if (file.empty()) return;
  std::error_code ec;
  state.counters["file_KiB"] = static_cast<double>(fs::file_size(file, ec)) / 1024.0;
}

// Mean seconds of `cp` of each size's saved history file in this run, for ratio_vs_cp, and
// of `cp` followed by `sync` of the copy (a save puts its file on the disk), for
// ratio_vs_cp_sync.
struct CopyTimes {
  double plain = -1;
  double synced = -1;
};

std::map<int, CopyTimes>& CopySeconds() {
  static std::map<int, CopyTimes> seconds;
  return seconds;
}

// `cp` of the file to a new file beside it, then with `synced` `sync` of the copy: the floor a
// save that must write the whole file is set against. Negative when either failed.
double TimeCopy(const fs::path& file, bool synced = false) {
  const fs::path copy = file.string() + ".cp";
  std::error_code ec;
  fs::remove(copy, ec);
  const auto begin = std::chrono::steady_clock::now();
  bench::ChildProcess cp({PeerProgram("CALIBRIX_BENCH_CP", "/bin/cp"), file.string(), copy.string()});
  bench::ChildEnd end = cp.Wait(begin + kCopyLimit);
  if (synced && end.exitCode == 0) {
    bench::ChildProcess sync({PeerProgram("CALIBRIX_BENCH_SYNC", "/bin/sync"), copy.string()});
    end = sync.Wait(begin + kCopyLimit);
  }
  const double seconds = Seconds(std::chrono::steady_clock::now() - begin);
  fs::remove(copy, ec);
  return end.exitCode == 0 ? seconds : -1;
}

void BM_Cp(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  DataFolder folders("history-cp-" + std::to_string(records));
  update::LensHistory history;
  folders.AddLenses(history, records);
  records::SaveLensUpdateInfoData(history, folders.where);
  const fs::path file = fs::path(folders.where.dataFolder) / records::kLensHistoryFileName;
  double total = 0;
  double totalSynced = 0;
  for (auto _ : state) {
    const double seconds = TimeCopy(file);
    const double synced = TimeCopy(file, true);
    if (seconds < 0 || synced < 0) {
      state.SkipWithError("cp failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
    totalSynced += synced;
  }
  const double runs = static_cast<double>(state.iterations());
  CopySeconds()[records] = {total / runs, totalSynced / runs};
  state.counters["cp_sync_ms"] = totalSynced / runs * 1000.0;
  PerRecord(state, records, file);
}

// The save at the end of a run that changed the history: loaded as a run loads it (the
// pictures still in the loaded file), written whole.
void BM_Save(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  DataFolder folders("history-save-" + std::to_string(records));
  folders.WriteHistories(records, 0);
  update::LensHistory history;
  records::LoadLensUpdateInfoData(history, folders.where);
  double total = 0;
  for (auto _ : state) {
    bool saved = false;
    const double seconds = Seconds([&] { saved = records::SaveLensUpdateInfoData(history, folders.where); });
    if (!saved) {
      state.SkipWithError("the save failed");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const fs::path file = fs::path(folders.where.dataFolder) / records::kLensHistoryFileName;
  PerRecord(state, records, file);
  // Without the cp row (a filter left it out) the copies are timed here, once.
  if (CopySeconds().count(records) == 0) CopySeconds()[records] = {TimeCopy(file), TimeCopy(file, true)};
  const double mean = total / static_cast<double>(state.iterations());
  const CopyTimes copy = CopySeconds()[records];
  if (copy.plain > 0) state.counters["ratio_vs_cp"] = mean / copy.plain;
  if (copy.synced > 0) state.counters["ratio_vs_cp_sync"] = mean / copy.synced;
}

// The end of a run that loaded the history and changed nothing: its save (needed or not) and
// the removal of the run's folders.
void BM_SaveUnchanged(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  DataFolder folders("history-unchanged-" + std::to_string(records));
  folders.WriteHistories(records, 0);
  for (auto _ : state) {
    AppState appState;
    records::RunLifecycle run(folders.where);
    if (run.Start(appState) != records::RunLifecycle::StartResult::kStarted ||
        appState.lensHistory.Size() != records) {
      state.SkipWithError("the run did not start with the whole history");
      return;
    }
    state.SetIterationTime(Seconds([&] { run.Finish(); }));
  }
  PerRecord(state, records, fs::path(folders.where.dataFolder) / records::kLensHistoryFileName);
}

void BM_Load(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  DataFolder folders("history-load-" + std::to_string(records));
  folders.WriteHistories(records, 0);
  for (auto _ : state) {
    state.PauseTiming();
    folders.RemovePictures();
    state.ResumeTiming();
    update::LensHistory history;
    records::LoadLensUpdateInfoData(history, folders.where);
    if (history.Size() != records) {
      state.SkipWithError("history lost records");
      break;
    }
  }
  PerRecord(state, records, fs::path(folders.where.dataFolder) / records::kLensHistoryFileName);
}

// The file system's own cost of what a load leaves on disk: the same folders and picture
// files written directly, the floor a load cannot go below.
void BM_PictureFilesOnly(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  DataFolder folders("history-files-" + std::to_string(records));
  std::vector<update::CLensUpdateInfoData> lenses;
  for (int i = 0; i < records; ++i) lenses.push_back(bench::Device(folders.where, i));
  const std::string picture(bench::kPictureBytes, 'P');
  for (auto _ : state) {
    state.PauseTiming();
    folders.RemovePictures();
    state.ResumeTiming();
    for (const update::CLensUpdateInfoData& lens : lenses) {
      for (const std::string* p : {&lens.lensImagePath, &lens.focusFcImagePath, &lens.focusFlImagePath}) {
        bench::WritePicture(*p, picture);
      }
    }
  }
  PerRecord(state, records, {});
}

void Counts(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

// The cp row first: the save rows are set against it.
BENCHMARK(BM_Cp)->Apply(Counts)->UseManualTime();
BENCHMARK(BM_Save)->Apply(Counts)->UseManualTime();
BENCHMARK(BM_SaveUnchanged)->Apply(Counts)->UseManualTime()->Iterations(kRunEndIterations);
BENCHMARK(BM_Load)->Apply(Counts)->UseRealTime();
BENCHMARK(BM_PictureFilesOnly)->Apply(Counts)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
