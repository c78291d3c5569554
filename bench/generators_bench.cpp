#include <benchmark/benchmark.h>

#include <string>

#include "production/cdk_generators.h"

namespace {

// One core making random codes: the new-CDK and template productions make up
// to 7000 per pack, so this must stay far above a million a second.
void BM_RandomCdkCode(benchmark::State& state) {
  cdk::seed_thread_random_with(12345);
  for (auto _ : state) {
    std::string code = cdk::make_random_cdk_code();
    benchmark::DoNotOptimize(code);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomCdkCode);

void BM_HashCdkCode(benchmark::State& state) {
  int index = 0;
  for (auto _ : state) {
    std::string code = cdk::make_hash_cdk_code("12312359590", ++index);
    benchmark::DoNotOptimize(code);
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
