"""Runs tovra-voice inside a harness desktop and collects what it writes.

Also makes speech fixtures with flite and sox at test time, so no audio is kept
in the repository.
"""

import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

EVENT_TYPES = ("started", "partial", "final", "error")
LOG_PREFIX = "[tovra-voice] "


def binary():
    path = os.environ.get("TOVRA_VOICE")
    if not path:
        raise RuntimeError("TOVRA_VOICE names the tovra-voice binary under test")
    return path


class Speech:
    """WAV files of synthesized sentences, 16 kHz mono, each with silence before it."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="voice-speech-")

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def sentence(self, name, text, lead=0.5, tail=0.5):
        raw = os.path.join(self.dir, name + "-raw.wav")
        wav = os.path.join(self.dir, name + ".wav")
        subprocess.run(["flite", "-voice", "slt", "-t", text, "-o", raw], check=True)
        subprocess.run(["sox", raw, "-r", "16000", "-c", "1", "-b", "16", wav,
                        "pad", str(lead), str(tail)], check=True)
        return wav

    def joined(self, name, parts, gap):
        """The given WAV files one after another with `gap` seconds of silence between."""
        wav = os.path.join(self.dir, name + ".wav")
        pieces = []
        for index, part in enumerate(parts):
            if index:
                silence = os.path.join(self.dir, f"{name}-gap{index}.wav")
                subprocess.run(["sox", "-n", "-r", "16000", "-c", "1", "-b", "16", silence,
                                "trim", "0", str(gap)], check=True)
                pieces.append(silence)
            pieces.append(part)
        subprocess.run(["sox", *pieces, wav], check=True)
        return wav


class VoiceRun:
    """One tovra-voice process: its event lines with arrival times, its standard error
    and its exit."""

    def __init__(self, desk, *args, program=None, **popen_args):
        self.started_at = time.monotonic()
        self.proc = desk.spawn([program or binary(), *args], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, **popen_args)
        self.lines = queue.Queue()
        self.events = []  # (arrival time, raw line)
        self.output_closed_at = None
        self._stdout = threading.Thread(target=self._read_stdout, daemon=True)
        self._stdout.start()
        self._stderr_bytes = b""
        self._stderr = threading.Thread(target=self._read_stderr, daemon=True)
        self._stderr.start()

    def _read_stdout(self):
        for raw in self.proc.stdout:
            item = (time.monotonic(), raw.decode("utf-8"))
            self.events.append(item)
            self.lines.put(item)
        # Standard output closes when the process exits: a sharper exit time than the
        # polling of Popen.wait with a timeout.
        self.output_closed_at = time.monotonic()
        self.lines.put(None)

    def _read_stderr(self):
        self._stderr_bytes = self.proc.stderr.read()

    def next_event(self, timeout=10):
        """The next event as a dict with its arrival time, or None at end of output."""
        item = self.lines.get(timeout=timeout)
        if item is None:
            return None
        arrival, raw = item
        event = json.loads(raw)
        event["at"] = arrival
        event["raw"] = raw
        return event

    def wait_for(self, kind, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            event = self.next_event(max(0.01, deadline - time.monotonic()))
            if event is None:
                raise AssertionError(f"output ended before a {kind!r} event")
            if event["type"] == kind:
                return event

    def wait_for_word(self, word, timeout=20):
        """Waits until a transcript holds `word`: the recognizer has caught up with the
        audio however slow the machine (a sanitizer build loads the model for seconds).
        Gives up quietly after `timeout`; the caller's checks then tell what was missing."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                event = self.next_event(max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                return
            if event is None or word in event["text"].split():
                return

    def send(self, text):
        self.proc.stdin.write(text.encode("utf-8"))
        self.proc.stdin.flush()

    def close_stdin(self):
        self.proc.stdin.close()

    def finish(self, timeout=10):
        """Waits for the exit; returns (exit status, exit time)."""
        status = self.proc.wait(timeout=timeout)
        self._stdout.join(timeout=5)
        self._stderr.join(timeout=5)
        return status, self.output_closed_at or time.monotonic()

    def parsed_events(self):
        return [json.loads(raw) for _, raw in self.events]

    def stderr_text(self):
        return self._stderr_bytes.decode("utf-8", errors="replace")

    def kill(self):
        """Ends the process if it still runs and closes its pipes."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=5)
        self._stdout.join(timeout=5)
        self._stderr.join(timeout=5)
        for pipe in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if pipe is not None and not pipe.closed:
                pipe.close()


def check_streams(test, run):
    """Standard output holds only event lines; standard error only log lines."""
    for _, raw in run.events:
        test.assertTrue(raw.endswith("\n"), raw)
        event = json.loads(raw)
        test.assertEqual(list(event), ["type", "text"], raw)
        test.assertIn(event["type"], EVENT_TYPES, raw)
        test.assertIsInstance(event["text"], str, raw)
    stderr = run.stderr_text()
    for line in stderr.splitlines():
        test.assertTrue(line.startswith(LOG_PREFIX), f"stray standard error line: {line!r}")
    test.assertTrue(stderr == "" or stderr.endswith("\n"), stderr)


def sound_server(desk):
    """The Popen of the desktop's PulseAudio server, to stall it with SIGSTOP."""
    for name, proc in desk._procs:
        if name == "pulseaudio" and proc.poll() is None:
            return proc
    raise RuntimeError("the desktop runs no PulseAudio server")
