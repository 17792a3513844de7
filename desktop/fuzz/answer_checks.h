#pragma once

// One random case for each reader of a desktop's answers, judged against rules
// written apart from the reader. Each returns "" when the reader agreed, else
// what went wrong and the case.

#include <string>

#include "fuzz/fuzz_run.h"

namespace desktop::fuzz {

// sway's GET_TREE reply (windows/sway/sway_tree.h): trees of every field's
// types and edge values, and their text cut short, changed and nested deep.
std::string check_sway_tree(Random& random);

// Our GNOME Shell extension's reply (windows/gnome_shell/shell_windows.h):
// window arrays of the right signature and of near misses.
std::string check_shell_windows(Random& random);

// KWin's plasma window management events and stacking order
// (windows/kwin/plasma_window_facts.h, kwin_scene.h).
std::string check_plasma_windows(Random& random);

}  // namespace desktop::fuzz
