# need_tools TOOL...: fails the test at once, naming every TOOL that is not
# installed, instead of failing later with a message that hides the cause.

need_tools() {
  local tool missing=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "FAIL: missing tool: ${missing[*]} (scripts/deps installs every tool the tests use)" >&2
  exit 1
}
