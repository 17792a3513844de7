/*
 * Works out where tapdeck.desktop belongs by comparing strings alone, never touching the file
 * system, and words the refusal that names that folder.
 */
#include "kwin/authorization_entry.h"

namespace tapdeck {

std::string expected_applications_dir(std::string_view program, std::string_view bindir,
                                      std::string_view datadir, std::string_view configured) {
  const std::size_t slash = program.rfind('/');
  if (slash == std::string_view::npos || slash == 0 || bindir.empty()) {
    return std::string(configured);
  }
  const std::string_view folder = program.substr(0, slash);
  // The leading slash makes the match cover a whole folder name: /home/me/robin ends in "bin" but
  // not in "/bin".
  const std::string suffix = "/" + std::string(bindir);
  if (folder.size() < suffix.size() || !folder.ends_with(suffix)) return std::string(configured);
  // Empty for /bin/tapdeck, which gives /share/applications.
  const std::string_view prefix = folder.substr(0, folder.size() - suffix.size());
  return std::string(prefix) + "/" + std::string(datadir) + "/applications";
}

std::string refusal_message(std::string_view program, std::string_view applications_dir) {
  return "tapdeck: KWin does not offer fake input to this program: it needs tapdeck.desktop "
         "(Exec=" +
         std::string(program) + ") in " + std::string(applications_dir) +
         ", a folder KWin finds through XDG_DATA_DIRS\n";
}

}  // namespace tapdeck
