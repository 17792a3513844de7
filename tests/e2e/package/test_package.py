"""The Debian packages: cpack builds one .deb per tool from the build tree, each
unpacks (dpkg -x) into a throw-away root with its binary, man page and Depends,
and each unpacked binary runs there."""

import glob
import os
import subprocess
import tempfile
import unittest

CPACK = os.environ["CPACK"]
BUILD_DIR = os.environ["BUILD_DIR"]

# Package name: (what Depends must name, the files it must hold).
PACKAGES = {
    "tapdeck": (["libc6", "libx11-6", "libxtst6", "libxcb1", "libdbus-1-3", "libicu"],
                ["usr/bin/tapdeck", "usr/share/man/man1/tapdeck.1.gz",
                 "usr/share/applications/tapdeck.desktop"]),
    "paneprobe": (["libc6", "libxcb1", "libwayland-client0"],
                  ["usr/bin/paneprobe", "usr/share/man/man1/paneprobe.1.gz",
                   "usr/share/applications/paneprobe.desktop"]),
    "tovra-voice": (["libc6", "libpulse0", "libpocketsphinx3", "pocketsphinx-en-us"],
                    ["usr/bin/tovra-voice", "usr/share/man/man1/tovra-voice.1.gz",
                     "usr/share/tovra-voice/models/README"]),
    "gnome-shell-extension-desktop-hands": (
        ["gnome-shell"],
        ["usr/share/gnome-shell/extensions/desktop-hands@desktop-hands/metadata.json",
         "usr/share/gnome-shell/extensions/desktop-hands@desktop-hands/extension.js",
         "usr/share/gnome-shell/extensions/desktop-hands@desktop-hands/callers.js",
         "usr/share/gnome-shell/extensions/desktop-hands@desktop-hands/window_replies.js"]),
}
# The packages of programs, each with its manual page.
TOOLS = ("tapdeck", "paneprobe", "tovra-voice")


def deb_field(deb, field):
    return subprocess.run(["dpkg-deb", "-f", deb, field], check=True, capture_output=True,
                          text=True).stdout.strip()


def depends_names(deb):
    """The package names in Depends, without versions or alternatives' bars."""
    names = []
    for clause in deb_field(deb, "Depends").split(","):
        for alternative in clause.split("|"):
            names.append(alternative.split("(")[0].strip())
    return names


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="desktop-hands-deb-")
        out = os.path.join(cls.tmp.name, "out")
        subprocess.run([CPACK, "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                        "-B", out], check=True, capture_output=True, timeout=300)
        cls.debs = {deb_field(deb, "Package"): deb for deb in glob.glob(os.path.join(out, "*.deb"))}
        cls.root = os.path.join(cls.tmp.name, "root")
        for deb in cls.debs.values():
            subprocess.run(["dpkg", "-x", deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def run_installed(self, tool, *args):
        return subprocess.run([os.path.join(self.root, "usr/bin", tool), *args],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=30)

    def test_one_package_per_tool_with_its_files_and_runtime_depends(self):
        self.assertEqual(sorted(self.debs), sorted(PACKAGES))
        for name, (needed, files) in PACKAGES.items():
            with self.subTest(package=name):
                depends = depends_names(self.debs[name])
                for library in needed:
                    self.assertTrue(any(d.startswith(library) for d in depends),
                                    f"{library} missing from {depends}")
                # Run-time libraries only: no headers, no libatspi (tapdeck speaks D-Bus itself).
                self.assertFalse([d for d in depends if d.endswith("-dev") or "atspi" in d],
                                 depends)
                for path in files:
                    self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)

    def test_kwin_authorization_names_the_installed_binary(self):
        # tool: the restricted interface KWin must offer it.
        for tool, interface in (("tapdeck", "org_kde_kwin_fake_input"),
                                ("paneprobe", "org_kde_plasma_window_management")):
            with self.subTest(tool=tool):
                path = os.path.join(self.root, "usr/share/applications", tool + ".desktop")
                with open(path) as f:
                    entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
                self.assertEqual(entry["Exec"], "/usr/bin/" + tool)
                self.assertEqual(entry["NoDisplay"], "true")
                self.assertIn(interface, entry["X-KDE-Wayland-Interfaces"].split(","))

    def test_the_window_tools_recommend_the_gnome_shell_extension(self):
        for name in ("tapdeck", "paneprobe"):
            with self.subTest(package=name):
                self.assertEqual(deb_field(self.debs[name], "Recommends"),
                                 "gnome-shell-extension-desktop-hands")
        extension = self.debs["gnome-shell-extension-desktop-hands"]
        self.assertEqual(deb_field(extension, "Architecture"), "all")

    def test_installed_man_pages_render_without_warnings(self):
        for name in TOOLS:
            with self.subTest(page=name):
                page = os.path.join(self.root, "usr/share/man/man1", name + ".1.gz")
                result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True,
                                        text=True, env={**os.environ, "MANWIDTH": "80"},
                                        timeout=30)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertIn("EXIT STATUS", result.stdout)

    def test_installed_binaries_reject_a_bad_command_line(self):
        cases = [
            ("tapdeck", ["jump"], "usage: tapdeck"),
            ("paneprobe", ["0"], "invalid window id"),
            ("paneprobe", [], "usage: paneprobe <window-id>"),
        ]
        for tool, args, message in cases:
            with self.subTest(tool=tool, args=args):
                result = self.run_installed(tool, *args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertIn(message, result.stderr)

    def test_installed_tovra_voice_reports_a_language_without_a_model(self):
        result = self.run_installed("tovra-voice", "xx-YY")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout,
                         '{"type":"error","text":"语音识别不可用，语言: xx-YY"}\n')
        self.assertIn("[tovra-voice] app launched, lang=xx-YY", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
