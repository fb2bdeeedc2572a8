"""sound_session.py PROGRAM LABDIR [--filler] [--latency] [--rest] [--plugin NAME]

A reviewing session with the sound on, through a sound server that the sound
lab (tests/sound/lab.sh) started in LABDIR: a wrong answer, then a right one.
The server's sink is recorded from its monitor, and the tones it played are
checked: a wrong answer's 60 Hz for duration 2 (5437 samples at 48 kHz), a
right answer's 200 Hz and 300 Hz for duration 1 each (2718 and 2719), every
tone within half a millisecond of its length, no
silence at the join, nothing lost. Every wait is for a condition.

--latency measures as well how long each verdict takes from its key to its
first sample at the sink: at most the arrival of the recorded chunk that
holds it, and about that less the chunk's later samples. The recorder then
runs at a low latency, and the session
pauses after turning the sound on, as a user reading the menu does, so that
the device has opened.

--rest measures as well how often the program's threads wake once the
tones are over: from 1 s to 3 s after the last answer's tones (the device
still open), and from 10 s to 20 s (after it was closed for quiet).

--plugin NAME: the ALSA plugin the program must have loaded once it played
(pipewire, pulse), so that the route tested is the route meant."""

import os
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
READING_PAUSE = 1.0  # seconds, with --latency
WANT = [[(60, 5437)], [(200, 2718), (300, 2719)]]  # the runs, in order

program, labdir = sys.argv[1:3]
filler_wanted = "--filler" in sys.argv[3:]
latency_wanted = "--latency" in sys.argv[3:]
rest_wanted = "--rest" in sys.argv[3:]
plugin_wanted = (sys.argv[sys.argv.index("--plugin") + 1]
                 if "--plugin" in sys.argv[3:] else None)
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "sound"))
import analyse_tones  # noqa: E402  (the lab's)
import review_answers as ra  # noqa: E402
from sound_lab import lab_env  # noqa: E402

env = lab_env(labdir)

folder = tempfile.mkdtemp()
with open(os.path.join(folder, "DATLOC.DAT"), "wb") as f:
    f.write(b"1\r\nColours\r\nCOLOURS.DAT\r\n")
with open(os.path.join(folder, "COLOURS.DAT"), "wb") as f:
    f.write(b"5\r\nRed\r\nThe colour of blood\r\nGreen\r\nThe colour of grass\r\n"
            b"Blue\r\nThe colour of the sky\r\nYellow\r\nThe colour of the sun\r\n"
            b"Black\r\nThe colour of night\r\n")
topic = ra.read_topic(folder, "COLOURS.DAT", "latin-1")
children = []


def fail(message):
    for s in segments():
        print("%s at %.1f ms for %d samples%s" % (
            s["kind"], s["start_ms"], s["samples"],
            " (%.0f Hz)" % s["freq_hz"] if s["freq_hz"] else ""), file=sys.stderr)
    for child in children:
        if child.poll() is None:
            child.kill()
    sys.exit("FAIL: %s" % message)


def wait_until(what, done):
    deadline = time.monotonic() + TIMEOUT
    while not done():
        if time.monotonic() > deadline:
            fail("%s: not within %d s" % (what, TIMEOUT))
        time.sleep(0.05)


def _feed(proc):
    try:
        while proc.poll() is None:
            proc.stdin.write(bytes(RATE * 4 // 10))
            proc.stdin.flush()
    except (BrokenPipeError, ValueError):
        pass


filler = None
if filler_wanted:
    # A silent stream beside the program keeps PulseAudio's null sink from
    # rewinding, which would cut starts in the capture (not in what it plays).
    filler = subprocess.Popen(["pacat", "-d", "cap", "--raw", "--format=s16le",
                               "--rate=48000", "--channels=2"],
                              stdin=subprocess.PIPE, env=env)
    children.append(filler)
    threading.Thread(target=lambda: _feed(filler), daemon=True).start()


# The recorder, at its default latency: a low-latency one makes PulseAudio's
# null sink rewind, and the capture then loses the starts of sounds; on a
# busy machine it also misses blocks, which the server fills with silence.
recorder = subprocess.Popen(["parec", "-d", "cap.monitor", "--raw", "--format=s16le",
                             "--rate=48000", "--channels=2"] +
                            (["--latency-msec=10"] if latency_wanted else []),
                            stdout=subprocess.PIPE, env=env)
children.append(recorder)
captured = bytearray()
lock = threading.Lock()
# When each chunk arrived, with the capture's length after it: a sample
# arrives after the sink played it, so the arrival of its chunk bounds the
# time it was heard.
arrivals = []


def record():
    while True:
        chunk = os.read(recorder.stdout.fileno(), 1 << 16)
        arrived = time.monotonic()
        if not chunk:
            return
        with lock:
            captured.extend(chunk)
            arrivals.append((len(captured) // 4, arrived))


reader = threading.Thread(target=record, daemon=True)
reader.start()


def frames():
    with lock:
        data = bytes(captured)
    n = len(data) // 4
    return [v / 32768.0 for v in struct.unpack("<%dh" % (2 * n), data[:4 * n])[0::2]]


def segments():
    return analyse_tones.analyse(frames(), RATE, 0.01, 1.0, 0.03)


# The monitor's first blocks can be lost: the session starts once the
# recording runs.
wait_until("the recording to start", lambda: len(captured) >= RATE * 4 // 2)

proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, cwd=folder, bufsize=0,
                        env=dict(env, HOME=os.path.join(labdir, "home")))
children.append(proc)
out = b""
seen = 0


def wait_for(text):
    global out, seen
    needle = text.encode("latin-1")
    deadline = time.monotonic() + TIMEOUT
    while out.find(needle, seen) < 0:
        left = deadline - time.monotonic()
        if left <= 0:
            fail("no %r within %d s" % (text, TIMEOUT))
        ready, _, _ = select.select([proc.stdout], [], [], left)
        if ready:
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                fail("the output ended before %r" % text)
            out += chunk
    end = out.find(needle, seen) + len(needle)
    part, seen = out[seen:end], end
    return part.decode("latin-1")


def send(keys):
    proc.stdin.write(keys.encode("latin-1"))
    proc.stdin.flush()


def tones_heard():
    return [s for s in segments() if s["kind"] == "tone"]


keys_sent = []
wait_for("(y/N)")
send("y")
wait_for("(r/S)")
if latency_wanted:
    time.sleep(READING_PAUSE)
send("s")
wait_for("A. Colours")
send("a")
wait_for("Reading .\\COLOURS.DAT\r\n")
for question, run in enumerate(WANT):
    if question:
        send(" ")
    rows = wait_for("Which choice is most correct?").split("\r\n")
    _, right = ra.right_letter(rows, topic)
    before = len(tones_heard())
    keys_sent.append(time.monotonic())
    send((right if question else ra.wrong_letter(right)).lower())
    wait_for("Press any key to proceed.")
    # Every end cuts the tones: the input stays open until the run is heard
    # and silence follows it.
    wait_until("the tones of answer %d" % (question + 1),
               lambda: len(tones_heard()) >= before + len(run) and
               segments()[-1]["kind"] == "silence" and segments()[-1]["samples"] > RATE // 10)
if plugin_wanted:
    with open("/proc/%d/maps" % proc.pid) as f:
        loaded = sorted({line.split("/")[-1].strip() for line in f if "libasound_module_pcm_" in line})
    if "libasound_module_pcm_%s.so" % plugin_wanted not in loaded:
        fail("the program played through %s, not ALSA's %s plugin" % (
            ", ".join(loaded) or "no ALSA plugin", plugin_wanted))


def switches(pid):
    """Each thread's context switches so far."""
    counts = {}
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                counts[task] = sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        except FileNotFoundError:
            pass  # a thread that ended meanwhile
    return counts


def wakeups(since, start, end):
    """Wakeups a second from `start` to `end` seconds after `since`, of the
    threads there at both ends, and how many threads there were."""
    time.sleep(max(0.0, since + start - time.monotonic()))
    first = switches(proc.pid)
    time.sleep(max(0.0, since + end - time.monotonic()))
    last = switches(proc.pid)
    woke = sum(last[t] - first[t] for t in first if t in last)
    return "%.2f a second (%d threads, then %d)" % (woke / (end - start), len(first), len(last))


rest = None
if rest_wanted:
    # The last run's tones end a run's length after its key.
    over = keys_sent[-1] + sum(n for _, n in WANT[-1]) / RATE
    rest = "wakeups from 1 s to 3 s after the last tone %s, from 10 s to 20 s %s" % (
        wakeups(over, 1.0, 3.0), wakeups(over, 10.0, 20.0))
proc.stdin.close()
try:
    proc.wait(timeout=TIMEOUT)
except subprocess.TimeoutExpired:
    fail("the program did not end")
recorder.send_signal(signal.SIGINT)
recorder.wait(timeout=TIMEOUT)
reader.join(timeout=TIMEOUT)
if filler:
    filler.kill()
    filler.wait()

segs = segments()
# Runs: the stretches of tones between silences, and where each starts.
runs, run_starts, current = [], [], []
for s in segs:
    if s["kind"] == "tone":
        if not current:
            run_starts.append(s["start"])
        current.append((round(s["freq_hz"] or 0), s["samples"]))
    elif current:
        runs.append(current)
        current = []
if current:
    runs.append(current)
shown = "; ".join(", ".join("%d Hz %d" % t for t in r) for r in runs)
if len(runs) != len(WANT):
    fail("heard %d runs of tones, want %d: %s" % (len(runs), len(WANT), shown))
for heard, want in zip(runs, WANT):
    if len(heard) != len(want):
        fail("a run of %s, want %s (a silence at a join splits a run): %s" % (heard, want, shown))
    for (hz, samples), (want_hz, want_samples) in zip(heard, want):
        if abs(hz - want_hz) > want_hz * 0.03:
            fail("a tone of %d Hz, want %d: %s" % (hz, want_hz, shown))
        if abs(samples - want_samples) > TOLERANCE:
            fail("%d Hz for %d samples, want %d: %s" % (want_hz, samples, want_samples, shown))
    total, want_total = sum(s for _, s in heard), sum(s for _, s in want)
    if abs(total - want_total) > TOLERANCE:
        fail("a run of %d samples, want %d: %s" % (total, want_total, shown))

if rest:
    print("tones whole and joined: %s; %s" % (shown, rest))
    sys.exit(0)
if not latency_wanted:
    print("tones whole and joined: %s" % shown)
    sys.exit(0)


def arrived_by(sample):
    return next(at for length, at in arrivals if length > sample)


def played_about(sample):
    # Each later chunk's arrival, less the samples between it and this one
    # at the sink's rate: the next few give the tightest figure.
    later = [(length, at) for length, at in arrivals if length > sample][:20]
    return min(at - (length - 1 - sample) / RATE for length, at in later)


# From the answer key to the run's first sample at the sink: at most the
# arrival of the chunk that holds it, and about that less the chunk's
# samples after it.
latency = ", ".join(
    "%.1f ms (about %.1f)" % (1000 * (arrived_by(start) - sent),
                              1000 * (played_about(start) - sent))
    for start, sent in zip(run_starts, keys_sent))
print("tones whole and joined: %s; key to tone at most %s" % (shown, latency))
