# need_tools TOOL...: skips the test at once (status 77, which ctest counts
# as skipped), naming every TOOL that is not installed, instead of failing
# later with a message that hides the cause or passing without running.
#
# skip REASON: the same for any other reason the test cannot run here.

skip() {
  echo "SKIP: $*"
  exit 77
}

need_tools() {
  local tool missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  skip "missing tool: ${missing[*]} (scripts/deps test installs every tool the tests use)"
}
