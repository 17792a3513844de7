"""End-to-end tests of the real tovra-voice: a private PulseAudio server whose null
sink feeds the default source (the "microphone"), flite speech played into it, and
PocketSphinx's en-US model."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from desktop import Desktop
from voice_run import Speech, VoiceRun, binary, check_streams, sound_server

UNAVAILABLE = "语音识别不可用，语言: "
ENGINE_FAILED = "录音引擎启动失败: "


def words_found(text, words):
    spoken = text.split()
    return [word for word in words if word in spoken]


class SpeechTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.speech = Speech()
        # Little silence before the words: they are spoken while the model still loads.
        cls.weather = cls.speech.sentence("weather", "the weather is nice today", lead=0.1)
        cls.kitchen = cls.speech.sentence("kitchen", "turn off the lights in the kitchen")
        cls.message = cls.speech.sentence("message", "send a message to my mother")
        cls.two_utterances = cls.speech.joined("two", [cls.kitchen, cls.message], gap=1.5)
        cls.desk = Desktop(window_manager=False, accessibility=False, audio=True)
        cls.desk.start()

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()
        cls.speech.close()

    def start(self, *args):
        run = VoiceRun(self.desk, *args)
        self.addCleanup(run.kill)
        return run

    def test_words_spoken_right_after_started_reach_the_final(self):
        run = self.start("en-US")
        self.assertEqual(run.next_event()["raw"], '{"type":"started","text":""}\n')
        self.desk.play(self.weather)
        run.wait_for_word("today")
        run.send("stop\n")
        stop_sent = time.monotonic()
        status, exited = run.finish()
        self.assertEqual(status, 0)
        events = run.parsed_events()
        finals = [e for e in events if e["type"] == "final"]
        self.assertEqual(len(finals), 1, events)
        found = words_found(finals[0]["text"], ["weather", "nice", "today"])
        self.assertGreaterEqual(len(found), 2, finals[0])
        self.assertIn("weather", found, "the first word, spoken while the model loaded, was lost")
        self.assertTrue(any(e["type"] == "partial" for e in events), events)
        self.assertEqual(events[-1]["type"], "final")
        # The shutdown waits half a second for the final before leaving.
        self.assertGreater(exited - stop_sent, 0.5)
        self.assertLess(exited - stop_sent, 2.0)
        check_streams(self, run)

    def test_partials_carry_the_whole_transcript_across_utterances(self):
        run = self.start("en-US")
        run.wait_for("started")
        self.desk.play(self.two_utterances)
        run.wait_for_word("mother")
        run.close_stdin()
        status, _ = run.finish()
        self.assertEqual(status, 0)
        events = run.parsed_events()
        finals = [e["text"] for e in events if e["type"] == "final"]
        self.assertEqual(len(finals), 1, events)
        first = words_found(finals[0], ["turn", "off", "lights", "kitchen"])
        second = words_found(finals[0], ["send", "message", "mother"])
        self.assertGreaterEqual(len(first), 3, finals[0])
        self.assertGreaterEqual(len(second), 2, finals[0])
        self.assertLess(finals[0].index(first[-1]), finals[0].index(second[0]), finals[0])
        # Once the first utterance is closed, every later text begins with it.
        texts = [e["text"] for e in events if e["type"] in ("partial", "final")]
        with_mother = [t for t in texts if "mother" in t.split()]
        self.assertTrue(with_mother, texts)
        self.assertTrue(all("kitchen" in t.split() for t in with_mother), texts)
        check_streams(self, run)

    def test_stop_spellings_end_the_run_and_other_lines_do_not(self):
        for stop in ["stop\n", " STOP \n", "\tsToP\r\n", "Stop"]:
            with self.subTest(stop=stop):
                run = self.start("en-US")
                run.wait_for("started")
                run.send("stop now\n\nstopp\ns top\n")
                time.sleep(0.8)
                self.assertIsNone(run.proc.poll(), "a line other than stop ended the run")
                run.send(stop)
                if not stop.endswith("\n"):
                    run.close_stdin()
                sent = time.monotonic()
                status, exited = run.finish()
                self.assertEqual(status, 0)
                self.assertGreater(exited - sent, 0.5)
                events = run.parsed_events()
                self.assertEqual([e["type"] for e in events if e["type"] != "partial"],
                                 ["started", "final"], events)
                check_streams(self, run)

    def test_closed_standard_input_shuts_down_after_started(self):
        run = self.start("en-US")
        run.close_stdin()
        status, exited = run.finish()
        self.assertEqual(status, 0)
        self.assertEqual(run.parsed_events(), [{"type": "started", "text": ""},
                                               {"type": "final", "text": ""}])
        check_streams(self, run)
        self.assertIn("[tovra-voice] audio engine started\n", run.stderr_text())

    def test_standard_input_closed_before_start_reads_as_its_end(self):
        # The run's first descriptors (its wake pipe among them) must not be taken
        # for standard input.
        run = VoiceRun(self.desk, "en-US", preexec_fn=lambda: os.close(0))
        self.addCleanup(run.kill)
        status, _ = run.finish()
        self.assertEqual(status, 0)
        self.assertEqual(run.parsed_events(), [{"type": "started", "text": ""},
                                               {"type": "final", "text": ""}])
        check_streams(self, run)

    def test_host_closing_its_output_pipes_does_not_kill_the_run(self):
        reader, writer = os.pipe()
        os.close(reader)  # every write to standard output or error now fails
        proc = self.desk.spawn([binary(), "en-US"], stdin=subprocess.PIPE, stdout=writer,
                               stderr=writer)
        os.close(writer)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        time.sleep(0.5)
        self.assertIsNone(proc.poll(), "the run ended before the stop")
        proc.stdin.write(b"stop\n")
        proc.stdin.close()
        self.assertEqual(proc.wait(timeout=10), 0)

    def test_language_without_a_model_reports_unavailable(self):
        for args, language in [(["xx-YY"], "xx-YY"), ([], "zh-CN"), (["../en-us"], "../en-us")]:
            with self.subTest(language=language):
                run = self.start(*args)
                status, exited = run.finish()
                self.assertEqual(status, 0)
                self.assertEqual(run.parsed_events(),
                                 [{"type": "error", "text": UNAVAILABLE + language}])
                self.assertLess(exited - run.started_at, 2.0)
                check_streams(self, run)
                self.assertIn(f"lang={language}\n", run.stderr_text())


class NoSoundServerTest(unittest.TestCase):
    def test_missing_server_is_an_engine_error(self):
        with Desktop(window_manager=False, accessibility=False, audio=True) as desk:
            desk.stop_pulseaudio()
            run = VoiceRun(desk, "en-US")
            self.addCleanup(run.kill)
            status, exited = run.finish()
        self.assertEqual(status, 0)
        events = run.parsed_events()
        self.assertEqual(len(events), 1, events)
        self.assertEqual(events[0]["type"], "error")
        self.assertTrue(events[0]["text"].startswith(ENGINE_FAILED + "PulseAudio error"), events)
        self.assertIn("Connection refused", events[0]["text"])
        description = events[0]["text"][len(ENGINE_FAILED):]
        self.assertIn(f"[tovra-voice] audio engine FAILED: {description}\n", run.stderr_text())
        self.assertLess(exited - run.started_at, 3.0)
        check_streams(self, run)


class InstalledModelTest(unittest.TestCase):
    """Models installed in <prefix>/share/tovra-voice/models beside <prefix>/bin/tovra-voice."""

    DEBIAN_MODEL = "/usr/share/pocketsphinx/model/en-us"

    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="voice-prefix-")
        os.makedirs(os.path.join(cls.prefix, "bin"))
        cls.binary = os.path.join(cls.prefix, "bin", "tovra-voice")
        shutil.copy(binary(), cls.binary)
        models = os.path.join(cls.prefix, "share", "tovra-voice", "models")
        # English under another name: the Debian model's files, linked.
        english = os.path.join(models, "en-gb")
        os.makedirs(english)
        for source, name in [("en-us", "en-gb"), ("en-us.lm.bin", "en-gb.lm.bin"),
                             ("cmudict-en-us.dict", "en-gb.dict")]:
            os.symlink(os.path.join(cls.DEBIAN_MODEL, source), os.path.join(english, name))
        # A model whose files are not a model at all.
        broken = os.path.join(models, "qq-qq")
        os.makedirs(os.path.join(broken, "qq-qq"))
        for name in ["qq-qq/mdef", "qq-qq.lm", "qq-qq.dict"]:
            with open(os.path.join(broken, name), "w") as f:
                f.write("not a model\n")
        cls.broken_acoustic = os.path.join(broken, "qq-qq")
        cls.speech = Speech()
        cls.wav = cls.speech.sentence("mother", "send a message to my mother")
        cls.desk = Desktop(window_manager=False, accessibility=False, audio=True)
        cls.desk.start()

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop()
        cls.speech.close()
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def start(self, language):
        run = VoiceRun(self.desk, language, program=self.binary)
        self.addCleanup(run.kill)
        return run

    def test_language_of_an_installed_model_is_recognized(self):
        run = self.start("en_GB")
        run.wait_for("started")
        self.desk.play(self.wav)
        run.wait_for_word("mother")
        run.send("stop\n")
        status, _ = run.finish()
        self.assertEqual(status, 0)
        finals = [e["text"] for e in run.parsed_events() if e["type"] == "final"]
        self.assertEqual(len(finals), 1)
        self.assertGreaterEqual(len(words_found(finals[0], ["send", "message", "mother"])), 2,
                                finals[0])
        check_streams(self, run)

    def test_broken_model_is_a_recognition_error_and_the_run_goes_on(self):
        run = self.start("qq-QQ")
        run.wait_for("started")
        error = run.wait_for("error", timeout=20)
        self.assertEqual(error["text"],
                         f"识别错误: the speech model in {self.broken_acoustic} could not be loaded")
        self.assertIsNone(run.proc.poll())
        run.send("stop\n")
        status, _ = run.finish()
        self.assertEqual(status, 0)
        self.assertEqual([e["type"] for e in run.parsed_events()], ["started", "error", "final"])
        check_streams(self, run)


class StalledSoundServerTest(unittest.TestCase):
    """A server that stops answering must neither hang the start nor the stop; one that
    goes away mid-run is reported."""

    def setUp(self):
        self.desk = Desktop(window_manager=False, accessibility=False, audio=True)
        self.desk.start()
        self.addCleanup(self.desk.stop)
        self.server = sound_server(self.desk)
        self.addCleanup(self.resume_server)

    def resume_server(self):
        if self.server.poll() is None:
            os.kill(self.server.pid, signal.SIGCONT)

    def test_stop_ends_the_run_while_the_server_is_stalled(self):
        run = VoiceRun(self.desk, "en-US")
        self.addCleanup(run.kill)
        run.wait_for("started")
        os.kill(self.server.pid, signal.SIGSTOP)
        time.sleep(0.3)
        run.send("stop\n")
        sent = time.monotonic()
        status, exited = run.finish()
        self.assertEqual(status, 0)
        self.assertLess(exited - sent, 2.0)
        self.assertEqual(run.parsed_events(), [{"type": "started", "text": ""},
                                               {"type": "final", "text": ""}])
        check_streams(self, run)

    def test_server_killed_mid_run_is_a_recognition_error_and_the_stop_still_works(self):
        run = VoiceRun(self.desk, "en-US")
        self.addCleanup(run.kill)
        run.wait_for("started")
        self.desk.stop_pulseaudio()
        killed = time.monotonic()
        error = run.wait_for("error", timeout=5)
        self.assertLess(error["at"] - killed, 1.0)
        self.assertTrue(error["text"].startswith(
            "识别错误: PulseAudio error 11: the recording stopped: "), error)
        self.assertIsNone(run.proc.poll(), "the run ended without a stop")
        run.send("stop\n")
        status, _ = run.finish()
        self.assertEqual(status, 0)
        self.assertEqual([e["type"] for e in run.parsed_events()], ["started", "error", "final"])
        description = error["text"][len("识别错误: "):]
        self.assertIn(f"[tovra-voice] audio capture lost: {description}\n", run.stderr_text())
        check_streams(self, run)

    def test_start_against_a_stalled_server_fails_with_a_timeout(self):
        os.kill(self.server.pid, signal.SIGSTOP)
        run = VoiceRun(self.desk, "en-US")
        self.addCleanup(run.kill)
        status, exited = run.finish(timeout=20)
        self.assertEqual(status, 0)
        self.assertEqual(run.parsed_events(), [
            {"type": "error",
             "text": ENGINE_FAILED + "PulseAudio error 8: the sound server does not answer: Timeout"}])
        self.assertLess(exited - run.started_at, 6.0)
        check_streams(self, run)


if __name__ == "__main__":
    unittest.main()
