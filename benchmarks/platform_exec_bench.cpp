// Cost of running a short program through the platform, from a small and from a large
// caller. Children are started with posix_spawn, whose cost should not grow with the
// caller's memory; the fork+execve baseline shows what it would cost otherwise (fork
// copies the caller's page tables).
//
// Each large caller's figure comes with its ratio against the small caller (20 MiB) of the
// same benchmark in the same run, which runs first.
//
//   platform_exec_bench                      # both, from a caller of 20 and 4096 MiB
//   platform_exec_bench --benchmark_filter=KVLIBExec
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <map>
#include <string>

#include "kovacore.h"

namespace {

// Makes the calling process large: maps and touches `mib` MiB for the benchmark's life.
class Ballast {
 public:
  explicit Ballast(size_t mib) : size_(mib << 20) {
    if (size_ == 0) return;
    void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      size_ = 0;
      return;
    }
    base_ = static_cast<char *>(p);
    for (size_t off = 0; off < size_; off += 4096) base_[off] = 1;
  }
  ~Ballast() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  Ballast(const Ballast &) = delete;
  Ballast &operator=(const Ballast &) = delete;
  bool ok(size_t mib) const { return size_ == (mib << 20); }

 private:
  char *base_ = nullptr;
  size_t size_;
};

constexpr long kSmallCallerMib = 20;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `once` per iteration from a caller made state.range(0) MiB large; `once` returns
// false when the child did not run as it should, which ends the benchmark with `failure`.
// Register with UseManualTime(): the time is that of the runs alone.
template <typename Once>
void RunFromLargeCaller(benchmark::State &state, const char *what, Once once, const char *failure) {
  // Mean seconds per run from the small caller, by what was run.
  static std::map<std::string, double> smallCallerMeans;
  const auto mib = static_cast<size_t>(state.range(0));
  Ballast ballast(mib);
  if (!ballast.ok(mib)) {
    state.SkipWithError("could not map the ballast");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const double start = Now();
    const bool ok = once();
    const double took = Now() - start;
    total += took;
    state.SetIterationTime(took);
    if (!ok) {
      state.SkipWithError(failure);
      break;
    }
  }
  state.counters["caller_MiB"] = static_cast<double>(mib);
  if (state.iterations() == 0) return;
  const double mean = total / static_cast<double>(state.iterations());
  if (state.range(0) == kSmallCallerMib) {
    smallCallerMeans[what] = mean;
  } else if (smallCallerMeans.count(what) != 0) {
    state.counters["ref_us"] = smallCallerMeans[what] * 1e6;
    state.counters["ratio"] = mean / smallCallerMeans[what];
  }
}

void BM_KVLIBExec(benchmark::State &state) {
  RunFromLargeCaller(
      state, "KVLIBExec", [] { return KVLIBExec("/bin/true", nullptr, nullptr, nullptr, nullptr) == 0; }, "/bin/true did not run");
}

void BM_ForkExecveBaseline(benchmark::State &state) {
  RunFromLargeCaller(
      state, "fork+execve",
      [] {
        pid_t pid = fork();
        if (pid == 0) {
          char *const argv[] = {const_cast<char *>("true"), nullptr};
          execv("/bin/true", argv);
          _exit(127);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && status == 0;
      },
      "fork+execve of /bin/true failed");
}

BENCHMARK(BM_KVLIBExec)->Arg(kSmallCallerMib)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForkExecveBaseline)->Arg(kSmallCallerMib)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
