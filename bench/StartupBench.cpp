// Start-up with an empty history and with a shop's (1,000 and 10,000 lenses, three 4 KiB
// pictures each): the programs a user starts, timed from process start to the window's first
// paint or to the command's end, with the child's peak memory; and in process, from the start
// of monitoring (the program-update check against a loopback server, both histories loaded)
// to the first device event with a virtual dock present.
//
// CALIBRIX_BENCH_BIN_DIR names the folder the programs are started from (default: this
// program's own), so that an older build is timed the same way; CALIBRIX_BENCH_LARGE_ITERATIONS
// sets the iterations at 10,000 lenses (default 3).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "HistoryFixture.h"
#include "app/Configuration.h"
#include "app/ProgramVersion.h"
#include "dock/EventSink.h"
#include "session/SessionRun.h"
#include "sim/BackendFactory.h"
#include "support/LoopbackServer.h"
#include "support/SilentSessionUi.h"

namespace {

namespace fs = std::filesystem;
using namespace cbx;
using Clock = std::chrono::steady_clock;
using bench::Seconds;

constexpr int kDockRecords = 20;
constexpr int kShopRecords = 1000;
constexpr int kLargeShopRecords = 10000;
constexpr const char* kDevice = "sim:zoom-lens-dock";
constexpr int kIterations = 5;
constexpr std::uint64_t kLargeIterations = 3;
// One lens record as stored, without its pictures: what a history may add to the peak memory
// of a run per lens.
constexpr double kRecordBytes = 30724;
constexpr double kBytesPerKiB = 1024;
// A run that takes longer has hung (an older build needs minutes at 10,000 lenses, most of
// them at its end); it is killed and the row fails.
constexpr auto kChildLimit = std::chrono::minutes(15);
constexpr auto kFirstEventLimit = std::chrono::seconds(30);
constexpr const char* kHistoryFiles[] = {records::kLensHistoryFileName, records::kDockHistoryFileName};

// The loopback update server of every row. It announces this very version, so no question
// about a newer program stops a start.
struct UpdateServer {
  test::LoopbackServer http{CALIBRIX_SOURCE_DIR "/demo/server"};
  UpdateServer() { http.Replace("/Win/updateInfo.ini", "[CBX Config]\nFwversion=" + GetProgramVersion(true) + "\n"); }
};

UpdateServer& Server() {
  static UpdateServer server;
  return server;
}

// A data folder per history size, made once for all rows: its history files are kept aside
// and put back before each start, so every start finds the files the fixture wrote, whatever
// the run before it saved (a met device added, or the same records saved again).
class ShopFolder {
 public:
  // The folder of this size, with this process and the programs it starts pointed at it.
  static ShopFolder& Enter(int lensRecords) {
    static std::map<int, std::unique_ptr<ShopFolder>> folders;
    std::unique_ptr<ShopFolder>& folder = folders[lensRecords];
    if (!folder) folder = std::make_unique<ShopFolder>(lensRecords);
    setenv("XDG_DATA_HOME", (folder->data_.root / "share").c_str(), 1);
    return *folder;
  }

  explicit ShopFolder(int lensRecords) : data_("start-" + std::to_string(lensRecords)) {
    data_.WriteHistories(lensRecords, kDockRecords);
    fs::create_directories(Kept(""));
    for (const char* name : kHistoryFiles) {
      if (!fs::exists(Live(name))) continue;
      fs::copy_file(Live(name), Kept(name));
      restored_[name] = Stamp(name);
    }
    historyKiB_ = static_cast<double>(data_.FileBytes(records::kLensHistoryFileName) +
                                      data_.FileBytes(records::kDockHistoryFileName)) / kBytesPerKiB;
    std::ofstream(fs::path(data_.where.dataFolder) / kConfigFileName) << "[CBX Config]\nURL=" << Server().http.BaseUrl() << "\n";
  }

  // Puts back a history file that a run replaced and removes what a killed run left.
  void Restore() {
    for (const char* name : kHistoryFiles) {
      std::error_code ec;
      if (!fs::exists(Kept(name))) {
        fs::remove(Live(name), ec);
      } else if (!Unchanged(name)) {
        fs::copy_file(Kept(name), Live(name), fs::copy_options::overwrite_existing);
        restored_[name] = Stamp(name);
      }
    }
    data_.RemovePictures();
  }

  double HistoryKiB() const { return historyKiB_; }

 private:
  struct FileStamp {
    fs::file_time_type written;
    std::uintmax_t bytes = 0;
    bool operator==(const FileStamp&) const = default;
  };

  fs::path Live(const char* name) const { return fs::path(data_.where.dataFolder) / name; }
  fs::path Kept(const char* name) const { return data_.root / "kept" / name; }
  FileStamp Stamp(const char* name) const {
    std::error_code ec;
    return {fs::last_write_time(Live(name), ec), fs::file_size(Live(name), ec)};
  }
  // A run that skipped its save leaves the file as it was put back: no copy needed.
  bool Unchanged(const char* name) const {
    const auto it = restored_.find(name);
    return it != restored_.end() && fs::exists(Live(name)) && it->second == Stamp(name);
  }

  bench::DataFolder data_;
  double historyKiB_ = 0;
  std::map<std::string, FileStamp> restored_;
};

// What a row measured: mean seconds and the child's peak memory (0 in process).
struct RowFigures {
  double seconds = 0;
  long peakRssKiB = 0;
};

// Each row family's figures with the empty history in this run.
std::map<std::string, RowFigures>& Empty() {
  static std::map<std::string, RowFigures> figures;
  return figures;
}

// The history sizes, the time against the same row's empty history and, for a child
// process, its peak memory against the budget "empty + the history's records".
void ReportRow(benchmark::State& state, const std::string& family, int lensRecords, const ShopFolder& folder,
               const RowFigures& measured) {
  state.counters["lens_records"] = lensRecords;
  state.counters["dock_records"] = kDockRecords;
  state.counters["history_KiB"] = folder.HistoryKiB();
  if (lensRecords == 0) Empty()[family] = measured;
  const auto empty = Empty().find(family);
  if (empty != Empty().end() && empty->second.seconds > 0) {
    state.counters["ratio_vs_empty"] = measured.seconds / empty->second.seconds;
  }
  if (measured.peakRssKiB == 0) return;
  state.counters["peak_RSS_KiB"] = static_cast<double>(measured.peakRssKiB);
  if (empty != Empty().end() && empty->second.peakRssKiB > 0) {
    state.counters["rss_limit_KiB"] =
        static_cast<double>(empty->second.peakRssKiB) + lensRecords * kRecordBytes / kBytesPerKiB;
  }
}

// A program the rows start: its arguments, and the output line that ends the figure
// (nullptr: the process's end does).
struct Program {
  const char* family;
  const char* binary;
  std::vector<std::string> args;
  const char* endLine = nullptr;
};

std::string ProgramPath(const char* name) {
  const char* folder = std::getenv("CALIBRIX_BENCH_BIN_DIR");
  if (folder != nullptr && *folder != '\0') return (fs::path(folder) / name).string();
  std::error_code ec;
  return (fs::read_symlink("/proc/self/exe", ec).parent_path() / name).string();
}

// One start of the program: seconds to its end line or end, and its peak memory; nothing
// when it failed.
std::optional<RowFigures> StartOnce(const std::vector<std::string>& argv, const char* endLine) {
  const Clock::time_point begin = Clock::now();
  const Clock::time_point deadline = begin + kChildLimit;
  bench::ChildProcess child(argv);
  if (!child.Started()) return std::nullopt;
  std::optional<Clock::time_point> reached;
  if (endLine != nullptr && child.ReadLine(deadline) == endLine) reached = Clock::now();
  const bench::ChildEnd end = child.Wait(deadline);
  if (endLine == nullptr) reached = Clock::now();
  if (!reached || end.exitCode != 0) return std::nullopt;
  return RowFigures{Seconds(*reached - begin), end.peakRssKiB};
}

void TimeProgram(benchmark::State& state, const Program& program) {
  const std::string path = ProgramPath(program.binary);
  if (!fs::exists(path)) {
    state.SkipWithError((path + " was not built").c_str());
    return;
  }
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), program.args.begin(), program.args.end());
  setenv(sim::kDeviceVariable, kDevice, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);  // a display given by the caller is used as it is
  const int lensRecords = static_cast<int>(state.range(0));
  ShopFolder& folder = ShopFolder::Enter(lensRecords);

  RowFigures total;
  for (auto _ : state) {
    folder.Restore();
    const std::optional<RowFigures> run = StartOnce(argv, program.endLine);
    if (!run) {
      state.SkipWithError((std::string(program.family) + " failed, timed out or exited with an error").c_str());
      return;
    }
    state.SetIterationTime(run->seconds);
    total.seconds += run->seconds;
    total.peakRssKiB = std::max(total.peakRssKiB, run->peakRssKiB);
  }
  total.seconds /= static_cast<double>(state.iterations());
  ReportRow(state, program.family, lensRecords, folder, total);
}

// From starting `calibrix` (offscreen platform unless a display is given, a virtual lens
// dock) to the main window's first paint; the splash is up beside the window, so its two
// seconds are not in it.
void BM_WindowShown(benchmark::State& state) {
  TimeProgram(state, {"window", "calibrix", {"--quit-when-shown"}, "shown"});
}

void BM_HistoryList(benchmark::State& state) {
  TimeProgram(state, {"history-list", "calibrix-cli", {"history", "list", "--json"}});
}

// The whole check of a virtual lens dock with a lens against the loopback server.
void BM_Check(benchmark::State& state) {
  TimeProgram(state, {"check", "calibrix-cli", {"--device", kDevice, "check", "--json"}});
}

void BM_Identify(benchmark::State& state) {
  TimeProgram(state, {"identify", "calibrix-cli", {"--device", kDevice, "identify", "--json"}});
}

// Monitoring started in this process until the dock is reported open; nothing when no
// device event came in time.
std::optional<double> UntilFirstDeviceEvent(session::SessionRun& run, EventQueue& events) {
  const Clock::time_point begin = Clock::now();
  run.Controller().StartMonitoring();
  while (true) {
    const std::optional<Event> event = events.Next(kFirstEventLimit);
    if (!event) return std::nullopt;
    if (event->message == WM_DOCK_OPENED && event->wParam != 0) return Seconds(Clock::now() - begin);
  }
}

void BM_FirstDeviceEvent(benchmark::State& state) {
  const int lensRecords = static_cast<int>(state.range(0));
  ShopFolder& folder = ShopFolder::Enter(lensRecords);
  double startSeconds = 0;
  double total = 0;
  for (auto _ : state) {
    folder.Restore();
    test::SilentSessionUi ui;
    EventQueue events;
    session::SessionRun run(sim::MakeBackend(kDevice), ui, events);
    run.SetServerOverride(Server().http.BaseUrl());
    const Clock::time_point begin = Clock::now();
    const bool started = run.Start() == session::SessionRun::StartResult::kStarted;
    startSeconds += Seconds(Clock::now() - begin);
    if (!started) {
      state.SkipWithError("the run did not start");
      break;
    }
    if (run.State().lensHistory.Size() != lensRecords) {
      state.SkipWithError("the lens history was not loaded whole");
      break;
    }
    const std::optional<double> seconds = UntilFirstDeviceEvent(run, events);
    if (!seconds) {
      state.SkipWithError("no device event in time");
      break;
    }
    state.SetIterationTime(*seconds);
    total += *seconds;
    run.Finish();  // stops the device threads and saves the histories: not part of the figure
  }
  if (state.error_occurred()) return;
  const auto n = static_cast<double>(state.iterations());
  state.counters["run_start_ms"] = startSeconds * 1e3 / n;
  ReportRow(state, "first-device-event", lensRecords, folder, {total / n, 0});
}

// The empty history first in every family: the larger rows are set against it.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(kShopRecords)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kIterations);
}

// The current start needs seconds at this size: few iterations.
void LargeSize(benchmark::internal::Benchmark* b) {
  const auto iterations = bench::EnvNumber("CALIBRIX_BENCH_LARGE_ITERATIONS", kLargeIterations);
  b->Arg(kLargeShopRecords)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(
      static_cast<benchmark::IterationCount>(iterations));
}

BENCHMARK(BM_WindowShown)->Apply(Sizes);
BENCHMARK(BM_WindowShown)->Apply(LargeSize);
BENCHMARK(BM_HistoryList)->Apply(Sizes);
BENCHMARK(BM_HistoryList)->Apply(LargeSize);
BENCHMARK(BM_Check)->Apply(Sizes);
BENCHMARK(BM_Check)->Apply(LargeSize);
BENCHMARK(BM_Identify)->Apply(Sizes);
BENCHMARK(BM_Identify)->Apply(LargeSize);
BENCHMARK(BM_FirstDeviceEvent)->Apply(Sizes);
BENCHMARK(BM_FirstDeviceEvent)->Apply(LargeSize);

}  // namespace

BENCHMARK_MAIN();
