#!/usr/bin/env bash
# The run command: installs what is missing, builds the tool, starts a throwaway
# MariaDB server filled with sample codes, points the tool's connection panel at
# it and starts the tool. Without a display the tool runs on a virtual one and a
# screenshot of its main window is saved instead. The server stops with the tool.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build_dir=$root/build
sandbox=$root/.sandbox-run
shot=$root/shots/main-window.png

# Sample codes: a few gift packs as an operator would make them, some already
# redeemed by game accounts. Written as one INSERT in UTF-8; the server stores
# the titles in the table's GBK.
sample_codes_sql() {
  awk '
    function code(   s, i) {
      s = ""
      for (i = 0; i < 28; ++i) s = s substr(symbols, int(rand() * 35) + 1, 1)
      return s
    }
    # title|type|batch|codes|counts|streng|forging|redtype|rednum|lock|gold|ddian|dbi|how many|share redeemed
    BEGIN {
      srand(936)
      symbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789"
      packs[1] = "超级无色经验大礼包|0|12211030524|3037,3262,2600027|1000,50,1|0,0,0|0,0,0|0,0,0|0,0,0|0,0,1|1000000|0|0|120|0.25"
      packs[2] = "新手礼包|1|12211105187|1031,1032,2600261,100300467|10,10,1,1|0,0,0,7|0,0,0,0|0,0,0,1|0,0,0,15|0,0,0,1|50000|100|0|80|0.5"
      packs[3] = "无色大礼包(单物品)|0|12211121393|3037|500|0|0|0|0|0|0|0|0|60|0.15"
      packs[4] = "周年庆礼包|0|12221448016|3037,3036,2600028,101020035,27098|2000,200,5,1,1|0,0,0,12,0|0,0,0,5,0|0,0,0,2,0|0,0,0,30,0|0,0,0,1,1|2000000|500|100|100|0.25"
      packs[5] = "每日签到礼包|0|12230902355|3037,8,1085|100,1,3|0,0,0|0,0,0|0,0,0|0,0,0|0,0,0|100000|10|0|40|0.5"
      print "insert into `taiwan_dozizu`.`new_cdk` (`CIMEI`,`CRenum`,`CTitle`,`CCdk`,`CCode`,`CNumber`,`CStreng`,`CForging`,`CRedtype`,`CRednum`,`CLock`,`CGold`,`CDdian`,`CDbi`,`CReward`) values"
      rows = 0
      for (p = 1; p <= 5; ++p) {
        split(packs[p], f, "|")
        for (n = 0; n < f[14]; ++n) {
          reward = rand() < f[15] ? 10001 + int(rand() * 40) : 0
          printf "%s('\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'','\''%s'\'')\n",
            rows ? "," : "", f[3], f[2], f[1], code(), f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], f[13], reward
          ++rows
        }
      }
      print ";"
    }'
}

tool_pid=
xvfb_pid=
server_started=0
end_all() {
  local pid
  for pid in "$tool_pid" "$xvfb_pid"; do
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if ((server_started)); then
    bash scripts/db-sandbox.sh stop "$sandbox" || echo "run: could not stop the server in $sandbox" >&2
  fi
}
trap end_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# shellcheck source=scripts/sandbox-env.sh
source scripts/sandbox-env.sh
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DCDK_SANITIZE=OFF -DCDK_BUILD_TESTS=ON -- \
  cdk_tool cdk_write_settings cdk_screenshot

server_started=1
start_sandbox "$sandbox"

sample_codes_sql | bash scripts/db-sandbox.sh sql "$sandbox"
echo "run: sample codes loaded into taiwan_dozizu.new_cdk on 127.0.0.1:$CDK_TEST_DB_PORT (user cdktool)"

"$build_dir/tests/cdk_write_settings" "$build_dir/sys.ini" 127.0.0.1 cdktool "$CDK_TEST_DB_PASSWORD" "$CDK_TEST_DB_PORT"

if [[ -n ${DISPLAY:-} ]]; then
  status=0
  "$build_dir/cdk_tool" || status=$?
  exit "$status"
fi

# No display: a virtual one, on the first free display number the X server finds.
display_file=$sandbox/xvfb.display
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -br 3>"$display_file" >"$sandbox/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $display_file ]] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "run: Xvfb did not start:" >&2
    cat "$sandbox/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -s $display_file ]]; then
  echo "run: Xvfb gave no display number within 10 s" >&2
  exit 1
fi
DISPLAY=:$(head -n 1 "$display_file")
export DISPLAY

QT_QPA_PLATFORM=xcb "$build_dir/cdk_tool" &
tool_pid=$!

tool_gone() {
  kill -0 "$tool_pid" 2>/dev/null && return 1
  local status=0
  wait "$tool_pid" || status=$?
  tool_pid=
  echo "run: the tool ended (exit status $status)" >&2
  return 0
}
# The tool's visible windows, one id a line.
tool_windows() { xdotool search --onlyvisible --class cdk_tool 2>/dev/null || true; }

# The shot should show the tool at work, so press "连接服务器" as an operator
# would, answer its "成功" and let the lists load; the tool itself is not told.
main_id=
for _ in $(seq 200); do
  tool_gone && exit 1
  main_id=$(xdotool search --onlyvisible --name 'ByQelmo' 2>/dev/null | head -n 1 || true)
  [[ -n $main_id ]] && break
  sleep 0.1
done
[[ -n $main_id ]] || { echo "run: the main window did not appear within 20 s" >&2; exit 1; }
sleep 0.5  # let it finish painting before the click
# 按钮1 "连接服务器": 176x24 at (13,115) in 分组框1, which lies at (496,8); its middle.
xdotool mousemove --window "$main_id" 597 135 click 1
box_id=
for _ in $(seq 150); do  # the connect gives up after 10 s
  tool_gone && exit 1
  box_id=$(tool_windows | grep -vx "$main_id" | head -n 1 || true)
  [[ -n $box_id ]] && break
  sleep 0.1
done
[[ -n $box_id ]] || { echo "run: no answer to \"连接服务器\" within 15 s" >&2; exit 1; }
xdotool windowfocus --sync "$box_id" key Return
connected=$(bash scripts/db-sandbox.sh sql "$sandbox" -N -e \
  "select count(*) from information_schema.processlist where user = 'cdktool'")
if [[ $connected == 0 ]]; then
  echo "run: the tool did not connect to the sample server" >&2
  exit 1
fi
# The lists load once the box is answered; wait until only the main window is left.
for _ in $(seq 100); do
  tool_gone && exit 1
  [[ $(tool_windows | grep -cvx "$main_id" || true) == 0 ]] && break
  sleep 0.1
done

mkdir -p "$(dirname "$shot")"
"$build_dir/tests/cdk_screenshot" --wait 10 "$shot"
tool_gone && exit 1
echo "run: screenshot of the main window, connected and listing the sample codes, saved to $shot"
