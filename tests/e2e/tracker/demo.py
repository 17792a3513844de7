"""paneprobe at work: follows a GTK window on a private desktop while the
window moves, resizes, turns transparent, floats on top, minimizes, hides and
closes, and prints every state line paneprobe writes after each step."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "harness"))
sys.path.insert(0, HERE)
from desktop import Desktop  # noqa: E402
from lines import StateLines  # noqa: E402

SETTLE_SECONDS = 0.4


def run_demo(build_dir):
    paneprobe = os.path.join(build_dir, "tracker", "paneprobe")
    print("== paneprobe: following one window on a private virtual display")
    with Desktop(accessibility=False) as desk:
        window = desk.spawn(["/usr/bin/python3", os.path.join(HERE, "fixture_window.py"),
                             "--title", "paneprobe demo"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        window_id = window.stdout.readline().split()[1]
        lines = StateLines(desk.spawn([paneprobe, window_id], stdout=subprocess.PIPE, bufsize=0))
        print("$ paneprobe %s" % window_id)

        def tell(command):
            window.stdin.write(command + "\n")
            window.stdin.flush()
            window.stdout.readline()

        def xprop(*args):
            desk.run(["xprop", "-id", window_id, *args], check=True)

        def wmctrl(change):
            desk.run(["wmctrl", "-i", "-r", window_id, "-b", change], check=True)

        steps = [
            ("window opened at 100,120, 300x200", lambda: None),
            ("moved to 400,300", lambda: tell("move 400 300")),
            ("resized to 500x250", lambda: tell("resize 500 250")),
            ("made half transparent (still visible: no line)",
             lambda: xprop("-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set",
                           "_NET_WM_WINDOW_OPACITY", "0x7fffffff")),
            ("made fully transparent",
             lambda: xprop("-f", "_NET_WM_WINDOW_OPACITY", "32c", "-set",
                           "_NET_WM_WINDOW_OPACITY", "0")),
            ("opaque again", lambda: xprop("-remove", "_NET_WM_WINDOW_OPACITY")),
            ("set always on top", lambda: wmctrl("add,above")),
            ("back to the normal layer", lambda: wmctrl("remove,above")),
            ("minimized (openbox animates the frame on its way)", lambda: tell("iconify")),
            ("restored", lambda: tell("deiconify")),
            ("hidden (unmapped)", lambda: tell("hide")),
            ("shown again", lambda: tell("show")),
            ("closed", lambda: tell("quit")),
        ]
        for label, action in steps:
            action()
            print("-- %s" % label)
            line = lines.next(1.0 if label.startswith("window opened") else SETTLE_SECONDS)
            while line is not None:
                print("   " + line)
                line = lines.next(SETTLE_SECONDS)
    print("== paneprobe demo done")


if __name__ == "__main__":
    run_demo(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build"))
