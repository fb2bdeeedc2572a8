"""sound_routes.py PROGRAM LABDIR LAB STORE ROUTE [--filler] [--seed N] [--answers N] [--no-restart]

One sound route of a desktop (ROUTE: pulse, pw-alsa or pw-pulse), through a
server that the sound lab (LAB: its folder, for lab.sh and the tone analyser;
STORE: where it keeps the servers it unpacked) started in LABDIR, its sink recorded from its monitor at the recorder's
default latency:

1. with the sound off the program maps no sound library at all;
2. with the sound on it maps the ALSA plugin of the route (pipewire's for
   pw-alsa, pulse's otherwise), and twenty answers at a varied pace (keys
   0 to 700 ms apart, so that tones queue behind each other; two wrong
   answers never closer than their tone) are heard whole, each tone within
   half a millisecond of its length, in order, none joined or cut;
3. the server is stopped and started again mid-session: the tones from the
   second answer after its return are heard whole.

It prints, beside the verdict, the program's CPU time and context switches
from 1 s to 3 s after the last tone and its resident memory with the sound
on. Every wait is for a condition with a generous time-out."""

import os
import random
import select
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

RATE = 48000
TIMEOUT = 60.0  # seconds per wait: generous for a loaded machine
TOLERANCE = RATE // 2000  # half a millisecond
RIGHT = [(200, 2718), (300, 2719)]
WRONG = [(60, 5437)]
WRONG_SECONDS = 5437 / RATE
PLUGIN = {"pulse": "libasound_module_pcm_pulse.so",
          "pw-alsa": "libasound_module_pcm_pipewire.so",
          "pw-pulse": "libasound_module_pcm_pulse.so"}

args = sys.argv[1:]
# --no-restart leaves out the server's restart (for long series of sessions).
program, labdir, lab, store, route = args[:5]
program = os.path.abspath(program)
options = args[5:]
filler_wanted = "--filler" in options
# The pace comes from a seed, so that a failing session can be run again.
seed = int(options[options.index("--seed") + 1]) if "--seed" in options else 2008
answers = int(options[options.index("--answers") + 1]) if "--answers" in options else 20
pace = random.Random(seed)
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, lab)
import analyse_tones  # noqa: E402  (the lab's)
import review_answers as ra  # noqa: E402
from sound_lab import lab_env as lab_env_of  # noqa: E402

children = []
recorder = None


def lab_env():
    return lab_env_of(labdir)


def fail(message):
    if recorder:
        for s in recorder.segments():
            print("%s at %.1f ms for %d samples%s" % (
                s["kind"], s["start_ms"], s["samples"],
                " (%.0f Hz)" % s["freq_hz"] if s["freq_hz"] else ""), file=sys.stderr)
    for child in children:
        if child.poll() is None:
            child.kill()
    sys.exit("FAIL (seed %d): %s" % (seed, message))


def wait_until(what, done, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while not done():
        if time.monotonic() > deadline:
            fail("%s: not within %d s" % (what, timeout))
        time.sleep(0.05)


class Recorder:
    """What the sink plays, from its monitor, with a silent stream beside it
    on PulseAudio (whose null sink rewinds for a low-latency client alone and
    so cuts starts in the capture, not in what it plays)."""

    def __init__(self):
        env = lab_env()
        self.filler = None
        if filler_wanted:
            self.filler = subprocess.Popen(
                ["pacat", "-d", "cap", "--raw", "--format=s16le", "--rate=48000",
                 "--channels=2"], stdin=subprocess.PIPE, env=env)
            children.append(self.filler)
            threading.Thread(target=self._feed, daemon=True).start()
        self.proc = subprocess.Popen(
            ["parec", "-d", "cap.monitor", "--raw", "--format=s16le", "--rate=48000",
             "--channels=2"], stdout=subprocess.PIPE, env=env)
        children.append(self.proc)
        self.captured = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        # The monitor's first blocks can be lost: go on once it records.
        wait_until("the recording to start", lambda: len(self.captured) >= RATE * 2)

    def _feed(self):
        try:
            while self.filler.poll() is None:
                self.filler.stdin.write(bytes(RATE * 4 // 10))
                self.filler.stdin.flush()
        except (BrokenPipeError, ValueError, OSError):
            pass

    def _read(self):
        while True:
            chunk = os.read(self.proc.stdout.fileno(), 1 << 16)
            if not chunk:
                return
            with self.lock:
                self.captured.extend(chunk)

    def segments(self):
        with self.lock:
            data = bytes(self.captured)
        n = len(data) // 4
        left = [v / 32768.0 for v in struct.unpack("<%dh" % (2 * n), data[:4 * n])[0::2]]
        return analyse_tones.analyse(left, RATE, 0.01, 1.0, 0.03)

    def tones(self):
        return [(round(s["freq_hz"] or 0), s["samples"])
                for s in self.segments() if s["kind"] == "tone"]

    def quiet_after(self, count, seconds):
        """At least `count` tones heard, and silence for `seconds` after them."""
        segs = self.segments()
        return (sum(1 for s in segs if s["kind"] == "tone") >= count and
                segs[-1]["kind"] == "silence" and segs[-1]["samples"] >= RATE * seconds)

    def stop(self):
        for child in (self.proc, self.filler):
            if child and child.poll() is None:
                child.send_signal(signal.SIGINT)
                try:
                    child.wait(timeout=TIMEOUT)
                except subprocess.TimeoutExpired:
                    child.kill()
        self.reader.join(timeout=TIMEOUT)


def shown(tones):
    return ", ".join("%d Hz %d" % t for t in tones)


def check_tones(heard, want, what):
    if len(heard) != len(want):
        fail("%s: heard %d tones, want %d (a cut splits a tone, a silence at a join "
             "too): heard %s; want %s" % (what, len(heard), len(want), shown(heard), shown(want)))
    for i, ((hz, samples), (want_hz, want_samples)) in enumerate(zip(heard, want)):
        if abs(hz - want_hz) > want_hz * 0.03 or abs(samples - want_samples) > TOLERANCE:
            fail("%s: tone %d is %d Hz for %d samples, want %d Hz for %d: heard %s" % (
                what, i + 1, hz, samples, want_hz, want_samples, shown(heard)))


class Session:
    def __init__(self, folder, topic):
        self.topic = topic
        self.proc = subprocess.Popen(
            [program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, cwd=folder, bufsize=0,
            env=dict(lab_env(), HOME=os.path.join(labdir, "home")))
        children.append(self.proc)
        self.out = b""
        self.seen = 0
        # When the last queued tone ends on the program's schedule, and
        # whether it is a wrong answer's.
        self.schedule_end = 0.0
        self.last_wrong = False

    def wait_for(self, text):
        needle = text.encode("latin-1")
        deadline = time.monotonic() + TIMEOUT
        while self.out.find(needle, self.seen) < 0:
            left = deadline - time.monotonic()
            if left <= 0:
                fail("no %r within %d s" % (text, TIMEOUT))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    fail("the output ended before %r" % text)
                self.out += chunk
        end = self.out.find(needle, self.seen) + len(needle)
        part, self.seen = self.out[self.seen:end], end
        return part.decode("latin-1")

    def send(self, keys):
        self.proc.stdin.write(keys.encode("latin-1"))
        self.proc.stdin.flush()

    def maps(self):
        with open("/proc/%d/maps" % self.proc.pid) as f:
            return f.read()

    def start(self, sound):
        self.wait_for("(y/N)")
        self.send("y" if sound else "n")
        self.wait_for("(r/S)")
        self.send("s")
        self.wait_for("A. Words")
        self.send("a")
        self.wait_for("Reading .\\WORDS.DAT\r\n")
        self.rows = self.wait_for("Which choice is most correct?").split("\r\n")

    def answer(self, wrong):
        """Answers the question on the screen; the tones it queues."""
        _, right = ra.right_letter(self.rows, self.topic)
        now = time.monotonic()
        if wrong and self.last_wrong:
            # Two wrong answers' tones back to back would sound as one.
            time.sleep(max(0.0, self.schedule_end + 0.05 - now))
            now = time.monotonic()
        self.send((ra.wrong_letter(right) if wrong else right).lower())
        tones = WRONG if wrong else RIGHT
        self.schedule_end = max(now, self.schedule_end) + sum(s for _, s in tones) / RATE
        self.last_wrong = wrong
        self.wait_for("Press any key to proceed.")
        return tones

    def next_question(self):
        self.send(" ")
        self.rows = self.wait_for("Which choice is most correct?").split("\r\n")

    def end(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("the program did not end")


def cpu_and_switches(pid):
    """Each thread's CPU ticks and context switches so far."""
    counts = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                switches = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        except FileNotFoundError:
            continue  # a thread that ended meanwhile
        counts[task] = (int(fields[11]) + int(fields[12]), switches)
    return counts


def spent(before, after):
    """CPU ticks and context switches between two readings, of the threads
    in both: a thread that ended between them (libpulse's, its device closed
    for quiet) would otherwise count its whole life against the rest."""
    common = [t for t in before if t in after]
    return (sum(after[t][0] - before[t][0] for t in common),
            sum(after[t][1] - before[t][1] for t in common))


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def restart_server():
    command = "pulse-up" if route == "pulse" else "pw-up"
    mode = [] if route == "pulse" else ["alsa" if route == "pw-alsa" else "pulse"]
    subprocess.run(["bash", os.path.join(lab, "lab.sh"), "down", labdir],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    started = subprocess.run(["bash", os.path.join(lab, "lab.sh"), command, labdir, store] + mode,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    if started.returncode != 0:
        fail("the server did not start again: %s" % started.stdout.decode()[-300:])


folder = tempfile.mkdtemp()
words = ["Word%02d" % i for i in range(1, 41)]
with open(os.path.join(folder, "DATLOC.DAT"), "wb") as f:
    f.write(b"1\r\nWords\r\nWORDS.DAT\r\n")
with open(os.path.join(folder, "WORDS.DAT"), "wb") as f:
    f.write(b"%d\r\n" % len(words))
    for w in words:
        f.write(("%s\r\nThe meaning of %s\r\n" % (w, w.lower())).encode())
topic = ra.read_topic(folder, "WORDS.DAT", "latin-1")

# 1. Sound off: no sound library.
quiet = Session(folder, topic)
quiet.start(sound=False)
mapped = [lib for lib in ("libasound", "libpulse", "libpipewire") if lib in quiet.maps()]
if mapped:
    fail("with the sound off the program maps %s" % ", ".join(mapped))
quiet.end()

# 2. Twenty answers, and the plugin of the route.
recorder = Recorder()
session = Session(folder, topic)
session.start(sound=True)
want = []
for n in range(answers):
    time.sleep(pace.uniform(0.0, 0.7))
    want += session.answer(wrong=pace.random() < 0.4)
    if n == 0:
        wait_until("the first tones", lambda: len(recorder.tones()) >= len(want))
        maps = session.maps()
        if PLUGIN[route] not in maps:
            plugins = sorted({line.split("/")[-1] for line in maps.splitlines()
                              if "libasound_module_pcm" in line})
            fail("the program mapped %s, want %s" % (plugins or "no ALSA plugin", PLUGIN[route]))
    time.sleep(pace.uniform(0.0, 0.7))
    session.next_question()
wait_until("the tones of %d answers" % answers, lambda: recorder.quiet_after(len(want), 0.2))
last_tone = time.monotonic()
resident = resident_kib(session.proc.pid)
time.sleep(max(0.0, last_tone + 1.0 - time.monotonic()))
before = cpu_and_switches(session.proc.pid)
time.sleep(2.0)
after = cpu_and_switches(session.proc.pid)
ticks, switches = spent(before, after)
check_tones(recorder.tones(), want, "%d answers" % answers)
recorder.stop()

if "--no-restart" in options:
    session.end()
    print("seed %d: %d answers whole (%d tones); plugin %s; from 1 s to 3 s after the last "
          "tone %d CPU ticks, %d context switches; %d KiB resident with the sound on" % (
              seed, answers, len(want), PLUGIN[route], ticks, switches, resident))
    sys.exit(0)

# 3. The server goes and comes back; the device opens again.
restart_server()
recorder = Recorder()
first = session.answer(wrong=False)
session.next_question()
# Its tones may be lost with the old stream: they are waited for a while,
# and their silence after them.
deadline = time.monotonic() + 10.0
while not recorder.quiet_after(len(first), 0.3) and time.monotonic() < deadline:
    time.sleep(0.05)
first_heard = len(recorder.tones()) >= len(first)
time.sleep(1.2)  # the device opens again at most once a second
heard_before = len(recorder.tones())
later = session.answer(wrong=True)
session.next_question()
later += session.answer(wrong=False)
wait_until("the tones after the server's return",
           lambda: recorder.quiet_after(heard_before + len(later), 0.2))
check_tones(recorder.tones()[heard_before:], later, "after the server's return")
session.end()
recorder.stop()

print("seed %d: %d answers whole (%d tones), after a restart whole (the first answer "
      "after it %s); plugin %s; "
      "from 1 s to 3 s after the last tone %d CPU ticks, %d context switches; "
      "%d KiB resident with the sound on" % (
          seed, answers, len(want), "heard" if first_heard else "lost", PLUGIN[route],
          ticks, switches, resident))
