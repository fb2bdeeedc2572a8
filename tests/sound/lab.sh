#!/usr/bin/env bash
# The sound lab: a desktop's sound server, headless and private, with a
# stereo null sink named "cap" and an ALSA configuration whose "default" PCM
# goes to it, the way a desktop's ALSA default goes to its sound server.
#   lab.sh fetch STORE              makes the servers ready in STORE
#   lab.sh pulse-up DIR STORE       PulseAudio
#   lab.sh pw-up DIR STORE [alsa|pulse]
#                                   PipeWire, WirePlumber and pipewire-pulse;
#                                   ALSA's default through pipewire-alsa (the
#                                   usual desktop route) or the pulse plugin
#   lab.sh down DIR                 stops what lab.sh started for DIR
#
# Servers the system has installed are used as they are; the others are
# fetched with apt-get download and unpacked (dpkg-deb -x) into STORE, as
# the user running this, so nothing is installed system-wide and nothing in
# /etc changes. The servers run as that user on runtime folders inside DIR,
# apart from any server of the user's own session.
#
# A client gets its environment from DIR/env (eval "$(cat DIR/env)"):
# the servers' addresses, where the unpacked libraries are, and
# ALSA_CONFIG_PATH, a top configuration that loads only DIR/home/.asoundrc,
# so no hook in /etc/alsa/conf.d (pulseaudio's 99-pulse.conf sends ALSA's
# default to any pulse server it can reach) re-routes it; it runs with
# HOME=DIR/home. Record what the sink plays:
#   parec -d cap.monitor --raw --format=s16le --rate=48000 --channels=2
# (a mono stream comes out on both channels).
#
# With LAB_OWNER set to a process id, the servers are also stopped once that
# process has ended, however it ended.
set -u

# The packages each server needs. pipewire-alsa conflicts with pulseaudio as
# a package, which matters only to an installation: unpacked, they sit side
# by side. WirePlumber needs a session bus. libasound2-plugins is wanted for its pulse plugin alone, which
# needs only libpulse0; its other plugins' dependencies (a video codec
# library among them) are left out.
pulse_packages=(pulseaudio pulseaudio-utils libasound2-plugins)
pw_packages=(pipewire pipewire-bin pipewire-pulse wireplumber pipewire-alsa pulseaudio-utils
             libasound2-plugins dbus-daemon dbus-session-bus-common)
without_dependencies=(libasound2-plugins)

fail() {
  echo "$*" >&2
  exit 1
}

installed() {
  case $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) in
  installed | triggers-pending | triggers-awaited) return 0 ;;
  *) return 1 ;;
  esac
}

# The packages to unpack: the wanted ones that are not installed, and the
# dependencies of all of them that are not installed either (what apt would
# install for them).
to_unpack() {
  local wanted=("$@") p line skip_next=0 deps=()
  for p in "${wanted[@]}"; do
    installed "$p" || echo "$p"
    [[ " ${without_dependencies[*]} " == *" $p "* ]] && continue
    while IFS= read -r line; do
      # Of alternatives, the first: "|Depends: A" then "Depends: B".
      if [ "$skip_next" -eq 1 ]; then
        skip_next=0
        continue
      fi
      [[ "$line" == " |"* ]] && skip_next=1
      [[ "$line" =~ ^\ [\ \|](Pre)?Depends:\ ([^\<[:space:]]+)$ ]] || continue
      p=${BASH_REMATCH[2]}
      [[ " ${wanted[*]} " == *" $p "* ]] || deps+=("$p")
    done < <(apt-cache depends --no-recommends --no-suggests --no-conflicts --no-breaks \
      --no-replaces --no-enhances "$p" 2>/dev/null)
  done
  [ ${#deps[@]} -gt 0 ] || return 0
  LC_ALL=C apt-get install -s -qq --no-install-recommends "${deps[@]}" 2>/dev/null |
    awk '$1 == "Inst" && $3 !~ /^\[/ { print $2 }'
}

# STORE/root holds what is unpacked; STORE/ready says it is complete. Two
# fetches at once (two build folders' tests) take turns.
fetch() {
  local store=$1 list
  mkdir -p "$store"
  exec 9>"$store/lock"
  flock 9
  [ -f "$store/ready" ] && return 0
  rm -rf "$store/debs" "$store/root"
  mkdir -p "$store/debs" "$store/root"
  list=$(to_unpack "${pulse_packages[@]}" "${pw_packages[@]}" | sort -u) ||
    fail "could not work out the packages to unpack"
  if [ -n "$list" ]; then
    # shellcheck disable=SC2086
    (cd "$store/debs" && apt-get download -qq $list) >"$store/fetch.log" 2>&1 ||
      fail "apt-get download failed: $(grep -v '^W:' "$store/fetch.log" | tail -n 3 | tr '\n' ' ')"
    local deb
    for deb in "$store"/debs/*.deb; do
      dpkg-deb -x "$deb" "$store/root" || fail "could not unpack $deb"
    done
  fi
  echo "$list" >"$store/unpacked"
  rm -rf "$store/debs"
  touch "$store/ready"
}

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

# The environment that runs what STORE holds: binaries, libraries, and the
# folders PipeWire and WirePlumber read their modules and configuration
# from, each only where it was unpacked.
store_env() {
  local r=$1/root lib=$1/root/usr/lib/$multiarch
  # Some libraries are still packaged under /lib.
  local path=$r/usr/bin:$PATH
  local libs=$lib:$lib/pulseaudio:$r/lib/$multiarch m
  # PulseAudio's modules load libraries of the same folder.
  for m in "$r"/usr/lib/pulse-*/modules; do [ ! -d "$m" ] || libs=$libs:$m; done
  libs=$libs${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  printf 'PATH=%q LD_LIBRARY_PATH=%q' "$path" "$libs"
  [ ! -d "$lib/pipewire-0.3" ] || printf ' PIPEWIRE_MODULE_DIR=%q' "$lib/pipewire-0.3"
  [ ! -d "$lib/spa-0.2" ] || printf ' SPA_PLUGIN_DIR=%q' "$lib/spa-0.2"
  [ ! -d "$r/usr/share/spa-0.2" ] || printf ' SPA_DATA_DIR=%q' "$r/usr/share/spa-0.2"
  [ ! -d "$r/usr/share/pipewire" ] || printf ' PIPEWIRE_CONFIG_DIR=%q' "$r/usr/share/pipewire"
  # WirePlumber 0.4 (Debian 12) or 0.5 (Debian 13).
  for m in "$lib"/wireplumber-0.[45]; do [ ! -d "$m" ] || printf ' WIREPLUMBER_MODULE_DIR=%q' "$m"; done
  [ ! -d "$r/usr/share/wireplumber" ] || printf ' WIREPLUMBER_DATA_DIR=%q' "$r/usr/share/wireplumber"
}

# WirePlumber's configuration for the lab: its own, without the Bluetooth
# part, which needs logind and stops the session manager where there is none
# (a build root, a container).
wireplumber_conf() {
  local base=$store/root/usr/share/wireplumber
  [ -d "$base" ] || base=/usr/share/wireplumber
  [ -f "$base/wireplumber.conf" ] || fail "no wireplumber.conf in $base"
  rm -rf "$d/wireplumber"
  cp -r "$base" "$d/wireplumber"
  rm -rf "$d/wireplumber/scripts"
  sed -i '/name = bluetooth.lua/d' "$d/wireplumber/wireplumber.conf"
  export WIREPLUMBER_CONFIG_DIR=$d/wireplumber
}

# An ALSA plugin, from STORE where unpacked, else the system's.
alsa_plugin() {
  local f
  for f in "$1/root/usr/lib/$multiarch/alsa-lib/$2" "/usr/lib/$multiarch/alsa-lib/$2"; do
    [ -f "$f" ] && { echo "$f"; return 0; }
  done
  fail "no ALSA plugin $2"
}

# ALSA's top configuration with only the lab's .asoundrc loaded.
private_alsa_conf() {
  local top=/usr/share/alsa/alsa.conf
  [ -f "$top" ] || fail "no $top"
  # The first "files [" list, up to the "]" at its own indentation.
  awk -v rc="$d/home/.asoundrc" '
    !done && !skip && /^[ \t]*files \[$/ {
      print; indent = $0; sub(/files \[$/, "", indent); print indent "\t\"" rc "\""; skip = 1; next
    }
    skip && $0 == indent "]" { skip = 0; done = 1 }
    !skip { print }' "$top" >"$d/alsa.conf"
  grep -qF "$d/home/.asoundrc" "$d/alsa.conf" || fail "could not write $d/alsa.conf"
}

wait_pa() {
  local i
  for i in $(seq 200); do
    PULSE_SERVER=$1 pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

start() {
  "$@" &
  echo $! >>"$d/pids"
}

# Stops the servers once LAB_OWNER has ended.
watch_owner() {
  [ -n "${LAB_OWNER:-}" ] || return 0
  local self
  self=$(readlink -f "$0")
  setsid bash -c 'while kill -0 "$1" 2>/dev/null && [ -f "$2/pids" ]; do sleep 1; done
                  exec bash "$3" down "$2"' watch "$LAB_OWNER" "$d" "$self" \
    </dev/null >/dev/null 2>&1 &
}

pulse_route() {
  local plugin
  plugin=$(alsa_plugin "$store" libasound_module_pcm_pulse.so) || exit 1
  cat >"$d/home/.asoundrc" <<CONF
pcm_type.pulse { lib "$plugin" }
ctl_type.pulse { lib "${plugin/pcm_pulse/ctl_pulse}" }
pcm.!default { type pulse; server "$1" }
ctl.!default { type pulse; server "$1" }
CONF
}

cmd=${1:-}
case $cmd in
fetch)
  [ $# -eq 2 ] || fail "usage: lab.sh fetch STORE"
  fetch "$2"
  exit 0
  ;;
pulse-up | pw-up)
  [ $# -ge 3 ] || fail "usage: lab.sh $cmd DIR STORE"
  mkdir -p "$2" "$3"
  d=$(readlink -f "$2") store=$(readlink -f "$3") mode=${4:-alsa}
  (fetch "$store") || exit 1
  mkdir -p "$d/home" "$d/run/pulse" "$d/conf" "$d/state"
  chmod 700 "$d/run" "$d/run/pulse"
  : >"$d/pids"
  env_words=$(store_env "$store")
  eval "export $env_words"
  # Only the lab's own folders, whatever the caller's session has.
  export XDG_RUNTIME_DIR=$d/run PIPEWIRE_RUNTIME_DIR=$d/run PULSE_RUNTIME_PATH=$d/run/pulse
  export XDG_CONFIG_HOME=$d/conf
  export XDG_STATE_HOME=$d/state HOME=$d/home PULSE_STATE_PATH=$d/state
  unset PULSE_SERVER PIPEWIRE_REMOTE DBUS_SESSION_BUS_ADDRESS DISPLAY WAYLAND_DISPLAY
  watch_owner
  ;;
down)
  [ $# -eq 2 ] || fail "usage: lab.sh down DIR"
  d=$2
  [ -f "$d/pids" ] || exit 0
  pids=$(tac "$d/pids")
  rm -f "$d/pids"
  # shellcheck disable=SC2086
  kill $pids 2>/dev/null
  for _ in $(seq 50); do
    alive=
    for p in $pids; do kill -0 "$p" 2>/dev/null && alive="$alive $p"; done
    [ -n "$alive" ] || exit 0
    sleep 0.1
  done
  # shellcheck disable=SC2086
  kill -KILL $alive 2>/dev/null
  exit 0
  ;;
*)
  sed -n 2,11p "$0"
  exit 2
  ;;
esac

case $cmd in
pulse-up)
  command -v pulseaudio >/dev/null || fail "no pulseaudio after the fetch"
  modules=()
  for m in "$store"/root/usr/lib/pulse-*/modules; do [ -d "$m" ] && modules=("--dl-search-path=$m"); done
  start pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disallow-exit \
    --system=no --disable-shm=yes "${modules[@]}" \
    --load="module-native-protocol-unix socket=$d/run/pulse/native auth-anonymous=1" \
    --load="module-null-sink sink_name=cap rate=48000 channels=2" >"$d/server.log" 2>&1
  server=unix:$d/run/pulse/native
  wait_pa "$server" || fail "pulseaudio did not come up: $(tail -n 3 "$d/server.log" | tr '\n' ' ')"
  PULSE_SERVER=$server pactl set-default-sink cap
  pulse_route "$server"
  ;;
pw-up)
  for tool in pipewire wireplumber pactl dbus-daemon; do
    command -v "$tool" >/dev/null || fail "no $tool after the fetch"
  done
  bus_conf=$store/root/usr/share/dbus-1/session.conf
  [ -f "$bus_conf" ] || bus_conf=/usr/share/dbus-1/session.conf
  start dbus-daemon --nofork --nopidfile --config-file="$bus_conf" --address="unix:path=$d/run/bus" \
    >"$d/dbus.log" 2>&1
  for _ in $(seq 100); do [ -S "$d/run/bus" ] && break; sleep 0.1; done
  [ -S "$d/run/bus" ] || fail "dbus-daemon did not come up: $(tail -n 3 "$d/dbus.log" | tr '\n' ' ')"
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$d/run/bus
  start pipewire >"$d/pipewire.log" 2>&1
  for _ in $(seq 100); do [ -S "$d/run/pipewire-0" ] && break; sleep 0.1; done
  [ -S "$d/run/pipewire-0" ] || fail "pipewire did not come up: $(tail -n 3 "$d/pipewire.log" | tr '\n' ' ')"
  wireplumber_conf
  start wireplumber >"$d/wireplumber.log" 2>&1
  start pipewire -c pipewire-pulse.conf >"$d/pipewire-pulse.log" 2>&1
  server=unix:$d/run/pulse/native
  wait_pa "$server" || fail "pipewire-pulse did not come up: $(tail -n 3 "$d/pipewire-pulse.log" | tr '\n' ' ')"
  PULSE_SERVER=$server pactl load-module module-null-sink sink_name=cap \
    rate=48000 channels=2 channel_map=front-left,front-right >/dev/null ||
    fail "could not load the null sink"
  # The sink is the default once the session manager has seen it.
  for _ in $(seq 100); do
    PULSE_SERVER=$server pactl set-default-sink cap 2>/dev/null &&
      [ "$(PULSE_SERVER=$server pactl get-default-sink 2>/dev/null)" = cap ] && break
    sleep 0.1
  done
  [ "$(PULSE_SERVER=$server pactl get-default-sink 2>/dev/null)" = cap ] ||
    fail "the null sink did not become the default"
  if [ "$mode" = alsa ]; then
    plugin=$(alsa_plugin "$store" libasound_module_pcm_pipewire.so) || exit 1
    cat >"$d/home/.asoundrc" <<CONF
pcm_type.pipewire { lib "$plugin" }
ctl_type.pipewire { lib "${plugin/pcm_pipewire/ctl_pipewire}" }
pcm.!default { type pipewire; server "$d/run/pipewire-0"; playback_node "-1"; capture_node "-1" }
ctl.!default { type pipewire; server "$d/run/pipewire-0" }
CONF
  else
    pulse_route "$server"
  fi
  ;;
esac
private_alsa_conf
{
  echo "export $env_words"
  printf 'export PULSE_SERVER=%q XDG_RUNTIME_DIR=%q PIPEWIRE_RUNTIME_DIR=%q ALSA_CONFIG_PATH=%q\n' \
    "$server" "$d/run" "$d/run" "$d/alsa.conf"
} >"$d/env"
