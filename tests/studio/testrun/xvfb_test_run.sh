#!/usr/bin/env bash
# The real studio under Xvfb: opens a demo page bound to a plcsim started here, presses
# Options > Test run by keyboard, and checks that the window's pixels change and keep changing.
#   xvfb_test_run.sh STUDIO PLCSIM REGSVR MODULE DEMO_WRITER WORKDIR
set -euo pipefail
studio=$1 plcsim=$2 regsvr=$3 module=$4 writer=$5 work=$6
for tool in xvfb-run xdotool import compare; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work"
export HMIKORVO_REGISTRY_DIR="$work/registry" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_DATA_DIRS="$work/shared" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$regsvr" -i:user "$module" >/dev/null

"$plcsim" modbus --port 0 </dev/null >"$work/plcsim.log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q LISTENING "$work/plcsim.log" && break; sleep 0.1; done
port=$(awk '/LISTENING/ {print $2}' "$work/plcsim.log")
[ -n "$port" ] || { echo "plcsim did not start"; cat "$work/plcsim.log"; exit 1; }
HMIKORVO_WRITE_DEMO="$work/demo.vtn" HMIKORVO_DEMO_PORT=$port QT_QPA_PLATFORM=offscreen \
  "$writer" --gtest_filter=DemoPageTest.Generate >/dev/null

cat >"$work/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
QT_QPA_PLATFORM=xcb "$studio" "$work/demo.vtn" >"$work/studio.log" 2>&1 &
studio_pid=\$!
for _ in \$(seq 300); do xdotool search --name "HMI Korvo Studio - demo" >/dev/null 2>&1 && break; sleep 0.2; done
window=\$(xdotool search --name "HMI Korvo Studio - demo" | head -1)
[ -n "\$window" ] || { echo "no studio window"; exit 1; }
sleep 1
# No window manager runs: focus the window and type into it as a keyboard does.
xdotool windowfocus --sync "\$window" 2>/dev/null || xdotool windowfocus "\$window"
import -window "\$window" "$work/designer.png"
xdotool key alt+o
sleep 0.5
xdotool key t
sleep 4
import -window "\$window" "$work/running1.png"
# Values move once a second; a loaded machine may take a while to connect.
for _ in \$(seq 15); do
  sleep 1
  import -window "\$window" "$work/running2.png"
  [ "\$(compare -metric AE "$work/running1.png" "$work/running2.png" null: 2>&1 || true)" != 0 ] && break
done
xdotool key alt+o
sleep 0.5
xdotool key t
sleep 1
xdotool key alt+f
sleep 0.5
xdotool key e
for _ in \$(seq 50); do kill -0 \$studio_pid 2>/dev/null || break; sleep 0.1; done
kill \$studio_pid 2>/dev/null && { echo "studio did not close"; exit 1; }
exit 0
SESSION
chmod +x "$work/session.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh"

differ() { compare -metric AE "$1" "$2" null: 2>&1 || true; }
first=$(differ "$work/designer.png" "$work/running1.png")
second=$(differ "$work/running1.png" "$work/running2.png")
echo "pixels changed: designer to running $first, while running $second"
[ "${first%% *}" -gt 0 ] && [ "${second%% *}" -gt 0 ]
