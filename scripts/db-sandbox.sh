#!/usr/bin/env bash
# A throwaway MariaDB server for the tests and the demo: its own data directory,
# reachable on 127.0.0.1 only, holding the CDK table from the one fixture DDL.
#
#   db-sandbox.sh start DIR   new server with data in DIR; writes DIR/env
#   db-sandbox.sh stop DIR    stops the server of DIR (nothing when none runs)
#   db-sandbox.sh sql DIR ... the mariadb client as root on DIR's server
#
# DIR/env exports CDK_TEST_DB_HOST, _PORT, _USER, _PASSWORD (the tool's account),
# CDK_TEST_DB_SOCKET (root's way in) and CDK_TEST_DB_DIR.
set -euo pipefail

SCRIPT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd -P)
FIXTURE="$SCRIPT_DIR/../tests/fixtures/new_cdk.sql"
# What MySQL 5.7 and later use by default, so statements behave as on a game server.
SQL_MODE="ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION"
DB_USER="cdktool"
START_TIMEOUT=60   # seconds until the server must answer
STOP_TIMEOUT=20    # seconds of TERM before KILL
PORT_ATTEMPTS=10

die() {
  echo "db-sandbox: $*" >&2
  exit 1
}

usage() {
  echo "usage: $0 {start|stop|sql} DIR [mariadb client arguments for sql]" >&2
  exit 2
}

need() {
  command -v "$1" >/dev/null 2>&1 || die "$1 not found (install mariadb-server and mariadb-client)"
}

# The server process of DIR, when it still runs. The command line must name
# DIR's data directory, so a reused PID or a zombie never counts.
running_pid() {
  local dir=$1 file pid
  for file in "$dir/server.pid" "$dir/mysqld.pid"; do
    [[ -r $file ]] || continue
    pid=$(tr -dc '0-9' <"$file")
    [[ -n $pid ]] || continue
    if [[ -r /proc/$pid/cmdline ]] &&
      tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$dir/data"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# True while PID exists and is not a zombie.
alive() {
  local state
  state=$(sed -n 's/^[0-9]* (.*) \([A-Za-z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null) || return 1
  [[ -n $state && $state != Z && $state != X ]]
}

wait_gone() {
  local pid=$1 dir=$2 deadline=$((SECONDS + $3))
  while running_pid "$dir" >/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
  return 0
}

stop_server() {
  local dir=$1 pid
  pid=$(running_pid "$dir") || return 0
  kill -TERM "$pid" 2>/dev/null || true
  if ! wait_gone "$pid" "$dir" "$STOP_TIMEOUT"; then
    echo "db-sandbox: server $pid did not stop within ${STOP_TIMEOUT}s, killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
    wait_gone "$pid" "$dir" 10 || die "server $pid in $dir survives SIGKILL"
  fi
}

remove_state() {
  local dir=$1
  rm -rf -- "$dir/data" "$dir/tmp"
  rm -f -- "$dir/mysqld.sock" "$dir/mysqld.sock.lock" "$dir/mysqld.pid" "$dir/server.pid" \
    "$dir/mysqld.err" "$dir/mysqld.out" "$dir/install.log" "$dir/env" "$dir/env.tmp"
}

port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pick_port() {
  local port tries=0
  while :; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    port_taken "$port" || {
      echo "$port"
      return 0
    }
    ((++tries < 100)) || die "no free TCP port found on 127.0.0.1"
  done
}

log_tail() {
  local file=$1
  [[ -s $file ]] || return 0
  echo "--- last lines of $file:" >&2
  tail -n 25 "$file" >&2
}

root_client() {
  local dir=$1
  shift
  mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot --default-character-set=utf8mb4 "$@"
}

# Starts mariadbd on PORT; 0 when it answers, 1 when it gave up because the
# port is in use, and dies on any other failure.
launch() {
  local dir=$1 port=$2 pid deadline
  : >"$dir/mysqld.err"
  mariadbd --no-defaults --user=root \
    --datadir="$dir/data" --tmpdir="$dir/tmp" \
    --socket="$dir/mysqld.sock" --pid-file="$dir/mysqld.pid" \
    --bind-address=127.0.0.1 --port="$port" --skip-networking=0 --skip-name-resolve \
    --log-error="$dir/mysqld.err" \
    --sql-mode="$SQL_MODE" \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
    --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
    </dev/null >"$dir/mysqld.out" 2>&1 &
  pid=$!
  echo "$pid" >"$dir/server.pid"
  deadline=$((SECONDS + START_TIMEOUT))
  until mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -uroot --connect-timeout=2 ping >/dev/null 2>&1; do
    if ! alive "$pid"; then
      wait "$pid" 2>/dev/null || true
      if grep -qiE "bind on tcp/ip port|address already in use|another .*server running on port" "$dir/mysqld.err" "$dir/mysqld.out" 2>/dev/null; then
        return 1
      fi
      log_tail "$dir/mysqld.err"
      log_tail "$dir/mysqld.out"
      die "the server in $dir exited during start-up"
    fi
    if ((SECONDS >= deadline)); then
      log_tail "$dir/mysqld.err"
      stop_server "$dir"
      die "the server in $dir did not answer within ${START_TIMEOUT}s"
    fi
    sleep 0.05
  done
  # The socket answers; make sure the loopback port does too (ping succeeds even when access is denied).
  mariadb-admin --no-defaults --protocol=tcp --host=127.0.0.1 --port="$port" -uroot --connect-timeout=5 ping >/dev/null 2>&1 ||
    {
      log_tail "$dir/mysqld.err"
      stop_server "$dir"
      die "the server in $dir does not answer on 127.0.0.1:$port"
    }
  return 0
}

cmd_start() {
  local dir=$1 port="" attempt password
  need mariadb-install-db
  need mariadbd
  need mariadb
  need mariadb-admin
  [[ -r $FIXTURE ]] || die "fixture DDL $FIXTURE is missing"
  if [[ ! -d $dir ]]; then
    mkdir -p -- "$dir"
    chmod 700 -- "$dir"   # root needs no password on the socket
  fi
  dir=$(cd "$dir" && pwd -P)
  # A Unix socket path holds at most 107 bytes.
  ((${#dir} + 12 < 108)) || die "DIR $dir is too long for a socket path; use a shorter one"

  stop_server "$dir"
  remove_state "$dir"
  mkdir -p -- "$dir/tmp"

  # A failed start leaves no server behind.
  trap 'stop_server "'"$dir"'" || true' EXIT

  mariadb-install-db --no-defaults --user=root --datadir="$dir/data" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
    {
      log_tail "$dir/install.log"
      die "mariadb-install-db failed in $dir/data"
    }

  for ((attempt = 1; attempt <= PORT_ATTEMPTS; ++attempt)); do
    port=$(pick_port)
    if launch "$dir" "$port"; then
      break
    fi
    echo "db-sandbox: port $port was taken, trying another" >&2
    port=""
  done
  [[ -n $port ]] || {
    log_tail "$dir/mysqld.err"
    die "no port could be bound after $PORT_ATTEMPTS attempts"
  }

  root_client "$dir" <"$FIXTURE" || die "loading $FIXTURE failed"

  password=$(od -An -tx1 -N16 /dev/urandom | tr -dc '0-9a-f')
  [[ ${#password} -eq 32 ]] || die "could not make a random password"
  root_client "$dir" <<SQL || die "creating the user $DB_USER failed"
DELETE FROM mysql.global_priv WHERE User = '' OR (User = 'root' AND Host <> 'localhost');
FLUSH PRIVILEGES;
CREATE USER '$DB_USER'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER '$DB_USER'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON \`taiwan_dozizu\`.* TO '$DB_USER'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`taiwan_dozizu\`.* TO '$DB_USER'@'localhost';
SQL

  (
    umask 077
    {
      printf 'export CDK_TEST_DB_HOST=%q\n' "127.0.0.1"
      printf 'export CDK_TEST_DB_PORT=%q\n' "$port"
      printf 'export CDK_TEST_DB_USER=%q\n' "$DB_USER"
      printf 'export CDK_TEST_DB_PASSWORD=%q\n' "$password"
      printf 'export CDK_TEST_DB_SOCKET=%q\n' "$dir/mysqld.sock"
      printf 'export CDK_TEST_DB_DIR=%q\n' "$dir"
    } >"$dir/env.tmp"
  )
  mv -f -- "$dir/env.tmp" "$dir/env"
  trap - EXIT
  echo "db-sandbox: server $(cat "$dir/server.pid") on 127.0.0.1:$port, data in $dir (source $dir/env)"
}

cmd_stop() {
  local dir=$1
  [[ -d $dir ]] || return 0
  dir=$(cd "$dir" && pwd -P)
  stop_server "$dir"
  rm -f -- "$dir/mysqld.sock" "$dir/mysqld.sock.lock" "$dir/mysqld.pid" "$dir/server.pid"
}

cmd_sql() {
  local dir=$1
  shift
  [[ -d $dir ]] || die "no sandbox in $dir"
  dir=$(cd "$dir" && pwd -P)
  running_pid "$dir" >/dev/null || die "no server runs in $dir (start it with: $0 start $dir)"
  need mariadb
  root_client "$dir" "$@"
}

[[ $# -ge 2 ]] || usage
command=$1
dir=$2
shift 2
[[ -n $dir ]] || usage
case $command in
  start) [[ $# -eq 0 ]] || usage; cmd_start "$dir" ;;
  stop) [[ $# -eq 0 ]] || usage; cmd_stop "$dir" ;;
  sql) cmd_sql "$dir" "$@" ;;
  *) usage ;;
esac
