#!/usr/bin/env bash
# A whole reviewing session through the stream form: a driver reads the
# program's output as it comes and answers each question with the letter of
# the choice that shows the term's own definition, once on purpose wrongly,
# then checks the score report and quits.
set -euo pipefail

bin=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/need.sh"
need_tools python3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

printf '2\r\nPlanets\r\nPLANETS.DAT\r\nWeather instruments\r\nWEATHER.DAT\r\n' >"$dir/DATLOC.DAT"
printf '%s\r\n' 1 Mercury '"The planet closest to the Sun"' >"$dir/PLANETS.DAT"
{
  printf '7\r\n'
  printf 'Barometer\r\nMeasures air pressure\r\n'
  printf 'Hygrometer\r\nMeasures the humidity of the air\r\n'
  printf 'Anemometer\r\n"Measures wind speed, often with cups that spin"\r\n'
  printf 'Rain gauge\r\nCollects and measures the rain that has fallen\r\n'
  printf 'Thermometer\r\nMeasures temperature\r\n'
  printf 'Wind vane\r\nShows the direction the wind blows from\r\n'
  # Long enough to be cut into three lines between words.
  printf 'Tide gauge\r\n"An instrument fixed to a pier or harbour wall that records the rise and fall of the water level through the day on a paper drum that is turned by clockwork, so that the times of high and low water at that place can be read off and compared later on."\r\n'
} >"$dir/WEATHER.DAT"

cd "$dir"
python3 - "$bin" "$here/lib" <<'PY'
import sys

binary, lib = sys.argv[1], sys.argv[2]
sys.path.insert(0, lib)
import review_answers as ra
from piped_program import PipedProgram

topic = ra.read_topic(".", "WEATHER.DAT", "latin-1")
program = PipedProgram([binary])
program.answer_options("n", "r")
program.wait_for("B. Weather instruments.\r\n")
program.send("b")
program.wait_for("Reading .\\WEATHER.DAT\r\n")

asked = []
for question in range(len(topic) + 1):  # every term once, one of them twice
    rows = program.wait_for("Which choice is most correct?").split("\r\n")
    term, right = ra.right_letter(rows, topic)
    asked.append(term)
    # The second question is answered wrongly, the others rightly; in lower
    # case, which counts as upper case.
    answer = ra.wrong_letter(right) if question == 1 else right
    program.send(answer.lower())
    verdict = program.wait_for("Press any key to proceed.\r\n").split("\r\n")
    want = "Very Good, %s is correct!" % answer if answer == right else "%s is incorrect." % answer
    if want not in verdict:
        program.fail("term %r: no verdict %r" % (term, want))
    program.send(" ")

if asked[1] != asked[2]:
    program.fail("the wrongly answered term was not asked again at once: %r" % asked)
if sorted(set(asked)) != sorted(topic):
    program.fail("terms asked: %r" % asked)
program.check_report(("You defined 8 terms.", "Terms defined incorrectly: 1",
                      "You defined 87 percent correctly."))
program.quit()
print("ok: %d questions, report and quit" % len(asked))
PY
