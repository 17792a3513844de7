#pragma once

// Where KWin looks for the .desktop file that lets tapdeck use fake input:
// the applications folder of the prefix tapdeck is installed under, which
// KWin finds only when it is in XDG_DATA_DIRS (or XDG_DATA_HOME).

#include <string>
#include <string_view>

namespace tapdeck {

// The folder that holds tapdeck.desktop for the program at `program` (its
// absolute path): <prefix>/<datadir>/applications when it runs from
// <prefix>/<bindir>/ (what `cmake --install` and the package lay out, at
// whatever prefix they were given), else `configured` (the configured
// prefix's, for a program run from its build tree).
std::string expected_applications_dir(std::string_view program, std::string_view bindir,
                                      std::string_view datadir, std::string_view configured);

// The line tapdeck prints when KWin refuses it fake input.
std::string refusal_message(std::string_view program, std::string_view applications_dir);

}  // namespace tapdeck
