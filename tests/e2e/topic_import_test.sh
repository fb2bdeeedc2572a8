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
import os, select, subprocess, sys, time

binary, lib = sys.argv[1], sys.argv[2]
sys.path.insert(0, lib)
import review_answers as ra

TIMEOUT = 30.0  # seconds per wait; generous for a loaded machine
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
    proc = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, bufsize=0)
    state = {"out": b"", "seen": 0}

    def fail(message):
        proc.kill()
        sys.exit("FAIL: topic %s: %s\n--- output so far ---\n%s"
                 % (letter, message, state["out"].decode("cp437")[-3000:]))

    def wait_for(text):
        needle = text.encode("cp437")
        deadline = time.monotonic() + TIMEOUT
        while state["out"].find(needle, state["seen"]) < 0:
            left = deadline - time.monotonic()
            if left <= 0:
                fail("no %r within %d s" % (text, TIMEOUT))
            ready, _, _ = select.select([proc.stdout], [], [], left)
            if ready:
                chunk = os.read(proc.stdout.fileno(), 65536)
                if not chunk:
                    fail("the output ended before %r" % text)
                state["out"] += chunk
        end = state["out"].find(needle, state["seen"]) + len(needle)
        part, state["seen"] = state["out"][state["seen"]:end], end
        return part.decode("cp437")

    def send(keys):
        proc.stdin.write(keys.encode("cp437"))
        proc.stdin.flush()

    wait_for("(y/N)")
    send("n")
    wait_for("(r/S)")
    send("s")
    wait_for("C. Molecules.\r\n")
    send(letter)
    wait_for("Reading .\\%s\r\n" % file_name)
    asked = []
    for _ in topic:
        rows = wait_for("Which choice is most correct?").split("\r\n")
        try:
            term, right = ra.right_letter(rows, topic)
        except (AssertionError, KeyError) as e:
            fail("a question the deck does not explain: %r" % (e,))
        asked.append(term)
        send(right)
        wait_for("Press any key to proceed.\r\n")
        send(" ")
    if asked != list(topic):
        fail("terms asked: %r" % asked)
    report = [row.rstrip() for row in wait_for("Press any key to proceed.\r\n").split("\r\n")]
    for row in ("You defined 4 terms.", "Terms defined incorrectly: 0",
                "You defined 100 percent correctly."):
        if row not in report:
            fail("the report lacks %r" % row)
    send(" ")
    wait_for("(Q/r)")
    send("q")
    try:
        status = proc.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("the program did not end after Q")
    if status != 0:
        fail("exit status %d" % status)


for letter, file_name, topic in DECKS:
    drill(letter, file_name, topic)
print("ok: three imported decks drilled")
PY
