# Sourced by the run and test commands: starts the throwaway server in the
# given folder (replacing whatever an interrupted earlier run left there) and
# exports its settings.
start_sandbox() {
  local dir=$1
  bash "$(dirname "${BASH_SOURCE[0]}")/db-sandbox.sh" start "$dir"
  # shellcheck source=/dev/null
  source "$dir/env"
  # Qt wants a private runtime folder; CI shells have none.
  if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$dir/runtime
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
}
