// The main of the benchmarks written with Google Benchmark and no main of
// their own: a benchmark that skips with an error fails the run with a
// non-zero exit, so a side that failed its work never passes for a figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

class FailureWatch final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) failed = true;
    ConsoleReporter::ReportRuns(runs);
  }
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  FailureWatch reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failed) {
    std::fprintf(stderr, "BENCHMARK FAILED: a benchmark skipped with an error\n");
    return 1;
  }
  return 0;
}
