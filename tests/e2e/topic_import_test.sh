#!/usr/bin/env bash
# Decks as users bring them (a spreadsheet's tab-separated export, a CSV with
# quoted commas and line breaks, an Anki "Notes in Plain Text" export) become
# topics with one quillory-topic command each, and drill in the program
# through a pipe: every question is answered from the deck's own texts.
set -euo pipefail

bin=$(realpath "$1")
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$bin")/quillory-topic}")
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() { echo "FAIL: $*" >&2; exit 1; }

printf 'Term\tDefinition\nperro\tdog\ngato\tcat\npájaro\tbird\npez\tfish\n' >animals.tsv
printf '%s\r\n' 'Paris,"The capital of France, on the Seine"' \
  'Lima,"The capital of Peru,' 'founded in 1535"' 'Oslo,The capital of Norway' \
  'Rome,"The capital of Italy, ""the eternal city"""' >capitals.csv
printf '#separator:tab\n#html:true\n#tags column:3\n%s\n%s\n%s\n%s\n' \
  $'<b>H2O</b>\tWater,<br>a liquid\tchemistry' \
  $'NaCl\tTable&nbsp;salt &amp; more\tchemistry' \
  $'O2\t<div>Oxygen</div><div>a gas</div>\t' \
  $'CO2\tCarbon dioxide &lt;a gas&gt;\tchemistry' >notes.txt

"$tool" import animals.tsv --name "Spanish animals" >out.txt || fail "import of the TSV"
"$tool" import capitals.csv --name "Capitals" >>out.txt || fail "import of the CSV"
"$tool" import notes.txt --name "Molecules" >>out.txt || fail "import of the Anki export"
grep -q '4 cards written to SPANISHA.DAT (code page 437), topic A' out.txt || fail "$(cat out.txt)"
grep -q '4 cards written to CAPITALS.DAT (code page 437), topic B' out.txt || fail "$(cat out.txt)"
grep -q '4 cards written to MOLECULE.DAT (code page 437), topic C' out.txt || fail "$(cat out.txt)"

python3 - "$bin" "$here/lib" <<'PY'
import sys

binary, lib = sys.argv[1], sys.argv[2]
sys.path.insert(0, lib)
import review_answers as ra
from piped_program import PipedProgram

DECKS = [
    ("A", "SPANISHA.DAT", {"perro": "dog", "gato": "cat", "pájaro": "bird", "pez": "fish"}),
    ("B", "CAPITALS.DAT", {"Paris": "The capital of France, on the Seine",
           "Lima": "The capital of Peru, founded in 1535",
           "Oslo": "The capital of Norway",
           "Rome": 'The capital of Italy, \'the eternal city\''}),
    ("C", "MOLECULE.DAT", {"H2O": "Water, a liquid", "NaCl": "Table salt & more",
           "O2": "Oxygen a gas", "CO2": "Carbon dioxide <a gas>"}),
]


def drill(letter, file_name, topic):
    program = PipedProgram([binary], encoding="cp437", label="topic %s: " % letter)
    program.answer_options("n", "s")
    program.wait_for("C. Molecules.\r\n")
    program.send(letter)
    program.wait_for("Reading .\\%s\r\n" % file_name)
    asked = []
    for _ in topic:
        rows = program.wait_for("Which choice is most correct?").split("\r\n")
        try:
            term, right = ra.right_letter(rows, topic)
        except (AssertionError, KeyError) as e:
            program.fail("a question the deck does not explain: %r" % (e,))
        asked.append(term)
        program.send(right)
        program.wait_for("Press any key to proceed.\r\n")
        program.send(" ")
    if asked != list(topic):
        program.fail("terms asked: %r" % asked)
    program.check_report(("You defined 4 terms.", "Terms defined incorrectly: 0",
                          "You defined 100 percent correctly."))
    program.quit()


for letter, file_name, topic in DECKS:
    drill(letter, file_name, topic)
print("ok: three imported decks drilled")
PY
