"""sound_ends.py PROGRAM LABDIR LAB STORE ROUTE [--filler] [--cases a,b,...]

The program's end and its sound when a desktop's sound server misbehaves,
on one route (ROUTE: pulse, pw-alsa or pw-pulse) of a server that the sound
lab (LAB: its folder; STORE: where it keeps the servers) started in LABDIR:

- hung: the server is stopped (SIGSTOP: its socket still accepts) while a
  session plays, and the program is ended by its quit answer, the end of its
  input, SIGTERM, SIGHUP and a closed terminal: each time it is gone within
  a second;
- hung-first: the server was stopped before the sound was turned on; the end
  of input ends it within a second all the same;
- silent: the route's socket accepts and never answers; the same;
- late: no server when the sound is turned on; once it has started, the
  next answer's tones are heard, whole;
- back: the server stops for 3 s while tones wait for it and runs again:
  the next answer sounds whole, and nothing of the answers given meanwhile
  is heard late, neither what the player held nor what it had handed to
  the server's client library (the pulse plugin's libpulse) or its stream.

It prints the time each end took and the tones heard. Every wait is for a
condition with a generous time-out."""

import os
import pty
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import tty

here = os.path.dirname(os.path.abspath(__file__))
args = sys.argv[1:]
program, labdir, lab, store, route = args[:5]
program = os.path.abspath(program)
options = args[5:]
sys.path.insert(0, here)
sys.path.insert(0, lab)
import review_answers as ra  # noqa: E402
import sound_capture  # noqa: E402
from sound_lab import lab_env  # noqa: E402

TIMEOUT = 60.0
END_LIMIT = 1.0  # seconds from the end's cause to the process gone
CASES = ["hung", "hung-first", "silent", "late", "back"]
if "--cases" in options:
    CASES = options[options.index("--cases") + 1].split(",")
children = []
last_recorder = None
stopped = []  # server processes stopped by this script


def fail(message):
    resume_server()
    if os.environ.get("SOUND_ENDS_DEBUG") and last_recorder:
        print(sound_capture.shown(last_recorder.tones()), file=sys.stderr)
    for child in children:
        if child.poll() is None:
            child.kill()
    sys.exit("FAIL: %s" % message)


def server_pids():
    with open(os.path.join(labdir, "pids")) as f:
        return [int(p) for p in f.read().split()]


def stop_server():
    for pid in server_pids():
        os.kill(pid, signal.SIGSTOP)
        stopped.append(pid)


def resume_server():
    while stopped:
        try:
            os.kill(stopped.pop(), signal.SIGCONT)
        except ProcessLookupError:
            pass


def lab_command(*words):
    done = subprocess.run(["bash", os.path.join(lab, "lab.sh")] + list(words),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    if done.returncode != 0:
        fail("lab.sh %s: %s" % (" ".join(words), done.stdout.decode()[-300:]))


def server_up():
    command = "pulse-up" if route == "pulse" else "pw-up"
    mode = [] if route == "pulse" else ["alsa" if route == "pw-alsa" else "pulse"]
    lab_command(command, labdir, store, *mode)


class Session:
    """The program on a pipe, or on a terminal (TERM=dumb: the plain stream
    form, read raw from the terminal) whose closing is the end."""

    def __init__(self, folder, on_terminal=False, home=None, env=None):
        env = dict(env or lab_env(labdir), HOME=home or os.path.join(labdir, "home"))
        self.master = None
        if on_terminal:
            self.master, slave = pty.openpty()
            tty.setraw(slave)  # the bytes as the program writes them
            env["TERM"] = "dumb"
            self.proc = subprocess.Popen(
                [program], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                cwd=folder, env=env, start_new_session=True,
                preexec_fn=lambda: __import__("fcntl").ioctl(0, __import__("termios").TIOCSCTTY, 0))
            os.close(slave)
            self.read_fd = self.write_fd = self.master
        else:
            self.proc = subprocess.Popen(
                [program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=subprocess.DEVNULL, cwd=folder, bufsize=0, env=env)
            self.read_fd = self.proc.stdout.fileno()
            self.write_fd = self.proc.stdin.fileno()
        children.append(self.proc)
        self.out = b""
        self.seen = 0

    def wait_for(self, text):
        needle = text.encode("latin-1")
        deadline = time.monotonic() + TIMEOUT
        while self.out.find(needle, self.seen) < 0:
            left = deadline - time.monotonic()
            if left <= 0:
                fail("no %r within %d s" % (text, TIMEOUT))
            ready, _, _ = select.select([self.read_fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.read_fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    fail("the output ended before %r" % text)
                self.out += chunk
        end = self.out.find(needle, self.seen) + len(needle)
        part, self.seen = self.out[self.seen:end], end
        return part.decode("latin-1")

    def send(self, keys):
        os.write(self.write_fd, keys.encode("latin-1"))

    def start(self, sound=True):
        self.wait_for("(y/N)")
        self.send("y" if sound else "n")
        self.wait_for("(r/S)")
        self.send("s")
        self.wait_for("A. Words")
        self.send("a")
        self.wait_for("Reading .\\WORDS.DAT\r\n")
        self.rows = self.wait_for("Which choice is most correct?").split("\r\n")

    def answer(self, wrong=False):
        """Answers the question on the screen; the next screen's text."""
        _, right = ra.right_letter(self.rows, topic)
        self.send((ra.wrong_letter(right) if wrong else right).lower())
        self.wait_for("Press any key to proceed.")
        self.send(" ")
        text = ""
        while True:
            ready, _, _ = select.select([self.read_fd], [], [], TIMEOUT)
            if not ready:
                fail("nothing after the answer within %d s" % TIMEOUT)
            chunk = os.read(self.read_fd, 65536)
            if not chunk:
                fail("the output ended after an answer")
            self.out += chunk
            text = self.out[self.seen:].decode("latin-1")
            if "Press any key to proceed." in text:  # the score report
                self.wait_for("Press any key to proceed.")
                self.send(" ")
                continue
            if "Which choice is most correct?" in text or "(Q/r)" in text:
                break
        if "(Q/r)" in text:
            self.wait_for("(Q/r)")
            return "end of pass"
        self.rows = self.wait_for("Which choice is most correct?").split("\r\n")
        return "question"

    def end_by(self, how):
        """Ends the program as `how` says; seconds until it was gone."""
        start = time.monotonic()
        if how == "quit":
            self.send("q")
        elif how == "end of input":
            if self.master is None:
                self.proc.stdin.close()
            else:
                self.send("\x04")
        elif how == "SIGTERM":
            self.proc.send_signal(signal.SIGTERM)
        elif how == "SIGHUP":
            self.proc.send_signal(signal.SIGHUP)
        elif how == "closed terminal":
            os.close(self.master)
            self.master = None
        try:
            self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("%s: the program did not end within %d s" % (how, TIMEOUT))
        took = time.monotonic() - start
        if self.master is not None:
            os.close(self.master)
        return took


def check_end(what, took):
    if took > END_LIMIT:
        fail("%s: the program took %.2f s to end, want at most %.1f s" % (what, took, END_LIMIT))
    return "%s %.0f ms" % (what, took * 1000)


def hung():
    ends = []
    for how in ["quit", "end of input", "SIGTERM", "SIGHUP", "closed terminal"]:
        s = Session(folder, on_terminal=how == "closed terminal")
        s.start()
        s.answer()
        stop_server()
        while s.answer() != "end of pass":
            pass
        if how != "quit":
            # Sound wanted again while the server is stopped: its open waits.
            s.send("r")
            s.wait_for("(y/N)")
            s.send("y")
            s.wait_for("(r/S)")
        ends.append(check_end(how, s.end_by(how)))
        resume_server()
    return "server stopped during the session: " + ", ".join(ends)


def hung_first():
    stop_server()
    s = Session(folder)
    s.start()
    s.answer()
    s.answer(wrong=True)
    took = s.end_by("end of input")
    resume_server()
    return "server stopped before the sound was on: " + check_end("end of input", took)


def silent():
    """A socket in the route's place that accepts and never answers."""
    quiet = tempfile.mkdtemp()
    path = os.path.join(quiet, "socket")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(16)
    held = []
    threading.Thread(target=lambda: [held.append(listener.accept()) for _ in iter(int, 1)],
                     daemon=True).start()
    home = os.path.join(quiet, "home")
    os.mkdir(home)
    with open(os.path.join(labdir, "home", ".asoundrc")) as f:
        conf = f.read()
    for server in (os.path.join(labdir, "run", "pulse", "native"),
                   os.path.join(labdir, "run", "pipewire-0")):
        conf = conf.replace(server, path)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write(conf)
    # The lab's top configuration, loading this .asoundrc instead.
    with open(os.path.join(labdir, "alsa.conf")) as f:
        top = f.read().replace(os.path.join(labdir, "home", ".asoundrc"),
                               os.path.join(home, ".asoundrc"))
    with open(os.path.join(quiet, "alsa.conf"), "w") as f:
        f.write(top)
    env = dict(lab_env(labdir), PULSE_SERVER="unix:" + path,
               ALSA_CONFIG_PATH=os.path.join(quiet, "alsa.conf"))
    s = Session(folder, home=home, env=env)
    s.start()
    s.answer()
    s.answer(wrong=True)
    took = s.end_by("end of input")
    if not held:
        fail("silent socket: the program never connected to it")
    return "a socket that never answers: " + check_end("end of input", took)


def late():
    lab_command("down", labdir)
    s = Session(folder)
    s.start()
    s.answer()  # no server: no sound
    server_up()
    started = time.monotonic()
    recorder = sound_capture.Recorder(labdir, "--filler" in options)
    # A failed open is tried again at most once a second.
    time.sleep(max(0.0, started + 1.1 - time.monotonic()))
    s.answer()
    heard = recorder.wait_for_tones(2)
    s.end_by("end of input")
    recorder.stop()
    sound_capture.check(heard[:2], sound_capture.RIGHT, "after the server started")
    return "server started after the sound was on: the next answer heard whole (%s)" % (
        sound_capture.shown(heard))


def back():
    """The tones asked for while the server was stopped, held by the player
    or already handed to the server's stream, are never played late."""
    global last_recorder
    recorder = last_recorder = sound_capture.Recorder(labdir, "--filler" in options)
    s = Session(folder)
    s.start()
    s.answer()
    first = recorder.wait_for_tones(2)
    stop_server()
    s.answer()  # handed to the server's stream
    s.answer(wrong=True)  # held by the player
    # The server away for longer than a stream may take nothing while its
    # server plays on (the player's stall limit, 2 s): a stream that only
    # lags is not away, and its tones are played late.
    time.sleep(3.0)
    resume_server()
    # A user reading the verdicts meanwhile. A stream that took nothing is
    # given up only once it has taken nothing again after a restart: twice
    # the player's stall limit of 2 s.
    time.sleep(4.5)
    s.answer()
    recorder.wait_until("the answer after the server ran again", lambda: (
        recorder.tones()[len(first):][-2:] and
        sound_capture.matches(recorder.tones()[-2:], sound_capture.RIGHT) and
        recorder.quiet_for(0.3)))
    s.end_by("end of input")
    heard = recorder.tones()
    recorder.stop()
    late = heard[len(first):-2]
    if late:
        fail("tones asked for while the server was stopped were played late: %s" % (
            sound_capture.shown(late)))
    return ("server stopped with tones waiting, then running again: the next answer "
            "whole, nothing played late")


folder = tempfile.mkdtemp()
words = ["Word%02d" % i for i in range(1, 7)]
with open(os.path.join(folder, "DATLOC.DAT"), "wb") as f:
    f.write(b"1\r\nWords\r\nWORDS.DAT\r\n")
with open(os.path.join(folder, "WORDS.DAT"), "wb") as f:
    f.write(b"%d\r\n" % len(words))
    for w in words:
        f.write(("%s\r\nThe meaning of %s\r\n" % (w, w.lower())).encode())
topic = ra.read_topic(folder, "WORDS.DAT", "latin-1")

results = []
for case in CASES:
    results.append({"hung": hung, "hung-first": hung_first, "silent": silent,
                    "late": late, "back": back}[case]())
print("; ".join(results))
