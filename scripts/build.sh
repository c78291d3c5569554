#!/usr/bin/env bash
# Configures and builds the project with Ninja, in parallel.
#   scripts/build.sh BUILD_DIR [CMAKE_OPTION...] [-- TARGET...]
# BUILD_DIR is taken relative to the project root unless absolute; without
# targets everything is built.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# < 1)); then
  echo "usage: $0 BUILD_DIR [CMAKE_OPTION...] [-- TARGET...]" >&2
  exit 2
fi
dir=$1
shift
[[ $dir == /* ]] || dir=$root/$dir

options=()
while (($#)) && [[ $1 != -- ]]; do
  options+=("$1")
  shift
done
(($#)) && shift
targets=("$@")

cmake -S "$root" -B "$dir" -G Ninja "${options[@]}"
target_args=()
((${#targets[@]})) && target_args=(--target "${targets[@]}")
cmake --build "$dir" --parallel "$(nproc)" "${target_args[@]}"
