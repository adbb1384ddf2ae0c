// SPDX-License-Identifier: LGPL-2.1-or-later
// Cost of running a short program through the platform from a large caller, against the
// same from a small one measured in step with it. Children are started with posix_spawn,
// whose cost should not grow with the caller's memory; the bare posix_spawn baseline shows
// what the kernel and libc charge for a large caller, and the fork+execve baseline what it
// would cost otherwise (fork copies the caller's page tables).
//
// The small caller (20 MiB) is a process of its own, started before the large one maps its
// ballast; each iteration it runs the program once, then the large caller does: the two
// see the same moment of a shared, noisy machine. ref_us is the small caller's mean and
// ratio large / small.
//
//   platform_exec_bench                      # from a caller of 4096 MiB
//   platform_exec_bench --benchmark_filter=KVLIBExec
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "ballast.h"
#include "kovacore.h"

extern char **environ;

namespace {

using kovaha::bench::Ballast;

constexpr size_t kSmallCallerMib = 20;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A child process of kSmallCallerMib MiB that runs `once` each time it is asked and
// answers the seconds it took (negative when `once` failed).
class SmallCaller {
 public:
  template <typename Once>
  explicit SmallCaller(Once once) {
    int ask[2], answer[2];
    if (pipe2(ask, O_CLOEXEC) != 0) return;
    if (pipe2(answer, O_CLOEXEC) != 0) {
      close(ask[0]);
      close(ask[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(ask[1]);
      close(answer[0]);
      Ballast ballast(kSmallCallerMib);
      char go;
      while (read(ask[0], &go, 1) == 1) {
        const double start = Now();
        const bool ok = once();
        const double took = ok ? Now() - start : -1;
        if (write(answer[1], &took, sizeof took) != sizeof took) break;
      }
      _exit(0);
    }
    close(ask[0]);
    close(answer[1]);
    ask_ = ask[1];
    answer_ = answer[0];
  }
  ~SmallCaller() {
    if (ask_ >= 0) close(ask_);
    if (answer_ >= 0) close(answer_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  SmallCaller(const SmallCaller &) = delete;
  SmallCaller &operator=(const SmallCaller &) = delete;

  // Seconds of one run in the small caller; negative when it failed.
  double RunOnce() {
    double took = -1;
    return ask_ >= 0 && write(ask_, "r", 1) == 1 && read(answer_, &took, sizeof took) == sizeof took ? took : -1;
  }

 private:
  pid_t pid_ = -1;
  int ask_ = -1;
  int answer_ = -1;
};

// Runs `once` per iteration from the small caller, then from this process made
// state.range(0) MiB large; `once` returns false when the child did not run as it should,
// which ends the benchmark with `failure`. Register with UseManualTime().
template <typename Once>
void RunFromLargeCaller(benchmark::State &state, Once once, const char *failure) {
  SmallCaller small(once);
  const auto mib = static_cast<size_t>(state.range(0));
  Ballast ballast(mib);
  if (!ballast.ok(mib)) {
    state.SkipWithError("could not map the ballast");
    return;
  }
  double largeTotal = 0, smallTotal = 0;
  for (auto _ : state) {
    const double fromSmall = small.RunOnce();
    const double start = Now();
    const bool ok = once();
    const double took = Now() - start;
    state.SetIterationTime(took);
    if (!ok || fromSmall < 0) {
      state.SkipWithError(failure);
      break;
    }
    largeTotal += took;
    smallTotal += fromSmall;
  }
  state.counters["caller_MiB"] = static_cast<double>(mib);
  if (state.iterations() > 0 && smallTotal > 0) {
    state.counters["ref_us"] = smallTotal * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = largeTotal / smallTotal;
  }
}

void BM_KVLIBExec(benchmark::State &state) {
  RunFromLargeCaller(
      state, [] { return KVLIBExec("/bin/true", nullptr, nullptr, nullptr, nullptr) == 0; }, "/bin/true did not run");
}

void BM_PosixSpawnBaseline(benchmark::State &state) {
  RunFromLargeCaller(
      state,
      [] {
        char *const argv[] = {const_cast<char *>("true"), nullptr};
        pid_t pid = -1;
        int status = 0;
        return posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) == 0 &&
               waitpid(pid, &status, 0) == pid && status == 0;
      },
      "posix_spawn of /bin/true failed");
}

void BM_ForkExecveBaseline(benchmark::State &state) {
  RunFromLargeCaller(
      state,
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

BENCHMARK(BM_KVLIBExec)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PosixSpawnBaseline)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForkExecveBaseline)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
