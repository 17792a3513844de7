"""tovra-voice at work: a sentence spoken into a private PulseAudio microphone is
transcribed live; the event lines are printed as they arrive, then "stop" is sent."""

import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import Desktop  # noqa: E402
from voice_run import Speech, VoiceRun  # noqa: E402

SENTENCE = "turn off the lights in the kitchen"


def run_demo(build_dir):
    os.environ["TOVRA_VOICE"] = os.path.join(build_dir, "transcriber", "tovra-voice")
    print(f"tovra-voice: speaking {SENTENCE!r} into the microphone")
    speech = Speech()
    try:
        wav = speech.sentence("demo", SENTENCE)
        with Desktop(window_manager=False, accessibility=False, audio=True) as desk:
            run = VoiceRun(desk, "en-US")
            printer = threading.Thread(target=show_events, args=(run,))
            printer.start()
            try:
                while not run.events and run.proc.poll() is None:
                    time.sleep(0.01)
                desk.play(wav)
                time.sleep(0.8)
                print("  <- stop", flush=True)
                run.send("stop\n")
                printer.join(timeout=10)
                status, _ = run.finish()
                print(f"tovra-voice exited with status {status}")
            finally:
                run.kill()
    finally:
        speech.close()


def show_events(run):
    while (event := run.next_event(timeout=30)) is not None:
        print("  -> " + event["raw"].rstrip("\n"), flush=True)


if __name__ == "__main__":
    run_demo(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build"))
