"""Reads paneprobe's state lines with timeouts, remembering all it saw."""

import json
import os
import select
import time

NOT_FOUND = '{"found":false,"visible":false,"x":0.00,"y":0.00,"width":0.00,"height":0.00}'


def state_line(found, visible, x, y, width, height):
    return ('{"found":%s,"visible":%s,"x":%.2f,"y":%.2f,"width":%.2f,"height":%.2f}'
            % ("true" if found else "false", "true" if visible else "false", x, y, width, height))


class StateLines:
    def __init__(self, proc):
        self.proc = proc
        self.fd = proc.stdout.fileno()
        self.pending = b""
        self.seen = []

    def next(self, timeout):
        """The next whole line without its line feed, or None at timeout or end."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                return None
            chunk = os.read(self.fd, 4096)
            if not chunk:
                return None
            self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        self.seen.append(line.decode())
        return self.seen[-1]

    def wait_for(self, test, expected, timeout=5.0):
        """Reads until the expected line arrives (a window manager's animation may
        show intermediate states first)."""
        deadline = time.monotonic() + timeout
        while True:
            line = self.next(max(0.0, deadline - time.monotonic()))
            if line == expected:
                return
            if line is None:
                test.fail("no line %s within %.1f s; saw %s" % (expected, timeout, self.seen))

    def wait_for_state(self, test, timeout=5.0, **fields):
        """Reads until a line whose members have the given values arrives."""
        deadline = time.monotonic() + timeout
        while True:
            line = self.next(max(0.0, deadline - time.monotonic()))
            if line is None:
                test.fail("no line with %s within %.1f s; saw %s" % (fields, timeout, self.seen))
            state = json.loads(line)
            if all(state[k] == v for k, v in fields.items()):
                return state

    def assert_quiet(self, test, seconds):
        line = self.next(seconds)
        test.assertIsNone(line, "unexpected line; saw %s" % self.seen)
