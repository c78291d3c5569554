#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the tool need,
# only those that are missing. Prints nothing when everything is there.
#   scripts/install-deps.sh [--fuzz]
# --fuzz (or CDK_INSTALL_FUZZ=1) adds clang and its libFuzzer for scripts/fuzz.sh.
set -euo pipefail

fuzz=${CDK_INSTALL_FUZZ:-0}
for argument in "$@"; do
  case $argument in
    --fuzz) fuzz=1 ;;
    *) echo "usage: $0 [--fuzz]" >&2; exit 2 ;;
  esac
done

packages=(
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
  libmariadb-dev mariadb-server mariadb-client
  libssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  cmake ninja-build g++ pkg-config
  xvfb xauth xdotool fonts-wqy-microhei
)
# libFuzzer comes with clang's runtime libraries, which clang only recommends.
if [[ $fuzz == 1 ]]; then packages+=(clang libclang-rt-dev); fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ $status == installed ]] || missing+=("$package")
done
((${#missing[@]} == 0)) && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "install-deps: installing ${missing[*]}" >&2
"${as_root[@]}" apt-get update -q </dev/null
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
