"""Answers question screens the way a user does: by finding the choice that
shows the asked term's own definition, read from the topic file itself."""

import os
import re
import unicodedata


def _fields(data):
    """The text fields of a data file: blanks skipped before a field, quoted
    texts, commas and CR LF as separators, LF dropped, trailing blanks cut."""
    data = data.split(b"\x1a", 1)[0].replace(b"\x00", b"")
    fields, i, n = [], 0, len(data)
    while True:
        while i < n and data[i:i + 1] == b" ":
            i += 1
        if i >= n:
            return fields
        if data[i:i + 1] == b'"':
            end = data.find(b'"', i + 1)
            end = n if end < 0 else end
            fields.append(data[i + 1:end])
            i = end + 1
            while i < n and data[i:i + 1] == b" ":
                i += 1
            if data[i:i + 1] == b",":
                i += 1
            elif data[i:i + 1] == b"\r":
                i += 2 if data[i + 1:i + 2] == b"\n" else 1
            continue
        m = re.compile(rb"[,\r]").search(data, i)
        end = n if m is None else m.start()
        fields.append(data[i:end].replace(b"\n", b"").rstrip(b" ").lstrip(b"\t"))
        i = end if m is None else end + 1
        if m is not None and data[end:end + 1] == b"\r" and data[i:i + 1] == b"\n":
            i += 1


def find_file(folder, name):
    """The file under `folder` whose path ("\\" or "/" between the parts)
    matches `name` without regard to case."""
    path = folder
    for part in name.replace("\\", "/").split("/"):
        match = [e for e in os.listdir(path) if e.upper() == part.upper()]
        if not match:
            raise FileNotFoundError(os.path.join(path, part))
        path = os.path.join(path, match[0])
    return path


BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def _read_fields(path, encoding):
    """The fields of a data file and their encoding: UTF-8 for a file that
    starts with the byte-order mark (which is then no part of them),
    `encoding` otherwise."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(BYTE_ORDER_MARK):
        return _fields(data[len(BYTE_ORDER_MARK):]), "utf-8"
    return _fields(data), encoding


def read_topic_list(folder, encoding):
    """[(name, file name)] of DATLOC.DAT, at most 18 topics."""
    fields, encoding = _read_fields(find_file(folder, "DATLOC.DAT"), encoding)
    count = min(int(fields[0]), 18)
    return [(fields[1 + 2 * i].decode(encoding), fields[2 + 2 * i].decode(encoding))
            for i in range(count)]


def read_topic(folder, file_name, encoding):
    """{term: definition} of a topic file."""
    fields, encoding = _read_fields(find_file(folder, file_name), encoding)
    count = int(fields[0])
    return {fields[1 + 2 * i].decode(encoding): fields[2 + 2 * i].decode(encoding)
            for i in range(count)}


def _same(a, b):
    return a.split() == b.split()


def read_question_rows(rows):
    """(term, {letter: the rows of its choice}) of a question screen given as
    its rows, from the term down to "Which choice is most correct?"."""
    ask = max(i for i, row in enumerate(rows) if row.rstrip() == "Which choice is most correct?")
    first = next(i for i, row in enumerate(rows[:ask]) if row.startswith("A:"))
    # The rows above the blank row before choice A hold the term and its colon.
    term = "".join(row.rstrip() for row in rows[:first - 1])
    choices, letter, lines = {}, None, []
    for row in rows[first:ask] + [""]:
        if letter is None and re.match(r"[A-D]:", row):
            letter, lines = row[0], [row]
        elif letter is not None and row.strip() == "":
            choices[letter] = lines
            letter = None
        elif letter is not None:
            lines.append(row)
    assert term.endswith(":"), "no term row in %r" % rows
    return term[:-1], choices


def read_question(rows):
    """(term, {letter: choice text}) of a question screen given as its rows:
    each choice's rows joined by one blank, without the letter."""
    term, choices = read_question_rows(rows)
    return term, {k: " ".join(lines)[2:] for k, lines in choices.items()}


def right_letter(rows, topic):
    """The letter whose choice shows the asked term's own definition."""
    term, choices = read_question(rows)
    definition = topic[term]
    letters = [k for k, text in sorted(choices.items()) if _same(text, definition)]
    assert len(letters) == 1, "term %r: definition %r among %r" % (term, definition, choices)
    return term, letters[0]


def columns(text):
    """The columns a terminal gives `text`: two for a wide or fullwidth
    character, none for a combining mark or a format character."""
    def width(c):
        if unicodedata.combining(c) or unicodedata.category(c) in ("Mn", "Me", "Cf"):
            return 0
        return 2 if unicodedata.east_asian_width(c) in "WF" else 1
    return sum(width(c) for c in text)


def checked_letter(rows, topic):
    """right_letter, after checking how the screen wraps the choices: no row
    past column 80, every choice's rows, joined by one blank each (the blank
    dropped at each cut), exactly a definition of the topic, and a row cut
    only where the next word would not have fitted on it."""
    for row in rows:
        assert columns(row) <= 80, "a row of %d columns: %r" % (columns(row), row)
    term, choices = read_question_rows(rows)
    definitions = set(topic.values())
    for letter, lines in sorted(choices.items()):
        text = " ".join(lines)
        assert text[2:4] == "  " and text[4:] in definitions, \
            "choice %s is not cut at blanks: %r" % (letter, lines)
        for row, after in zip(lines, lines[1:]):
            assert columns(row) + 1 + columns(after.split(" ")[0]) > 80, \
                "choice %s is cut before the row is full: %r" % (letter, lines)
    return right_letter(rows, topic)


def wrong_letter(right):
    return "ABCD"[("ABCD".index(right) + 1) % 4]


def _main(argv):
    """For shell tests. `topic FOLDER`: the letter, the file name and the term
    count of the topic with the longest definition, tab-separated.
    `answer FOLDER FILE`: reads a question screen from standard input and
    prints the asked term and the right letter, tab-separated;
    `checked-answer FOLDER FILE` does so after checked_letter's checks, and
    fails with what it found wrong."""
    import sys
    if argv[1] == "topic":
        topics = read_topic_list(argv[2], "cp437")
        sizes = [(max(len(d) for d in read_topic(argv[2], f, "cp437").values()), i)
                 for i, (_, f) in enumerate(topics)
                 if len(read_topic(argv[2], f, "cp437")) >= 4]
        i = max(sizes)[1]
        name, file_name = topics[i]
        print("\t".join(["ABCDEFGHIJKLMNOPQR"[i], name, file_name,
                         str(len(read_topic(argv[2], file_name, "cp437")))]))
    elif argv[1] == "answer":
        topic = read_topic(argv[2], argv[3], "cp437")
        term, letter = right_letter(sys.stdin.read().split("\n"), topic)
        print("%s\t%s" % (term, letter))
    elif argv[1] == "checked-answer":
        topic = read_topic(argv[2], argv[3], "cp437")
        try:
            term, letter = checked_letter(sys.stdin.read().split("\n"), topic)
        except AssertionError as problem:
            sys.exit(str(problem))
        print("%s\t%s" % (term, letter))
    elif argv[1] == "terms":
        print("\n".join(read_topic(argv[2], argv[3], "cp437")))


if __name__ == "__main__":
    import sys
    _main(sys.argv)
