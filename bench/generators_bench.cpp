// The generators as the producers call them. Every code made is checked
// (28 symbols of the alphabet); a wrong one or a generator failure fails the
// run with a non-zero exit. Google Benchmark's options apply, e.g.
// --benchmark_min_time=0.01 for a short run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "production/cdk_generators.h"

namespace {

bool failed = false;
double codes_per_second = 0;

void fail(benchmark::State& state, const char* why) {
  failed = true;
  state.SkipWithError(why);
}

bool is_code(const std::string& code) {
  static const std::array<bool, 256> symbol = [] {
    std::array<bool, 256> t{};
    for (char c : cdk::CodeAlphabet) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  if (code.size() != cdk::kCdkCodeLength) return false;
  for (char c : code)
    if (!symbol[static_cast<unsigned char>(c)]) return false;
  return true;
}

// One core making random codes: the new-CDK and template productions make up
// to 7000 per pack, so this must stay far above a million a second.
void BM_RandomCdkCode(benchmark::State& state) {
  cdk::seed_thread_random();
  const auto start = std::chrono::steady_clock::now();
  try {
    for (auto _ : state) {
      std::string code = cdk::make_random_cdk_code();
      if (!is_code(code)) {
        fail(state, "a random code is not 28 symbols of the alphabet");
        break;
      }
      benchmark::DoNotOptimize(code);
    }
  } catch (const std::exception& e) {
    fail(state, e.what());
    return;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!failed && seconds > 0) codes_per_second = state.iterations() / seconds;  // the last run is the one reported
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomCdkCode);

void BM_HashCdkCode(benchmark::State& state) {
  int index = 0;
  try {
    for (auto _ : state) {
      std::string code = cdk::make_hash_cdk_code("12312359590", ++index);
      if (code.size() != cdk::kCdkCodeLength) {
        fail(state, "a hash code is not 28 digits");
        break;
      }
      benchmark::DoNotOptimize(code);
    }
  } catch (const std::exception& e) {
    fail(state, e.what());
    return;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashCdkCode);

void BM_DateBatchId(benchmark::State& state) {
  cdk::seed_thread_random_with(12345);
  const cdk::LocalDateTime date{2024, 12, 31, 23, 59, 59, 0};
  for (auto _ : state) {
    std::string id = cdk::make_date_batch_id(date);
    benchmark::DoNotOptimize(id);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateBatchId);

// With the clock read, as the producers call it.
void BM_DateBatchIdNow(benchmark::State& state) {
  cdk::seed_thread_random_with(12345);
  for (auto _ : state) {
    std::string id = cdk::make_date_batch_id();
    benchmark::DoNotOptimize(id);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateBatchIdNow);

void BM_TimestampBatchIdNow(benchmark::State& state) {
  cdk::seed_thread_random_with(12345);
  for (auto _ : state) {
    std::string id = cdk::make_timestamp_batch_id();
    benchmark::DoNotOptimize(id);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TimestampBatchIdNow);

void BM_SeedThreadRandom(benchmark::State& state) {
  for (auto _ : state) cdk::seed_thread_random();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeedThreadRandom);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (failed) {
    std::fprintf(stderr, "BENCHMARK FAILED: a generator failed or made a wrong code\n");
    return 1;
  }
  if (codes_per_second > 0)
    std::printf("random codes: %.3g a second on one core (%s a million)\n", codes_per_second,
                codes_per_second > 1e6 ? "above" : "NOT above");
  return 0;
}
