# The sound tests' lab (tests/sound/lab.sh), sourced once `program` and
# `here` are set: the lab's folder and script, the store it unpacks the
# servers into, a work folder, and the lab folders started, each stopped
# however the test ends.
lab_dir=$(cd "$here/../sound" && pwd)
lab=$lab_dir/lab.sh
store=${QUILLORY_SOUND_LAB:-$(dirname "$program")/sound-lab}
work=$(mktemp -d)
started=()
cleanup() {
  local dir
  for dir in "${started[@]}"; do bash "$lab" down "$dir" >/dev/null 2>&1 || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# However the test ends, the lab stops its servers with it.
export LAB_OWNER=$$
