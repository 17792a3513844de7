"""Shows each tool at work on a private virtual display.

Runs tests/e2e/<tool>/demo.py for every tool that has one, in order, each
inside its own fresh desktop. Usage: demo.py <build-dir>
"""

import os
import runpy
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "harness"))


def main(argv):
    build = os.path.abspath(argv[0] if argv else "build")
    ran = False
    for tool in ("tracker", "actuator", "transcriber"):
        script = os.path.join(HERE, tool, "demo.py")
        if os.path.exists(script):
            ran = True
            demo = runpy.run_path(script)
            demo["run_demo"](build)
    if not ran:
        print("no demos yet")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
