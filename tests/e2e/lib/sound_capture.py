"""What a lab's sink plays (tests/sound/lab.sh), recorded from its monitor at
the recorder's default latency, as tones: frequency and length in samples."""

import os
import signal
import struct
import subprocess
import threading
import time

import analyse_tones  # the lab's
from sound_lab import lab_env

RATE = 48000
TIMEOUT = 60.0
TOLERANCE = RATE // 2000  # half a millisecond
RIGHT = [(200, 2718), (300, 2719)]
WRONG = [(60, 5437)]


class Recorder:
    """With `filler`, a silent stream beside it (PulseAudio's null sink
    rewinds for a low-latency client alone and so cuts starts in the
    capture, not in what it plays)."""

    def __init__(self, labdir, filler):
        env = lab_env(labdir)
        self.children = []
        self.filler = None
        if filler:
            self.filler = subprocess.Popen(
                ["pacat", "-d", "cap", "--raw", "--format=s16le", "--rate=48000",
                 "--channels=2"], stdin=subprocess.PIPE, env=env)
            threading.Thread(target=self._feed, daemon=True).start()
        self.proc = subprocess.Popen(
            ["parec", "-d", "cap.monitor", "--raw", "--format=s16le", "--rate=48000",
             "--channels=2"], stdout=subprocess.PIPE, env=env)
        self.captured = bytearray()
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        # The monitor's first blocks can be lost: go on once it records.
        self.wait_until("the recording to start", lambda: len(self.captured) >= RATE * 2)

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

    def wait_until(self, what, done, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while not done():
            if time.monotonic() > deadline:
                raise SystemExit("FAIL: %s: not within %d s (heard %s)" % (
                    what, timeout, shown(self.tones())))
            time.sleep(0.05)

    def samples(self):
        with self.lock:
            return len(self.captured) // 4

    def segments(self):
        with self.lock:
            data = bytes(self.captured)
        n = len(data) // 4
        left = [v / 32768.0 for v in struct.unpack("<%dh" % (2 * n), data[:4 * n])[0::2]]
        return analyse_tones.analyse(left, RATE, 0.01, 1.0, 0.03)

    def tones(self):
        return [(round(s["freq_hz"] or 0), s["samples"])
                for s in self.segments() if s["kind"] == "tone"]

    def quiet_for(self, seconds):
        segs = self.segments()
        return segs and segs[-1]["kind"] == "silence" and segs[-1]["samples"] >= RATE * seconds

    def wait_for_tones(self, count, quiet=0.2):
        """At least `count` tones, and `quiet` seconds of silence after."""
        self.wait_until("%d tones" % count,
                   lambda: len(self.tones()) >= count and self.quiet_for(quiet))
        return self.tones()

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


def matches(heard, want):
    """Each tone of `heard` the one of `want`: within 3 % of its frequency
    and half a millisecond of its length."""
    return len(heard) == len(want) and all(
        abs(hz - want_hz) <= want_hz * 0.03 and abs(samples - want_samples) <= TOLERANCE
        for (hz, samples), (want_hz, want_samples) in zip(heard, want))


def check(heard, want, what):
    if not matches(heard, want):
        raise SystemExit("FAIL: %s: heard %s; want %s" % (what, shown(heard), shown(want)))
