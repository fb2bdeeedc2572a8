# Drives a program in a real terminal for end-to-end tests: a private tmux
# server with one pane of 80 by 25 (or $tmux_columns by $tmux_rows, as set
# before tmux_start), TERM=xterm-256color and a UTF-8 locale.
# Source it from a test; the test's exit stops the server and removes the
# scratch folder.
#
#   tmux_start DIR COMMAND...  runs COMMAND in folder DIR (a new server each
#                              time; `env VAR=value` in front overrides)
#   tmux_keys KEY...           sends tmux key names: y Enter Up F1 C-c M-x
#   tmux_text TEXT             sends TEXT as it is
#   tmux_bytes HEX...          sends these bytes, then waits until the program
#                              has read them all and waits for the next key
#                              with no time limit (so a lone Escape has been
#                              settled too): the screen then shows their effect.
#                              Not for a key that ends the program.
#   tmux_wait_text TEXT        waits until the screen shows TEXT
#   tmux_wait_screen TEXT      waits until the screen is TEXT (rows joined by
#                              line ends, without the empty rows at its end)
#   tmux_wait_cursor "C R"     waits until the cursor is at column C, row R
#                              (from 0)
#   tmux_wait_for WHAT CMD...  waits until CMD succeeds
#                              Every wait gives up after $tmux_timeout seconds
#                              (30) and fails showing the screen.
#   tmux_screen                prints the screen as text, without the empty
#                              rows at its end
#   tmux_colours               prints it with its colour escapes
#   tmux_cursor                prints the cursor as "column row", from 0
#   tmux_resize COLUMNS ROWS   sets the window's size
#   tmux_pid                   prints the program's process id
#   tmux_wait_exit             waits for the end; prints the exit status
#                              (128 + n for signal n)
#   tmux_stty_kept             fails unless the terminal's modes after the
#                              end are those from before the start
#   tmux_stop                  stops the server (done at exit anyway)
#
# The program runs under a small shell that records its pid, its exit status
# and the terminal's modes before and after, then keeps the pane open so the
# last screen can still be read.

source "$(dirname "${BASH_SOURCE[0]}")/need.sh"
need_tools tmux stty awk

tmux_timeout=30
tmux_columns=80
tmux_rows=25
tmux_scratch=$(mktemp -d)
tmux_socket=
tmux_runs=0
trap 'tmux_stop; rm -rf "$tmux_scratch"' EXIT

tmux_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

tmux_cmd() { tmux -L "$tmux_socket" "$@"; }

tmux_start() {
  local dir=$1
  shift
  tmux_stop
  tmux_runs=$((tmux_runs + 1))
  tmux_socket="quillory-test-$$-$tmux_runs"
  tmux_run="$tmux_scratch/run$tmux_runs"
  mkdir -p "$tmux_run"
  # shellcheck disable=SC2016
  local wrapper='
    run=$1; shift
    stty -g >"$run/stty.before"
    exec 3>&2 2>/dev/null  # no "Terminated" from this shell on the screen
    bash -c '\''echo $$ >"$0/pid"; exec "$@" 2>&3 3>&-'\'' "$run" "$@"
    status=$?
    stty -g >"$run/stty.after"
    echo "$status" >"$run/status"
    exec sleep infinity'
  env -u TMUX tmux -L "$tmux_socket" -f /dev/null new-session -d -x "$tmux_columns" -y "$tmux_rows" -c "$dir" \
    bash -c "$wrapper" wrapper "$tmux_run" env TERM=xterm-256color LC_ALL=C.UTF-8 "$@" ||
    tmux_fail "tmux did not start"
  tmux_wait_file pid
}

# A program still running is asked to end with SIGTERM first, and the stop
# waits for that: killing its terminal under it instead can hang a sanitizer
# build's exit-time leak check for ever.
tmux_stop() {
  [ -n "$tmux_socket" ] || return 0
  if ! tmux_has_file status && tmux_has_file pid; then
    kill -TERM "$(tmux_pid)" 2>/dev/null &&
      tmux_wait_for "the program to end on SIGTERM" tmux_has_file status
  fi
  local path
  path=$(tmux_cmd display -p '#{socket_path}' 2>/dev/null) || true
  tmux_cmd kill-server 2>/dev/null || true
  [ -z "$path" ] || rm -f "$path"  # the server leaves it behind
  tmux_socket=
}

tmux_has_file() { [ -s "$tmux_run/$1" ]; }
tmux_wait_file() { tmux_wait_for "the program's $1" tmux_has_file "$1"; }

tmux_keys() { tmux_cmd send-keys "$@"; }

tmux_text() { tmux_cmd send-keys -l -- "$1"; }

# The main thread's bytes read so far, and the system call it waits in with
# its arguments ("running" when it does not wait).
# Both are empty once the program has ended.
tmux_bytes_read() { awk '/^rchar/ { print $2 }' "/proc/$(tmux_pid)/task/$(tmux_pid)/io" 2>/dev/null; }
tmux_waiting_in() { cat "/proc/$(tmux_pid)/task/$(tmux_pid)/syscall" 2>/dev/null; }

# poll (7) with a time-out of -1: the key wait without a time limit.
tmux_waits_for_key() { [[ "$(tmux_waiting_in)" =~ ^7\ [^\ ]+\ [^\ ]+\ 0x(ffffffff){1,2}\  ]]; }

tmux_bytes() {
  local want=$(($(tmux_bytes_read) + $#))
  tmux_cmd send-keys -H "$@"
  tmux_wait_for "the program to take the bytes $*" tmux_has_read "$want"
}

tmux_has_read() { [ "$(tmux_bytes_read)" -ge "$1" ] 2>/dev/null && tmux_waits_for_key; }

# Trailing empty rows are left out.
tmux_screen() {
  tmux_cmd capture-pane -p | awk '{ row[NR] = $0 } $0 != "" { last = NR }
                                  END { for (i = 1; i <= last; i++) print row[i] }'
}

tmux_colours() { tmux_cmd capture-pane -p -e; }

tmux_cursor() { tmux_cmd display -p '#{cursor_x} #{cursor_y}'; }

tmux_resize() { tmux_cmd resize-window -x "$1" -y "$2"; }

tmux_pid() { cat "$tmux_run/pid"; }

tmux_wait_for() {
  local what=$1 deadline=$((SECONDS + tmux_timeout))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] ||
      tmux_fail "waited for $what; the cursor is at $(tmux_cursor), the screen:"$'\n'"$(tmux_screen)"
    sleep 0.05
  done
}

tmux_shows() { tmux_screen | grep -qF -- "$1"; }
tmux_screen_is() { [ "$(tmux_screen)" = "$1" ]; }
tmux_cursor_is() { [ "$(tmux_cursor)" = "$1" ]; }

tmux_wait_text() { tmux_wait_for "\"$1\"" tmux_shows "$1"; }

tmux_wait_screen() {
  tmux_wait_for "the screen:"$'\n'"$1"$'\n'"---" tmux_screen_is "$1"
}

tmux_wait_cursor() { tmux_wait_for "the cursor at $1" tmux_cursor_is "$1"; }

tmux_wait_exit() {
  tmux_wait_file status
  cat "$tmux_run/status"
}

tmux_stty_kept() {
  cmp -s "$tmux_run/stty.before" "$tmux_run/stty.after" ||
    tmux_fail "terminal modes changed: $(cat "$tmux_run/stty.before") -> $(cat "$tmux_run/stty.after")"
}
