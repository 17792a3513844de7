"""A bare X11 window (no toolkit, no window type) driven by commands on
standard input, over libxcb through ctypes. It can do what toolkits hide:
destroy its window and create a new one with the same id, change
override-redirect while mapped, and live inside a container window of its own.

Prints "id <window> container <container>" at start (the window mapped at
the root, the container mapped but empty), then one "ok" per command once
the X server has carried it out. Commands (X Y W H in pixels):

    move X Y | resize W H | unmap | map    the window
    into-container X Y            reparent the window into the container at X,Y
    to-root X Y                   reparent the window to the root at X,Y
    container-move X Y | container-unmap | container-map
    override 0|1                  set override-redirect on the mapped window
    destroy                       destroy the window
    create X Y W H                a new window with the old id, mapped at the root

Usage: raw_window.py [--at X Y] [--size W H] [--container X Y W H]
"""

import argparse
import ctypes
import sys

XCB = ctypes.CDLL("libxcb.so.1")
LIBC = ctypes.CDLL(None)

COPY_FROM_PARENT = 0
INPUT_OUTPUT = 1
CW_BACK_PIXEL = 0x2
CW_OVERRIDE_REDIRECT = 0x200
CONFIG_X, CONFIG_Y, CONFIG_WIDTH, CONFIG_HEIGHT = 0x1, 0x2, 0x4, 0x8


class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


def declare(name, result, *arguments):
    function = getattr(XCB, name)
    function.restype = result
    function.argtypes = list(arguments)
    return function


C, U8, U16, U32, I16 = (ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32,
                        ctypes.c_int16)
VALUES = ctypes.POINTER(U32)
connect = declare("xcb_connect", C, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int))
connection_has_error = declare("xcb_connection_has_error", ctypes.c_int, C)
get_setup = declare("xcb_get_setup", C, C)
setup_roots_iterator = declare("xcb_setup_roots_iterator", ScreenIterator, C)
generate_id = declare("xcb_generate_id", U32, C)
create_window = declare("xcb_create_window", Cookie, C, U8, U32, U32, I16, I16, U16, U16, U16,
                        U16, U32, U32, VALUES)
destroy_window = declare("xcb_destroy_window", Cookie, C, U32)
map_window = declare("xcb_map_window", Cookie, C, U32)
unmap_window = declare("xcb_unmap_window", Cookie, C, U32)
configure_window = declare("xcb_configure_window", Cookie, C, U32, U16, VALUES)
reparent_window = declare("xcb_reparent_window", Cookie, C, U32, U32, I16, I16)
change_window_attributes = declare("xcb_change_window_attributes", Cookie, C, U32, U32, VALUES)
get_input_focus = declare("xcb_get_input_focus", Cookie, C)
get_input_focus_reply = declare("xcb_get_input_focus_reply", C, C, Cookie, C)
LIBC.free.argtypes = [C]


def values(*numbers):
    return (U32 * len(numbers))(*numbers)


class RawWindows:
    def __init__(self, at, size, container):
        self.c = connect(None, None)
        if connection_has_error(self.c):
            raise SystemExit("cannot connect to the X server")
        # The root is the first member of the first screen.
        self.root = U32.from_address(setup_roots_iterator(get_setup(self.c)).data).value
        self.window = generate_id(self.c)
        self.container = generate_id(self.c)
        self.create(self.container, *container)
        self.create(self.window, *at, *size)

    def create(self, window, x, y, width, height, parent=None):
        create_window(self.c, COPY_FROM_PARENT, window, parent or self.root, x, y, width, height,
                      0, INPUT_OUTPUT, COPY_FROM_PARENT, CW_BACK_PIXEL, values(0x808080))
        map_window(self.c, window)

    def sync(self):
        LIBC.free(get_input_focus_reply(self.c, get_input_focus(self.c), None))

    def run(self, command, n):
        w, box = self.window, self.container
        actions = {
            "move": lambda: configure_window(self.c, w, CONFIG_X | CONFIG_Y, values(*n)),
            "resize": lambda: configure_window(self.c, w, CONFIG_WIDTH | CONFIG_HEIGHT,
                                               values(*n)),
            "unmap": lambda: unmap_window(self.c, w),
            "map": lambda: map_window(self.c, w),
            "into-container": lambda: reparent_window(self.c, w, box, *n),
            "to-root": lambda: reparent_window(self.c, w, self.root, *n),
            "container-move": lambda: configure_window(self.c, box, CONFIG_X | CONFIG_Y,
                                                       values(*n)),
            "container-unmap": lambda: unmap_window(self.c, box),
            "container-map": lambda: map_window(self.c, box),
            "override": lambda: change_window_attributes(self.c, w, CW_OVERRIDE_REDIRECT,
                                                         values(*n)),
            "destroy": lambda: destroy_window(self.c, w),
            "create": lambda: self.create(w, *n),
        }
        actions[command]()
        self.sync()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--at", type=int, nargs=2, default=(100, 120))
    parser.add_argument("--size", type=int, nargs=2, default=(300, 200))
    parser.add_argument("--container", type=int, nargs=4, default=(500, 400, 400, 300))
    args = parser.parse_args()
    windows = RawWindows(args.at, args.size, args.container)
    windows.sync()
    print("id %d container %d" % (windows.window, windows.container), flush=True)
    for line in sys.stdin:
        words = line.split()
        if words:
            windows.run(words[0], [int(w) for w in words[1:]])
            print("ok", flush=True)


if __name__ == "__main__":
    main()
