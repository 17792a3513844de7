"""Benchmark of the real tovra-voice (not a test): prints its figures.

  launch -> "started"      target <= 100 ms
  stop -> exit             target 0.6 s +- 30 ms
  CPU while listening      share of one core, and the real-time factor (model load apart)
  WER of the streaming final against a batch decode of the same audio
  (pocketsphinx_continuous -infile), on the pocketsphinx-testdata recordings and on
  flite sentences; target: streaming within 2 points of batch.

Usage: bench_tovra_voice.py <build-dir> [--quick]
"""

import os
import signal
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, HERE)

from desktop import Desktop  # noqa: E402
from voice_run import Speech, VoiceRun  # noqa: E402

MODEL = "/usr/share/pocketsphinx/model/en-us"
TESTDATA = "/usr/share/pocketsphinx/test/data/librivox"
FLITE_SENTENCES = [
    "turn off the lights in the kitchen",
    "send a message to my mother",
    "what time is it now",
    "the weather is nice today",
    "please call the doctor tomorrow morning",
    "i would like to book a table for two",
    "the meeting starts at ten o'clock",
    "remind me to buy some milk",
]


def word_errors(reference, hypothesis):
    """Word-level edit distance."""
    ref, hyp = reference.split(), hypothesis.split()
    row = list(range(len(hyp) + 1))
    for i, r in enumerate(ref, 1):
        previous, row[0] = row[0], i
        for j, h in enumerate(hyp, 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, previous + (r != h))
    return row[len(hyp)]


def wer(pairs):
    errors = sum(word_errors(ref, hyp) for ref, hyp in pairs)
    words = sum(len(ref.split()) for ref, _ in pairs)
    return 100.0 * errors / words


def librivox_references():
    refs = {}
    with open(os.path.join(TESTDATA, "transcription")) as f:
        for line in f:
            text, _, name = line.strip().rpartition(" (")
            words = [w for w in text.split() if w not in ("<s>", "</s>")]
            refs[name.rstrip(")")] = " ".join(words)
    return refs


def batch_decode(wav):
    out = subprocess.run(
        ["pocketsphinx_continuous", "-infile", wav, "-hmm", f"{MODEL}/en-us",
         "-lm", f"{MODEL}/en-us.lm.bin", "-dict", f"{MODEL}/cmudict-en-us.dict",
         "-logfn", "/dev/null"], capture_output=True, text=True, check=True).stdout
    return " ".join(out.split())


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def duration(wav):
    return float(subprocess.run(["soxi", "-D", wav], capture_output=True, text=True,
                                check=True).stdout)


def start_recorder(desk, path):
    """Records what the microphone hears, in the format tovra-voice captures."""
    return desk.spawn(["parec", "-d", "vsink.monitor", "--rate=16000", "--channels=1",
                       "--format=s16le", "--file-format=wav", "--latency-msec=20", path])


def stop_recorder(recorder):
    recorder.send_signal(signal.SIGINT)
    recorder.wait(timeout=10)


def streaming_decode(desk, wav, captured):
    """Plays wav into the microphone of a fresh tovra-voice and returns its measures;
    the same audio, as the microphone heard it, goes to `captured`."""
    run = VoiceRun(desk, "en-US")
    try:
        started = run.wait_for("started", timeout=10)
        # Listening is measured once the model has loaded; the load is counted apart.
        time.sleep(1.5)
        load_cpu = cpu_seconds(run.proc.pid)
        recorder = start_recorder(desk, captured)
        listen_from = time.monotonic()
        cpu_from = cpu_seconds(run.proc.pid)
        desk.play(wav)
        time.sleep(1.0)  # the end of the audio travels through the server too
        stop_recorder(recorder)
        listen_cpu = cpu_seconds(run.proc.pid) - cpu_from
        listen_wall = time.monotonic() - listen_from
        run.send("stop\n")
        stop_sent = time.monotonic()
        final = run.wait_for("final", timeout=10)
        total_cpu = cpu_seconds(run.proc.pid)
        status, exited = run.finish()
        assert status == 0, status
        return {"text": final["text"], "started": started["at"] - run.started_at,
                "stop_to_exit": exited - stop_sent, "stop_to_final": final["at"] - stop_sent,
                "listen_cpu": listen_cpu, "listen_wall": listen_wall, "total_cpu": total_cpu,
                "load_cpu": load_cpu}
    finally:
        run.kill()


def quick_runs(desk, count):
    """Launch -> started and stop -> exit, with no speech; stop 1 s after started."""
    started, stopped = [], []
    for _ in range(count):
        run = VoiceRun(desk, "en-US")
        try:
            event = run.wait_for("started")
            started.append(event["at"] - run.started_at)
            time.sleep(1.0)
            run.send("stop\n")
            sent = time.monotonic()
            status, exited = run.finish()
            assert status == 0
            stopped.append(exited - sent)
        finally:
            run.kill()
    return started, stopped


def ms(values):
    return (f"median {1000 * statistics.median(values):.0f} ms, min {1000 * min(values):.0f}, "
            f"max {1000 * max(values):.0f} (n={len(values)})")


def corpus(speech, quick):
    items = []
    refs = librivox_references()
    names = sorted(refs)[: 2 if quick else None]
    for name in names:
        padded = os.path.join(speech.dir, name + ".wav")
        subprocess.run(["sox", os.path.join(TESTDATA, name + ".wav"), padded, "pad", "0.5", "0.5"],
                       check=True)
        items.append(("testdata", refs[name], padded))
    for index, sentence in enumerate(FLITE_SENTENCES[: 3 if quick else None]):
        items.append(("flite", sentence, speech.sentence(f"s{index}", sentence)))
    return items


def report(results):
    for kind in ("testdata", "flite"):
        rows = [r for r in results if r["kind"] == kind]
        streaming = wer([(r["ref"], r["text"]) for r in rows])
        batch = wer([(r["ref"], r["batch"]) for r in rows])
        heard = wer([(r["ref"], r["batch_heard"]) for r in rows])
        print(f"WER {kind} ({len(rows)} recordings): streaming {streaming:.1f}%; batch of the "
              f"file {batch:.1f}% ({streaming - batch:+.1f} points); batch of the audio the "
              f"microphone heard {heard:.1f}% ({streaming - heard:+.1f} points)")
    audio = sum(r["audio"] for r in results)
    print(f"CPU while listening: {100 * sum(r['listen_cpu'] for r in results) / sum(r['listen_wall'] for r in results):.1f}% of one core")
    print(f"real-time factor (process CPU after the model load / audio): "
          f"{sum(r['total_cpu'] - r['load_cpu'] for r in results) / audio:.2f} "
          f"for {audio:.1f} s of audio")
    print("CPU from launch to 1.5 s after started (model load): "
          + ms([r["load_cpu"] for r in results]).replace(" ms", " ms CPU", 1))
    print("stop -> final event: " + ms([r["stop_to_final"] for r in results]))


def main(argv):
    quick = "--quick" in argv
    build = os.path.abspath(next((a for a in argv if not a.startswith("--")), "build"))
    os.environ["TOVRA_VOICE"] = os.path.join(build, "transcriber", "tovra-voice")
    speech = Speech()
    try:
        with Desktop(window_manager=False, accessibility=False, audio=True) as desk:
            started, stopped = quick_runs(desk, 3 if quick else 10)
            print("launch -> started: " + ms(started))
            print("stop -> exit: " + ms(stopped))
            results = []
            for kind, ref, wav in corpus(speech, quick):
                captured = wav[:-4] + "-heard.wav"
                measures = streaming_decode(desk, wav, captured)
                measures.update(kind=kind, ref=ref, batch=batch_decode(wav), audio=duration(wav),
                                batch_heard=batch_decode(captured))
                print(f"  {kind}: ref   {ref}\n          batch {measures['batch']}\n"
                      f"          heard {measures['batch_heard']}\n"
                      f"          final {measures['text']}", flush=True)
                results.append(measures)
            print("launch -> started (speech runs): " + ms([r["started"] for r in results]))
            print("stop -> exit (speech runs): " + ms([r["stop_to_exit"] for r in results]))
            report(results)
    finally:
        speech.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
