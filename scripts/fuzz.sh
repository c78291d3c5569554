#!/usr/bin/env bash
# Fuzzes every target of tests/fuzz/ with libFuzzer, one after the other, for
# SECONDS each (60 unless given), built with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/. New inputs go to
# build-fuzz/corpus/NAME/ (the seeds in tests/fuzz/corpus/NAME/ are only read);
# a finding is saved in build-fuzz/findings/NAME/ and makes the script fail.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
exec </dev/null

seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi
build_dir=$root/build-fuzz

bash scripts/install-deps.sh --fuzz
cmake -S "$root" -B "$build_dir" -G Ninja \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCDK_SANITIZE=ON -DCDK_FUZZ=ON -DCDK_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link

names=()
for file in tests/fuzz/*_fuzz.cpp; do
  name=$(basename "$file" _fuzz.cpp)
  names+=("$name")
done
((${#names[@]})) || { echo "fuzz: no targets in tests/fuzz/" >&2; exit 1; }
targets=()
for name in "${names[@]}"; do targets+=("cdk_fuzz_$name"); done
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

failed=()
for name in "${names[@]}"; do
  work=$build_dir/corpus/$name
  findings=$build_dir/findings/$name
  mkdir -p "$work" "$findings"
  echo "fuzz: $name for ${seconds}s"
  status=0
  "$build_dir/tests/fuzz/cdk_fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "tests/fuzz/corpus/$name" >"$build_dir/$name.log" 2>&1 || status=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$build_dir/$name.log" || true
  if ((status != 0)); then
    failed+=("$name")
    tail -n 40 "$build_dir/$name.log" >&2
    echo "fuzz: $name found a failing input (exit $status); see $build_dir/$name.log and $findings/." >&2
    echo "fuzz: keep it as a case: copy it into tests/fuzz/corpus/$name/ and the replay test runs it." >&2
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: findings in: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#names[@]} targets ran ${seconds}s each without a finding"
