#!/usr/bin/env bash
# The import of a 32,767-card deck from a KDE vocabulary file (.kvtml) and
# from an Anki package (.apkg, old schema, deflated) beside the import of the
# same cards as tab-separated text: whole processes, each in an empty
# folder, pinned to one processor, in turns, 11 rounds; the medians of CPU
# time and peak memory, and the median of the ratios pair by pair.
# Usage: deck_formats.sh <path-to-quillory>
set -euo pipefail

program=$(realpath "$1")
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$program")/quillory-topic}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$tool" "$dir" <<'PY'
import json, os, random, sqlite3, sys, zipfile
from xml.sax.saxutils import escape

tool, work = sys.argv[1:3]
cards = 32767
random.seed(1)
words = "the card term memory drill file order value which for of a écran über naïve".split()
def text():
    return " ".join(random.choice(words) for _ in range(random.randint(3, 14)))
deck = [("Term %d %s" % (n, text()), text()) for n in range(1, cards + 1)]

with open(os.path.join(work, "deck.tsv"), "w", encoding="utf-8") as f:
    f.writelines("%s\t%s\n" % card for card in deck)
with open(os.path.join(work, "deck.kvtml"), "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="UTF-8"?>\n<kvtml version="2.0">\n  <identifiers>\n'
            '    <identifier id="0"><name>Term</name></identifier>\n'
            '    <identifier id="1"><name>Definition</name></identifier>\n  </identifiers>\n  <entries>\n')
    for n, (t, d) in enumerate(deck):
        f.write('    <entry id="%d">\n      <translation id="0">\n        <text>%s</text>\n'
                '      </translation>\n      <translation id="1">\n        <text>%s</text>\n'
                '      </translation>\n    </entry>\n' % (n, escape(t), escape(d)))
    f.write("  </entries>\n</kvtml>\n")
db = sqlite3.connect(":memory:")
db.executescript("""
CREATE TABLE col (id INTEGER PRIMARY KEY, crt, mod, scm, ver, dty, usn, ls, conf, models, decks, dconf, tags);
CREATE TABLE notes (id INTEGER PRIMARY KEY, guid, mid, mod, usn, tags, flds, sfld, csum, flags, data);
CREATE TABLE cards (id INTEGER PRIMARY KEY, nid, did, ord, mod, usn, type, queue, due, ivl, factor,
  reps, lapses, left, odue, odid, flags, data);
CREATE INDEX ix_cards_nid ON cards (nid);""")
db.execute("INSERT INTO col VALUES (1,0,0,0,11,0,0,0,'{}',?,?,'{}','{}')",
           (json.dumps({"1": {"name": "Basic", "flds": [{"name": "Front", "ord": 0}, {"name": "Back", "ord": 1}]}}),
            json.dumps({"1": {"name": "Bench"}})))
for n, (t, d) in enumerate(deck, 1):
    db.execute("INSERT INTO notes VALUES (?,?,1,0,0,'',?,?,0,0,'')", (n, "g%d" % n, t + "\x1f" + d, t))
    db.execute("INSERT INTO cards VALUES (?,?,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,'')", (n, n))
db.commit()
with zipfile.ZipFile(os.path.join(work, "deck.apkg"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("collection.anki2", db.serialize())

PY

# The runs are forked from a process of their own, as small as it goes: a
# child's peak memory cannot read below that of the process it was forked
# from, which is given beside it.
python3 - "$tool" "$dir" <<'PY'
import os, resource, statistics, sys

tool, work = sys.argv[1:3]
cards, rounds = 32767, 11
cpu = sorted(os.sched_getaffinity(0))[-1]
launcher = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def run(source):
    folder = os.path.join(work, "run")
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
    else:
        os.mkdir(folder)
    pid = os.fork()
    if pid == 0:
        os.sched_setaffinity(0, {cpu})
        os.chdir(folder)
        null = os.open(os.devnull, os.O_WRONLY)
        os.dup2(null, 1)
        os.dup2(null, 2)
        os.execv(tool, [tool, "import", os.path.join(work, source), "--name", "Bench", "--file", "BENCH.DAT"])
    _, status, usage = os.wait4(pid, 0)
    if status != 0:
        sys.exit("deck formats: the import of %s failed" % source)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


for source in ("deck.kvtml", "deck.apkg"):
    size = os.path.getsize(os.path.join(work, source)) / 1048576
    pairs = []
    for _ in range(rounds):
        pairs.append((run(source), run("deck.tsv")))
    ours = statistics.median(p[0][0] for p in pairs) * 1000
    tsv = statistics.median(p[1][0] for p in pairs) * 1000
    ratio = statistics.median(p[0][0] / max(p[1][0], 1e-6) for p in pairs)
    peak = statistics.median(p[0][1] for p in pairs)
    tsv_peak = statistics.median(p[1][1] for p in pairs)
    print("deck formats: import %s (%.1f MiB, %d cards): %.0f ms CPU, peak %.1f MiB; "
          "the same cards as TSV: %.0f ms, peak %.1f MiB; %.2fx (median of %d pairs, cpu %d; "
          "peaks read no lower than the launcher's %.1f MiB)"
          % (source, size, cards, ours, peak, tsv, tsv_peak, ratio, rounds, cpu, launcher))
PY
