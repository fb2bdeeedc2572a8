#!/usr/bin/env bash
# Anki packages become topics with one import each: collections of the old
# schema (note types and decks as JSON in col) and of the new (their own
# tables, zstd-compressed as collection.anki21b), several decks, cloze
# notes, media references; and packages that are broken are clear errors
# naming them. The packages are made here, with Python's sqlite3 and
# zipfile.
set -euo pipefail

bin=$(realpath "$1")
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$bin")/quillory-topic}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$tool" "$dir" <<'PY'
import json, os, sqlite3, struct, subprocess, sys, zipfile

tool, work = sys.argv[1:3]
failures = []

NOTES_AND_CARDS = """
CREATE TABLE notes (id INTEGER PRIMARY KEY, guid TEXT NOT NULL, mid INTEGER NOT NULL,
  mod INTEGER NOT NULL, usn INTEGER NOT NULL, tags TEXT NOT NULL, flds TEXT NOT NULL,
  sfld INTEGER NOT NULL, csum INTEGER NOT NULL, flags INTEGER NOT NULL, data TEXT NOT NULL);
CREATE TABLE cards (id INTEGER PRIMARY KEY, nid INTEGER NOT NULL, did INTEGER NOT NULL,
  ord INTEGER NOT NULL, mod INTEGER NOT NULL, usn INTEGER NOT NULL, type INTEGER NOT NULL,
  queue INTEGER NOT NULL, due INTEGER NOT NULL, ivl INTEGER NOT NULL, factor INTEGER NOT NULL,
  reps INTEGER NOT NULL, lapses INTEGER NOT NULL, left INTEGER NOT NULL, odue INTEGER NOT NULL,
  odid INTEGER NOT NULL, flags INTEGER NOT NULL, data TEXT NOT NULL);
CREATE TABLE col (id INTEGER PRIMARY KEY, crt INTEGER NOT NULL, mod INTEGER NOT NULL,
  scm INTEGER NOT NULL, ver INTEGER NOT NULL, dty INTEGER NOT NULL, usn INTEGER NOT NULL,
  ls INTEGER NOT NULL, conf TEXT NOT NULL, models TEXT NOT NULL, decks TEXT NOT NULL,
  dconf TEXT NOT NULL, tags TEXT NOT NULL);
"""
NEW_TABLES = """
CREATE TABLE notetypes (id INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL,
  mtime_secs INTEGER NOT NULL, usn INTEGER NOT NULL, config BLOB NOT NULL);
CREATE TABLE fields (ntid INTEGER NOT NULL, ord INTEGER NOT NULL, name TEXT NOT NULL,
  config BLOB NOT NULL, PRIMARY KEY (ntid, ord)) WITHOUT ROWID;
CREATE TABLE decks (id INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL,
  mtime_secs INTEGER NOT NULL, usn INTEGER NOT NULL, common BLOB NOT NULL, kind BLOB NOT NULL);
"""


def collection(types, decks, notes, new=False):
    """types: {id: (name, [field names])}; decks: {id: name};
    notes: [(type id, [fields], deck id)]. The bytes of the database."""
    db = sqlite3.connect(":memory:")
    db.executescript(NOTES_AND_CARDS + (NEW_TABLES if new else ""))
    models = {} if new else {str(i): {"id": i, "name": n, "type": 0,
              "flds": [{"name": f, "ord": o} for o, f in enumerate(fs)]}
              for i, (n, fs) in types.items()}
    deck_json = {} if new else {str(i): {"id": i, "name": n} for i, n in decks.items()}
    db.execute("INSERT INTO col VALUES (1,0,0,0,11,0,0,0,'{}',?,?,'{}','{}')",
               ("" if new else json.dumps(models), "" if new else json.dumps(deck_json)))
    if new:
        for i, (n, fs) in types.items():
            db.execute("INSERT INTO notetypes VALUES (?,?,0,0,x'')", (i, n))
            for o, f in enumerate(fs):
                db.execute("INSERT INTO fields VALUES (?,?,?,x'')", (i, o, f))
        for i, n in decks.items():
            db.execute("INSERT INTO decks VALUES (?,?,0,0,x'',x'')", (i, n.replace("::", "\x1f")))
    for k, (mid, fields, did) in enumerate(notes, 1):
        db.execute("INSERT INTO notes VALUES (?,?,?,0,0,'',?,'',0,0,'')",
                   (1000 + k, "g%d" % k, mid, "\x1f".join(fields)))
        db.execute("INSERT INTO cards VALUES (?,?,?,0,0,0,0,0,0,0,0,0,0,0,0,0,0,'')",
                   (5000 + k, 1000 + k, did))
    db.commit()
    return db.serialize()


def raw_zstd(data, size=None):
    # A zstd frame of raw (stored) blocks: magic, a window of 128 KiB (or,
    # as Anki writes it, the size it unpacks to), then blocks of at most
    # 128 KiB, the last one marked.
    out = bytearray(struct.pack("<I", 0xFD2FB528))
    out += bytes([0x00, 0x38]) if size is None else b"\xe0" + struct.pack("<Q", size)
    chunks = [data[i:i + 131072] for i in range(0, len(data), 131072)] or [b""]
    for n, chunk in enumerate(chunks):
        header = (len(chunk) << 3) | (1 if n == len(chunks) - 1 else 0)
        out += struct.pack("<I", header)[:3] + chunk
    return bytes(out)


def package(name, members):
    path = os.path.join(work, name)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for member, data in members.items():
            z.writestr(member, data)
    return path


def run(path, *options):
    folder = os.path.join(work, "run%d" % len(os.listdir(work)))
    os.mkdir(folder)
    imported = subprocess.run([tool, "import", path, *options], cwd=folder,
                              capture_output=True, text=True)
    cards = None
    if imported.returncode == 0:
        out = subprocess.run([tool, "export", "A", "--exact"], cwd=folder,
                             capture_output=True, text=True, check=True).stdout
        cards = [tuple(line.split("\t")) for line in out.splitlines()[1:]]
    return imported, cards


def expect(what, path, options, cards=None, err=None, summary=None):
    imported, got = run(path, *options)
    if cards is not None and got != cards:
        failures.append("%s: cards %r, wanted %r; %s" % (what, got, cards, imported.stderr))
    if cards is None and imported.returncode != 1:
        failures.append("%s: exit %d, wanted 1" % (what, imported.returncode))
    for text, stream in ((err, imported.stderr), (summary, imported.stdout)):
        if text is not None and text not in stream:
            failures.append("%s: %r not in %r" % (what, text, stream))


BASIC = {1: ("Basic", ["Front", "Back"])}
CLOZE = {2: ("Cloze", ["Text", "Back Extra"])}
media_notes = [
    (1, ["<b>hola</b>", "hello&nbsp;world<br>again"], 10),
    (1, ["perro [sound:perro.mp3]", "<div>dog</div><img src=\"dog.jpg\">"], 10),
    (1, ["<style>b{}</style>gato", "cat &amp; kitten"], 10),
    (1, ["pez", ""], 10),
    (1, ["ave", "bird"], 10),
]
media_cards = [("hola", "hello world again"), ("perro", "dog"),
               ("gato", "cat & kitten"), ("ave", "bird")]
old = package("old.apkg", {"collection.anki2": collection(BASIC, {10: "Spanish"}, media_notes),
                           "media": "{}", "0": b"\xff\xd8 not an image"})
expect("old schema", old, [], media_cards,
       err="2 sound and image references left out of the texts",
       summary='4 cards written to SPANISH.DAT')
expect("old schema, warned", old, [], media_cards,
       err="1 note without both a term and a definition left out")
expect("--fields by name, in any case", old, ["--fields", "back,FRONT", "--name", "Back"],
       [(d, t) for t, d in media_cards])
expect("--fields not there", old, ["--fields", "Front,Verso"],
       err="no note type has the fields Front and Verso; the note types' fields are Basic: Front, Back")

two_decks = collection({**BASIC, **CLOZE}, {1: "Default", 10: "Spanish", 11: "Spanish::Verbs", 12: "Geography"}, [
    (1, ["uno", "one"], 10), (1, ["dos", "two"], 10), (1, ["ir", "to go"], 11),
    (1, ["ser", "to be"], 11),
    (2, ["{{c1::Paris}} is the capital of {{c2::France::a country}}", "extra"], 12),
    (2, ["{{c1::Lima}} lies in {{c1::Peru}}", ""], 12)])
decks = package("decks.apkg", {"collection.anki21": two_decks})


def listed(folder):
    """The topic list's (name, file) records, in order."""
    lines = open(os.path.join(folder, "DATLOC.DAT"), encoding="cp437", newline="").read().split("\r\n")
    return [(lines[1 + 2 * i], lines[2 + 2 * i]) for i in range(int(lines[0]))]


def exported(folder, topic):
    out = subprocess.run([tool, "export", topic, "--exact"], cwd=folder,
                         capture_output=True, text=True, check=True).stdout
    return [tuple(line.split("\t")) for line in out.splitlines()[1:]]


# Without --deck, each deck its own topic, added after those listed before
# in one change of the list.
folder = os.path.join(work, "several")
os.mkdir(folder)
with open(os.path.join(folder, "DATLOC.DAT"), "w", newline="") as f:
    f.write("1\r\nOld\r\nOLD.DAT\r\n")
with open(os.path.join(folder, "OLD.DAT"), "w", newline="") as f:
    f.write("1\r\nold\r\nalt\r\n")
imported = subprocess.run([tool, "import", decks], cwd=folder, capture_output=True, text=True)
wanted = [("Old", "OLD.DAT"), ("Geography", "GEOGRAPH.DAT"), ("Spanish", "SPANISH.DAT"),
          ("Spanish::Verbs", "SPANISHV.DAT")]
if imported.returncode != 0 or listed(folder) != wanted:
    failures.append("several decks: exit %d, list %r; %s" % (imported.returncode, listed(folder), imported.stderr))
else:
    for topic, cards in (("B", 3), ("C", 2), ("D", 2)):
        if len(exported(folder, topic)) != cards:
            failures.append("several decks: topic %s holds %r" % (topic, exported(folder, topic)))
    if exported(folder, "D") != [("ir", "to go"), ("ser", "to be")]:
        failures.append("several decks: the subdeck's topic holds %r" % (exported(folder, "D"),))
    if 'topic D "Spanish::Verbs" of DATLOC.DAT' not in imported.stdout or \
            "3 topics added to DATLOC.DAT, one for each deck of" not in imported.stdout:
        failures.append("several decks: summary %r" % imported.stdout)

# One deck that cannot be a topic stops them all: nothing is written.
bare = collection(BASIC, {10: "Spanish", 11: "Empty"},
                  [(1, ["uno", "one"], 10), (1, ["vacío", ""], 11)])
folder = os.path.join(work, "several-failed")
os.mkdir(folder)
imported = subprocess.run([tool, "import", package("bare.apkg", {"collection.anki2": bare})],
                          cwd=folder, capture_output=True, text=True)
if imported.returncode != 1 or os.listdir(folder) or "that is the deck Empty" not in imported.stderr:
    failures.append("a deck without cards: exit %d, left %r; %s"
                    % (imported.returncode, os.listdir(folder), imported.stderr))
expect("several decks, --name", decks, ["--name", "Mine"],
       err="--name names one topic, and the package holds 3 decks (Geography, Spanish, "
           "Spanish::Verbs); choose one with --deck NAME")
expect("a deck and its subdeck", decks, ["--deck", "Spanish"],
       [("uno", "one"), ("dos", "two"), ("ir", "to go"), ("ser", "to be")],
       summary='4 cards written to SPANISH.DAT')
expect("a subdeck, in any case", decks, ["--deck", "spanish::VERBS"], [("ir", "to go"), ("ser", "to be")],
       summary='"Spanish::Verbs"')
expect("cloze notes", decks, ["--deck", "Geography"],
       [("[...] is the capital of France", "Paris"), ("Paris is the capital of [a country]", "France"),
        ("[...] lies in [...]", "Lima, Peru")])
expect("no such deck", decks, ["--deck", "French"], err="no notes in a deck named French")
expect("a vocabulary file's option", decks, ["--lesson", "Verbs"],
       err="decks.apkg: error: --from, --to and --lesson choose in a vocabulary file (.kvtml), "
           "which this source is not")

newest = collection(BASIC, {1: "Default", 20: "Capitals"},
                    [(1, ["Oslo", "Norway"], 20), (1, ["Bern", "Switzerland"], 20),
                     (1, ["Rome", "Italy"], 20), (1, ["Kyiv", "Ukraine"], 20)], new=True)
stale = collection(BASIC, {1: "Default"}, [(1, ["Please update to the latest Anki version", "x"], 1)])
colpkg = package("backup.colpkg", {"collection.anki21b": raw_zstd(newest),
                                   "collection.anki2": stale})
expect("new schema, zstd, newest first", colpkg, [],
       [("Oslo", "Norway"), ("Bern", "Switzerland"), ("Rome", "Italy"), ("Kyiv", "Ukraine")],
       summary='4 cards written to CAPITALS.DAT')

with open(os.path.join(work, "text.apkg"), "w") as f:
    f.write("front\tback\n")
expect("not a zip", os.path.join(work, "text.apkg"), [], err="text.apkg: error: not an Anki package: not a zip file")
expect("no collection", package("empty.apkg", {"media": "{}"}), [],
       err="empty.apkg: error: a zip, but no Anki package: it holds no collection")
expect("not a database", package("junk.apkg", {"collection.anki21": b"x" * 4096}), [],
       err="junk.apkg: error: the package's collection cannot be read: it is not an SQLite database")
broken = bytearray(newest)
broken[100:4096] = b"\x55" * (4096 - 100)
expect("a damaged database", package("broken.apkg", {"collection.anki21": bytes(broken)}), [],
       err="broken.apkg: error: the package's collection cannot be read: ")
sized = package("sized.colpkg", {"collection.anki21b": raw_zstd(newest, len(newest))})
expect("zstd, its size given", sized, [],
       [("Oslo", "Norway"), ("Bern", "Switzerland"), ("Rome", "Italy"), ("Kyiv", "Ukraine")])
expect("zstd, a size too small given",
       package("short.colpkg", {"collection.anki21b": raw_zstd(newest, len(newest) - 1)}), [],
       err="short.colpkg: error: collection.anki21b cannot be unpacked: ")
expect("a damaged zstd frame", package("badzstd.apkg", {"collection.anki21b": raw_zstd(newest)[:-100]}), [],
       err="badzstd.apkg: error: collection.anki21b cannot be unpacked")

# A member that claims 3 GiB in both of its headers.
bomb = bytearray(open(package("bomb.apkg", {"collection.anki2": stale}), "rb").read())
claim = struct.pack("<I", 3 << 30)
local = bomb.index(b"PK\x03\x04")
bomb[local + 22:local + 26] = claim
central = bomb.index(b"PK\x01\x02")
bomb[central + 24:central + 28] = claim
open(os.path.join(work, "bomb.apkg"), "wb").write(bomb)
expect("a zip bomb", os.path.join(work, "bomb.apkg"), [],
       err="bomb.apkg: error: collection.anki2 claims 3072 MiB, more than a collection this tool reads")
cut = open(package("cut.apkg", {"collection.anki2": stale}), "rb").read()
open(os.path.join(work, "cut.apkg"), "wb").write(cut[:len(cut) // 2])
expect("a zip cut short", os.path.join(work, "cut.apkg"), [], err="cut.apkg: error: not an Anki package")


# A deflated member whose packed bytes were damaged, and one whose CRC, in
# both headers, is not that of its bytes.
def damaged(name, change):
    data = bytearray(open(package(name, {"collection.anki2": newest}), "rb").read())
    start = 30 + struct.unpack("<H", data[26:28])[0] + struct.unpack("<H", data[28:30])[0]
    packed = struct.unpack("<I", data[18:22])[0]
    change(data, start, packed, data.index(b"PK\x01\x02"))
    open(os.path.join(work, name), "wb").write(data)
    return os.path.join(work, name)


def scramble(data, start, packed, central):
    data[start + packed // 2:start + packed // 2 + 64] = b"\x55" * 64


def wrong_crc(data, start, packed, central):
    data[14] ^= 1
    data[central + 16] ^= 1


expect("damaged packed bytes", damaged("scrambled.apkg", scramble), [],
       err="scrambled.apkg: error: collection.anki2 cannot be unpacked: ")
expect("a CRC that does not match", damaged("crc.apkg", wrong_crc), [],
       err="crc.apkg: error: collection.anki2 cannot be unpacked: CRC error")

if failures:
    sys.exit("FAIL:\n" + "\n".join(failures))
print("Anki packages imported, and broken ones refused")
PY
