#!/usr/bin/env bash
# The test command: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, starts a throwaway MariaDB server, runs every test
# and stops the server again, whatever happens on the way.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
exec </dev/null

build_dir=build-asan
sandbox=$root/.sandbox-test

# The build runs the test binaries to list their tests, so the sanitizer
# settings apply from the start.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
lsan_options=print_suppressions=0
if [[ -f tests/support/lsan.supp ]]; then
  lsan_options+=:suppressions=$root/tests/support/lsan.supp
fi
export LSAN_OPTIONS=$lsan_options
export QT_QPA_PLATFORM=offscreen

server_started=0
stop_server() {
  if ((server_started)); then
    bash scripts/db-sandbox.sh stop "$sandbox" || echo "test: could not stop the test server in $sandbox" >&2
  fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# shellcheck source=scripts/sandbox-env.sh
source scripts/sandbox-env.sh
bash scripts/install-deps.sh
bash scripts/build.sh "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCDK_SANITIZE=ON

server_started=1
start_sandbox "$sandbox"

ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$(nproc)"
