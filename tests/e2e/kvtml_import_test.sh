#!/usr/bin/env bash
# Every vocabulary file Debian ships with its word quiz and its learning
# programs' data that holds four cards or more becomes a topic with one
# import command, and its cards read back (export) text by text as an
# independent reading of the XML gives them. The packages are fetched with
# apt-get download and unpacked (dpkg-deb -x) into the build folder, once;
# nothing is installed.
set -euo pipefail

bin=$(realpath "$1")
tool=$(realpath "${QUILLORY_TOPIC:-$(dirname "$bin")/quillory-topic}")
store=$(dirname "$bin")/kvtml-store
packages=(kwordquiz kdeedu-kvtml-data)

skip() { echo "SKIP: $*" >&2; exit 77; }

if [[ ! -e $store/ready ]]; then
  command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null ||
    skip "apt-get and dpkg-deb are needed to fetch the vocabulary files"
  rm -rf "$store" && mkdir -p "$store/debs"
  (cd "$store/debs" && apt-get download -qq "${packages[@]}") >"$store/fetch.log" 2>&1 ||
    skip "apt-get download failed: $(grep -v '^W:' "$store/fetch.log" | tail -n 3 | tr '\n' ' ')"
  for deb in "$store"/debs/*.deb; do
    dpkg-deb -x "$deb" "$store/root" || { echo "FAIL: could not unpack $deb" >&2; exit 1; }
  done
  touch "$store/ready"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$tool" "$store/root" "$dir" <<'PY'
import codecs, csv, io, os, subprocess, sys
import xml.etree.ElementTree as ET

tool, root, work = sys.argv[1:4]


def clean(text):
    # The import's rules for every text: a line break is a blank, blanks
    # at the ends go.
    text = (text or "").replace("\r\n", " ").replace("\n", " ").replace("\r", " ")
    text = text.strip(" ")
    # A topic's quoted field (one that starts with a quotation mark or TAB,
    # or holds a comma) cannot hold a quotation mark: it becomes an
    # apostrophe, with a warning.
    if '"' in text and (text[0] in '"\t' or "," in text):
        text = text.replace('"', "'")
    return text


def content(element):
    return "".join(element.itertext()) if element is not None else ""


# Bytes that are not UTF-8 are Latin-1, as older vocabulary programs wrote
# them whatever the file declared.
codecs.register_error("latin1", lambda e: (e.object[e.start:e.start + 1].decode("latin-1"), e.start + 1))


def expected_cards(path):
    raw = open(path, "rb").read()
    text = raw.decode("utf-8", errors="latin1")
    kvtml = ET.fromstring(text)
    pairs = []
    if kvtml.find("entries") is None:
        for e in kvtml.findall("e"):
            pairs.append((content(e.find("o")), content(e.find("t"))))
    else:
        ids = [i.get("id") for i in kvtml.findall("identifiers/identifier")]
        for entry in kvtml.findall("entries/entry"):
            texts = {t.get("id"): t for t in entry.findall("translation")}
            term = texts.get(ids[0])
            if len(ids) == 1:
                pairs.append((content(term.find("text")) if term is not None else "",
                              content(term.find("comment")) if term is not None else ""))
            else:
                other = texts.get(ids[1])
                pairs.append((content(term.find("text")) if term is not None else "",
                              content(other.find("text")) if other is not None else ""))
    cards = [(clean(t), clean(d)) for t, d in pairs]
    return [c for c in cards if c[0] and c[1]], text.encode() != raw


files = sorted(os.path.join(d, f) for d, _, names in os.walk(root)
               for f in names if f.endswith(".kvtml"))
if len(files) < 300:
    sys.exit("FAIL: only %d vocabulary files unpacked" % len(files))
checked = failed = 0
latin1 = 0
for n, path in enumerate(files):
    cards, not_utf8 = expected_cards(path)
    if len(cards) < 4:
        continue
    folder = os.path.join(work, str(n))
    os.mkdir(folder)
    run = subprocess.run([tool, "import", path, "--name", "Words", "--file", "WORDS.DAT"],
                         cwd=folder, capture_output=True, text=True)
    if run.returncode != 0:
        print("FAIL: %s: import: %s" % (path, run.stderr), file=sys.stderr)
        failed += 1
        continue
    if not_utf8:
        latin1 += 1
        if "read as Latin-1 (ISO 8859-1)" not in run.stderr:
            print("FAIL: %s is not UTF-8, and the import says %r" % (path, run.stderr), file=sys.stderr)
            failed += 1
    back = subprocess.run([tool, "export", "A", "--format", "csv", "--exact"],
                          cwd=folder, capture_output=True, text=True, check=True)
    rows = list(csv.reader(io.StringIO(back.stdout, newline="")))[1:]
    got = [tuple(r) for r in rows]
    if got != cards:
        wrong = next(i for i in range(max(len(got), len(cards)))
                     if i >= len(got) or i >= len(cards) or got[i] != cards[i])
        print("FAIL: %s: card %d reads back as %r, the file holds %r"
              % (path, wrong + 1, got[wrong] if wrong < len(got) else None,
                 cards[wrong] if wrong < len(cards) else None), file=sys.stderr)
        failed += 1
    checked += 1
if failed:
    sys.exit("FAIL: %d of %d vocabulary files" % (failed, checked))
if checked < 250:
    sys.exit("FAIL: only %d files hold four cards" % checked)
print("%d vocabulary files imported and read back (%d not UTF-8)" % (checked, latin1))
PY
