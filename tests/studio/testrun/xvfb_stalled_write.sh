#!/usr/bin/env bash
# The real studio under Xvfb writes to a plcsim that falls silent as the write is made: while the
# write waits, the clock on the page ticks every second and the set point shows its pending
# mark; then the failure box comes (Modbus), or stopping the test run ends the write (COMLI).
#   xvfb_stalled_write.sh STUDIO PLCSIM REGSVR MODULE PAGE_WRITER WORKDIR modbus|comli
set -euo pipefail
studio=$1 plcsim=$2 regsvr=$3 module=$4 writer=$5 work=$6 mode=$7
for tool in xvfb-run xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work"
export HMIKORVO_REGISTRY_DIR="$work/registry" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_DATA_DIRS="$work/shared" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$regsvr" -i:user "$module" >/dev/null

# plcsim takes its commands from a pipe that this script keeps open.
mkfifo "$work/plcsim.in"
exec 3<>"$work/plcsim.in"
"$plcsim" "$mode" --port 0 <"$work/plcsim.in" >"$work/plcsim.log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do grep -q LISTENING "$work/plcsim.log" && break; sleep 0.1; done
port=$(awk '/LISTENING/ {print $2}' "$work/plcsim.log")
[ -n "$port" ] || { echo "plcsim did not start"; cat "$work/plcsim.log"; exit 1; }
echo "reg 5 4321" >&3
if [ "$mode" = comli ]; then protocol=1 silence="fault silence -1"; else protocol=6 silence="silence on"; fi
HMIKORVO_WRITE_STALLED_PAGE="$work/stalled.vtn" HMIKORVO_STALLED_PORT=$port HMIKORVO_STALLED_PROTOCOL=$protocol \
  QT_QPA_PLATFORM=offscreen "$writer" --gtest_filter=StalledWritePage.Generate >/dev/null

cat >"$work/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
work="$work"
shot() { import -window "\$window" "\$work/\$1.png"; }
# Qt keeps hidden windows named after the program: a message box is a visible one.
# The part of the window above the clock holds the set point; the band below holds the clock.
orange() { convert "\$work/\$1.png" -crop 1024x300+0+0 -format %c histogram:info:- | awk -F: 'toupper(\$0) ~ /#FF8C00/ {n += \$1} END {print n + 0}'; }
clockband() { convert "\$work/\$1.png" -crop 1024x200+0+380 +repage "\$work/\$1.clock.png"; }
differs() { [ "\$(compare -metric AE "\$work/\$1.clock.png" "\$work/\$2.clock.png" null: 2>&1 || true)" != 0 ]; }
result() { echo "\$1" >>"\$work/result.txt"; }

QT_QPA_PLATFORM=xcb "$studio" "\$work/stalled.vtn" >"\$work/studio.log" 2>&1 &
studio_pid=\$!
for _ in \$(seq 300); do xdotool search --name "HMI Korvo Studio - stalled" >/dev/null 2>&1 && break; sleep 0.2; done
window=\$(xdotool search --name "HMI Korvo Studio - stalled" | head -1)
[ -n "\$window" ] || { result "no studio window"; exit 1; }
sleep 1
xdotool windowfocus --sync "\$window" 2>/dev/null || xdotool windowfocus "\$window"
shot designer
xdotool key alt+o; sleep 0.5; xdotool key t
# Running once the set point shows the simulator's 4321 instead of the designer's 0.
for _ in \$(seq 40); do
  sleep 0.5; shot running
  [ "\$(compare -metric AE "\$work/designer.png" "\$work/running.png" null: 2>&1 || true)" != 0 ] && break
done
sleep 1; shot running
xdotool mousemove --window "\$window" 300 150 click 1
for _ in \$(seq 50); do dialog=\$(xdotool search --name "^Change value\\\$" | head -1); [ -n "\$dialog" ] && break; sleep 0.1; done
[ -n "\$dialog" ] || { result "no change-value dialog"; exit 1; }
xdotool windowfocus --sync "\$dialog" 2>/dev/null || true
xdotool type --delay 20 1234
# The PLC falls silent as the write goes: it answered until now, so the write is made.
echo "$silence" >"\$work/plcsim.in"
xdotool key Return
start=\$(date +%s%N)
sleep 0.5
for i in 1 2 3; do shot "pending\$i"; clockband "pending\$i"; sleep 1; done
result "orange before \$(orange running) pending \$(orange pending1) \$(orange pending2) \$(orange pending3)"
differs pending1 pending2 && differs pending2 pending3 && result "clock ticked while pending"
if [ "$mode" = modbus ]; then
  box=""
  for _ in \$(seq 150); do box=\$(xdotool search --onlyvisible --name "^HMI Korvo Studio\\\$" | head -1); [ -n "\$box" ] && break; sleep 0.1; done
  [ -n "\$box" ] && { sleep 0.3; import -window "\$box" "\$work/failure.png"; result "failure box after \$(( (\$(date +%s%N) - start) / 1000000 )) ms"; }
  xdotool windowfocus --sync "\$box" 2>/dev/null || true
  xdotool key Return
  sleep 0.5
  xdotool windowfocus --sync "\$window" 2>/dev/null || true
  xdotool key alt+o; sleep 0.5; xdotool key t
else
  xdotool windowfocus --sync "\$window" 2>/dev/null || true
  stop=\$(date +%s%N)
  xdotool key alt+o; sleep 0.5; xdotool key t
  for _ in \$(seq 200); do
    shot stopped
    [ "\$(orange stopped)" -le "\$(orange running)" ] && break
    sleep 0.05
  done
  result "stopped after \$(( (\$(date +%s%N) - stop) / 1000000 )) ms"
  sleep 0.5
  [ -z "\$(xdotool search --onlyvisible --name "^HMI Korvo Studio\\\$" 2>/dev/null)" ] && result "no box after the stop"
fi
sleep 1
xdotool windowfocus --sync "\$window" 2>/dev/null || true
xdotool key alt+f; sleep 0.5; xdotool key e
for _ in \$(seq 50); do kill -0 \$studio_pid 2>/dev/null || break; sleep 0.1; done
kill \$studio_pid 2>/dev/null && { result "studio did not close"; exit 1; }
exit 0
SESSION
chmod +x "$work/session.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/session.sh" || true
cat "$work/result.txt" 2>/dev/null || true

grep -q "clock ticked while pending" "$work/result.txt"
read -r _ _ before _ p1 p2 p3 < <(grep '^orange' "$work/result.txt")
[ "$p1" -gt "$before" ] && [ "$p2" -gt "$before" ]
if [ "$mode" = modbus ]; then
  grep -q "failure box after" "$work/result.txt"
else
  ms=$(awk '/stopped after/ {print $3}' "$work/result.txt")
  [ -n "$ms" ] && [ "$ms" -lt 10000 ]
  grep -q "no box after the stop" "$work/result.txt"
fi
