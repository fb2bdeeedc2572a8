#!/usr/bin/python3
"""Makes the README's pictures from the real program: runs it in an 80 by 25
tmux pane on the examples, drills the computing topic, and renders the
question screen (with its verdict) and the score report as PNG files.

Usage: scripts/screenshots.py PROGRAM OUTPUT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOCKET = f"quillory-shots-{os.getpid()}"


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, *args], check=True,
                          capture_output=True, text=True).stdout


def screen(colours=False):
    return tmux("capture-pane", "-p", *(["-e"] if colours else []))


def wait_until(ready, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = screen()
        if ready(shown):
            return shown
        time.sleep(0.05)
    raise SystemExit(f"timed out; the screen shows:\n{screen()}")


def wait_for(text):
    return wait_until(lambda shown: text in shown)


def at_question(shown):
    return "Which choice is most correct?" in shown and "Press any key" not in shown


def keys(*k):
    tmux("send-keys", *k)


def definitions(topic_file):
    """Term -> definition, for a topic written one field to a line."""
    with open(topic_file, "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")
    count = int(lines[0])
    fields = [line.strip().strip('"') for line in lines[1:1 + 2 * count]]
    return dict(zip(fields[0::2], fields[1::2]))


def right_letter(shown, known):
    rows = shown.split("\n")
    term = rows[0].rstrip().rstrip(":")
    start = known[term][:40]
    for row in rows:
        if len(row) > 4 and row[1:4] == ":  " and row[4:].startswith(start):
            return row[0].lower()
    raise SystemExit(f"no choice holds the definition of {term!r}:\n{shown}")


def render(name, output_dir):
    capture = os.path.join(output_dir, name + ".txt")
    with open(capture, "w", encoding="utf-8") as f:
        f.write(screen(colours=True))
    subprocess.run([os.path.join(HERE, "render_screen.py"), capture,
                    os.path.join(output_dir, name + ".png")], check=True)
    os.remove(capture)


def main():
    program, output_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(output_dir, exist_ok=True)
    work = tempfile.mkdtemp()
    try:
        shutil.copytree(os.path.join(HERE, "..", "examples"), os.path.join(work, "examples"))
        tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
             "-c", os.path.join(work, "examples"),
             f"env TERM=xterm-256color LANG=C.UTF-8 {program}; sleep 60")
        wait_for("(y/N)")
        keys("n")
        wait_for("(r/S)")
        keys("s")
        wait_for("Select a topic")
        keys("c")
        known = definitions(os.path.join(work, "examples", "COMPUTNG.DAT"))
        wrong_given = False
        question_shot = False
        while True:
            shown = wait_until(lambda s: at_question(s) or "percent correctly." in s)
            if "percent correctly." in shown:
                render("score-report", output_dir)
                break
            letter = right_letter(shown, known)
            if not wrong_given:
                # One wrong answer first, so the report shows both counts.
                letter = "abcd"[("abcd".index(letter) + 1) % 4]
            keys(letter)
            shown = wait_for("Press any key to proceed.")
            if wrong_given and not question_shot:
                render("question-screen", output_dir)
                question_shot = True
            wrong_given = True
            keys("Space")
    finally:
        subprocess.run(["tmux", "-L", SOCKET, "kill-server"], capture_output=True)
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
