"""The program on pipes, driven as a user would drive it: its output read as
it comes, every wait for a text with a generous time-out, keys sent."""

import os
import select
import subprocess
import sys
import time

TIMEOUT = 30.0  # seconds per wait; generous for a loaded machine


class PipedProgram:
    def __init__(self, argv, encoding="latin-1", label="", **popen):
        """Starts `argv`; its output is taken in `encoding`, and `label`
        leads every failure's message."""
        self.encoding = encoding
        self.label = label
        popen.setdefault("stderr", subprocess.DEVNULL)
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     bufsize=0, **popen)
        self.out = b""
        self.seen = 0  # how much of `out` the waits have read past

    def fail(self, message):
        self.proc.kill()
        sys.exit("FAIL: %s%s\n--- output so far ---\n%s"
                 % (self.label, message, self.out.decode(self.encoding, "replace")[-3000:]))

    def wait_for(self, text):
        """Reads until `text` appears after what was read before; returns the
        output between the two."""
        needle = text.encode(self.encoding)
        deadline = time.monotonic() + TIMEOUT
        while self.out.find(needle, self.seen) < 0:
            left = deadline - time.monotonic()
            if left <= 0:
                self.fail("no %r within %d s" % (text, TIMEOUT))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    self.fail("the output ended before %r" % text)
                self.out += chunk
        end = self.out.find(needle, self.seen) + len(needle)
        part, self.seen = self.out[self.seen:end], end
        try:
            return part.decode(self.encoding)
        except UnicodeDecodeError as error:
            self.fail("the output is not %s: %s" % (self.encoding, error))

    def send(self, keys):
        self.proc.stdin.write(keys.encode(self.encoding))
        self.proc.stdin.flush()

    def answer_options(self, sound, order):
        """Answers the sound and the order prompts."""
        self.wait_for("(y/N)")
        self.send(sound)
        self.wait_for("(r/S)")
        self.send(order)

    def check_report(self, rows):
        """Waits for the score report, which must hold `rows`, and leaves it."""
        report = [row.rstrip() for row in self.wait_for("Press any key to proceed.\r\n").split("\r\n")]
        for row in rows:
            if row not in report:
                self.fail("the report lacks %r" % row)
        self.send(" ")

    def quit(self):
        """Answers the repeat prompt with Q; the program must end normally."""
        self.wait_for("(Q/r)")
        self.send("q")
        try:
            status = self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end after Q")
        if status != 0:
            self.fail("exit status %d" % status)
