# shellcheck shell=bash
# Sourced by the tests and benchmarks that run the saver on Wayland.
# shellcheck source=wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
# start_sway FOLDER WIDTHxHEIGHT [SCALE [CONFIG_LINE]]: starts a headless sway (pixman
# renderer, no input devices, no Xwayland) with one output of that mode in
# FOLDER, and exports WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK for it; sway
# refuses to run as root, so root runs it as nobody. Sets sway_pid. Returns 1,
# with the reason in sway_problem, when it does not come up within 10 seconds.
# With sway_x11_display set (":N"), sway runs nested in that X display instead
# (WLR_BACKENDS=x11): its outputs (sway_x11_outputs of them, default 1: X11-1,
# X11-2...) are windows there, all at the X screen's origin, and the X server's
# pointer and keyboard are the seat's (X's cursor shows sway's).
# sway_keyboard: gives the seat a keyboard for as long as sway runs, as a user's
# keyboard is: a seat without one gets it only while a wtype runs, and the keys
# of that wtype race the client's request for the new keyboard.
# sway_sockets: sets the caller's socket and ipc to the sockets that the sway
# of XDG_RUNTIME_DIR made; false until it made both.
sway_sockets() {
  socket=$(cd "$XDG_RUNTIME_DIR" && ls wayland-[0-9] 2>/dev/null | head -n 1)
  ipc=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
  [ -n "$socket" ] && [ -n "$ipc" ]
}

# shellcheck disable=SC2034 # sway_problem is the caller's to read
start_sway() {
  local folder=$1 mode=$2 scale=${3:-1} extra=${4:-}
  sway_pid="" sway_problem="" sway_keeper=""
  chmod 755 "$folder"
  mkdir -p "$folder/runtime"
  chmod 700 "$folder/runtime"
  local output=HEADLESS-1 backend=(WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1)
  if [ -n "${sway_x11_display:-}" ]; then
    output=X11-1
    backend=(WLR_BACKENDS=x11 WLR_X11_OUTPUTS="${sway_x11_outputs:-1}" DISPLAY="$sway_x11_display")
  fi
  printf 'output %s mode %s position 0 0 scale %s\nxwayland disable\ndefault_border none\n%s\n' \
    "$output" "$mode" "$scale" "$extra" >"$folder/sway.conf"
  chmod 644 "$folder/sway.conf"
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$folder/runtime"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  env -i PATH=/usr/bin:/bin HOME="$folder" XDG_RUNTIME_DIR="$folder/runtime" \
    "${backend[@]}" WLR_RENDERER=pixman \
    "${run[@]}" sway -c "$folder/sway.conf" >"$folder/sway.log" 2>&1 &
  sway_pid=$!
  export XDG_RUNTIME_DIR=$folder/runtime
  local socket="" ipc=""
  if ! wait_while_running "$sway_pid" 10 "sway's sockets" sway_sockets 2>/dev/null; then
    sway_problem="sway did not make its sockets within 10 seconds: $(tail -n 3 "$folder/sway.log")"
    return 1
  fi
  export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc
  # Up once it answers on its socket.
  wait_until 10 "sway to answer" swaymsg -t get_outputs >/dev/null 2>&1 && return 0
  sway_problem="sway did not answer within 10 seconds: $(tail -n 3 "$folder/sway.log")"
  return 1
}

sway_keyboard() {
  wtype -s 3600000 >/dev/null 2>&1 &
  sway_keeper=$!
  sleep 0.3
}

stop_sway() {
  [ -n "${sway_keeper:-}" ] && kill "$sway_keeper" 2>/dev/null
  if [ -n "${sway_pid:-}" ]; then
    kill "$sway_pid" 2>/dev/null
    wait "$sway_pid" 2>/dev/null
  fi
  sway_pid="" sway_keeper=""
}
