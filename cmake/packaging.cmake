# Debian packages, one per tool: `cpack -G DEB` in the build directory gives
# tapdeck_<version>_<arch>.deb, paneprobe_... and tovra-voice_... , and the
# GNOME Shell extension's gnome-shell-extension-desktop-hands_..._all.deb. Each tool
# installs into its own component (named like its package, '-' read as '_').
# Depends: the shared libraries the binary links, found by dpkg-shlibdeps, and
# what a tool loads by path (tovra-voice's en-US speech model).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME desktop-hands)
set(CPACK_PACKAGE_VENDOR "Desktop hands")
set(CPACK_PACKAGE_CONTACT "Desktop hands developers <desktop-hands@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL tapdeck paneprobe tovra_voice gnome_shell_extension)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_TAPDECK_PACKAGE_NAME tapdeck)
set(CPACK_DEBIAN_TAPDECK_DESCRIPTION "one desktop input action per run, reported as JSON
tapdeck clicks, scrolls, types a key or a shortcut, pastes, or aims a click
at the accessibility element that best matches a text (AT-SPI), and prints
one JSON result line. X11 (XTest).")

set(CPACK_DEBIAN_PANEPROBE_PACKAGE_NAME paneprobe)
set(CPACK_DEBIAN_PANEPROBE_DESCRIPTION "follows one window and reports its frame as JSON lines
paneprobe prints whether a window exists, whether it is visible and its
frame, at start and on every change, until it is ended. X11 (XCB).")

set(CPACK_DEBIAN_TOVRA_VOICE_PACKAGE_NAME tovra-voice)
set(CPACK_DEBIAN_TOVRA_VOICE_PACKAGE_DEPENDS pocketsphinx-en-us)
set(CPACK_DEBIAN_TOVRA_VOICE_DESCRIPTION "live speech recognition from the microphone as JSON event lines
tovra-voice records the default PulseAudio source and streams PocketSphinx's
recognition of one language as JSON lines until it reads stop.")

# The GNOME Shell extension that tapdeck and paneprobe ask on GNOME (data only).
set(CPACK_DEBIAN_GNOME_SHELL_EXTENSION_PACKAGE_NAME gnome-shell-extension-desktop-hands)
set(CPACK_DEBIAN_GNOME_SHELL_EXTENSION_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_GNOME_SHELL_EXTENSION_PACKAGE_DEPENDS "gnome-shell (>= 43)")
set(CPACK_DEBIAN_GNOME_SHELL_EXTENSION_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_GNOME_SHELL_EXTENSION_DESCRIPTION "GNOME Shell extension for tapdeck and paneprobe
Tells tapdeck and paneprobe where the windows of a GNOME Shell (Wayland)
session are: stacking order, frames, minimized state, opacity, layer and
focus, over D-Bus. Enable it with
gnome-extensions enable desktop-hands@desktop-hands.")
set(CPACK_DEBIAN_TAPDECK_PACKAGE_RECOMMENDS gnome-shell-extension-desktop-hands)
set(CPACK_DEBIAN_PANEPROBE_PACKAGE_RECOMMENDS gnome-shell-extension-desktop-hands)

include(CPack)
