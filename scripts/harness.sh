# Sourced by scripts/test and scripts/bench: starts private headless services for what runs
# next, and stops them again by their process ids however the calling script ends: an X
# server, a D-Bus session bus with the accessibility bus, PulseAudio with a null sink that feeds
# a virtual microphone, and XDG folders in a temporary directory. Exports DISPLAY,
# DBUS_SESSION_BUS_ADDRESS, PULSE_SERVER, the XDG folders and ELLOWMARCH_TEST_MIC_SINK and
# ELLOWMARCH_TEST_MIC_SOURCE.

work="$(mktemp -d "${TMPDIR:-/tmp}/ellowmarch-test.XXXXXX")"
pids=()        # single processes we started
groups=()      # process groups we started (the session bus and what it activated)

# True while the process (or, with a leading "-", any process of the group) lives. Ended
# processes may linger as zombies when no one reaps them; they do not count.
is_running() {
  local target="$1" file state group
  local files=("/proc/$target/stat")
  [ "${target:0:1}" = - ] && files=(/proc/[0-9]*/stat)
  for file in "${files[@]}"; do
    read -r state _ group _ < <(sed 's/.*) //' "$file" 2>/dev/null) || continue
    [ "$state" = Z ] && continue
    { [ "${target:0:1}" != - ] || [ "$group" = "${target#-}" ]; } && return 0
  done
  return 1
}

# Ends one process (or, with a leading "-", one process group) politely, then firmly.
stop() {
  local target="$1"
  kill -TERM -- "$target" 2>/dev/null || return 0
  for _ in $(seq 50); do
    is_running "$target" || return 0
    sleep 0.1
  done
  kill -KILL -- "$target" 2>/dev/null || true
}

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  local i
  for ((i = ${#groups[@]} - 1; i >= 0; i--)); do stop "-${groups[i]}"; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
  wait 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
  echo "$(basename "$0"): $1" >&2
  [ -n "${2:-}" ] && [ -f "$2" ] && sed 's/^/    /' "$2" >&2
  exit 1
}

# Polls a condition for up to ten seconds.
wait_for() {
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# --- private XDG folders ----------------------------------------------------------------
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
       XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 "$XDG_RUNTIME_DIR"

# --- X server on a free display ---------------------------------------------------------
# -displayfd lets the server pick the first free display and report its number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" </dev/null &
pids+=($!)
has_display_number() { grep -q '^[0-9][0-9]*$' "$work/display"; }
wait_for has_display_number || fail "the X server did not start" "$work/xvfb.log"
export DISPLAY=":$(cat "$work/display")"
wait_for xdpyinfo || fail "the X server on $DISPLAY does not answer" "$work/xvfb.log"

# --- session bus with the accessibility bus ---------------------------------------------
# The forked bus daemon leads its own process group; services it activates (the
# accessibility bus launcher and its bus) stay in that group, so the group is stopped as one.
bus_info="$(dbus-daemon --session --fork --address="unix:path=$XDG_RUNTIME_DIR/bus" \
            --print-address=1 --print-pid=1 2>"$work/dbus.log" </dev/null)" \
  || fail "the session bus did not start" "$work/dbus.log"
groups+=("$(sed -n 2p <<<"$bus_info")")
export DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus_info")"
dbus-send --session --print-reply --reply-timeout=10000 --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress >"$work/a11y.log" 2>&1 \
  || fail "the accessibility bus could not be activated" "$work/a11y.log"

# --- PulseAudio with a virtual microphone -----------------------------------------------
# Whatever is played into the sink ellowmarch_mic_feed arrives on the source ellowmarch_mic,
# which is the default input.
export ELLOWMARCH_TEST_MIC_SINK=ellowmarch_mic_feed ELLOWMARCH_TEST_MIC_SOURCE=ellowmarch_mic
cat >"$work/pulse.pa" <<EOF
load-module module-native-protocol-unix
load-module module-null-sink sink_name=$ELLOWMARCH_TEST_MIC_SINK sink_properties=device.description=MicrophoneFeed
load-module module-remap-source source_name=$ELLOWMARCH_TEST_MIC_SOURCE master=$ELLOWMARCH_TEST_MIC_SINK.monitor source_properties=device.description=VirtualMicrophone
set-default-sink $ELLOWMARCH_TEST_MIC_SINK
set-default-source $ELLOWMARCH_TEST_MIC_SOURCE
EOF
pulseaudio -n -F "$work/pulse.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no --log-target=stderr >"$work/pulse.log" 2>&1 </dev/null &
pids+=($!)
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
wait_for pactl info || fail "PulseAudio did not start" "$work/pulse.log"

echo "$(basename "$0"): DISPLAY=$DISPLAY, session bus and PulseAudio in $work"
