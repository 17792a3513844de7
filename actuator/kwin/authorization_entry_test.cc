/*
 * Checks both functions on literal strings, so no installed file or running compositor is needed.
 */
#include "kwin/authorization_entry.h"

#include <gtest/gtest.h>

namespace tapdeck {
namespace {

TEST(AuthorizationEntry, FindsTheApplicationsFolderOfTheInstalledPrefix) {
  // The fallback folder differs from each derived one, so a row that expects it passes only when
  // the configured value was returned.
  struct Case {
    const char* program;
    const char* expected;
  } cases[] = {
      {"/usr/bin/tapdeck", "/usr/share/applications"},              // the package
      {"/opt/hands/bin/tapdeck", "/opt/hands/share/applications"},  // cmake --install --prefix
      {"/bin/tapdeck", "/share/applications"},
      {"/home/me/src/build/actuator/tapdeck", "/usr/local/share/applications"},  // build tree
      {"/home/me/robin/tapdeck", "/usr/local/share/applications"},  // "bin" only as a suffix
      {"tapdeck", "/usr/local/share/applications"},
      {"", "/usr/local/share/applications"},
  };
  for (const Case& c : cases) {
    // The comparison does not stop the loop on a mismatch, and the path it prints tells which row
    // failed.
    EXPECT_EQ(expected_applications_dir(c.program, "bin", "share", "/usr/local/share/applications"),
              c.expected)
        << c.program;
  }
}

TEST(AuthorizationEntry, TheRefusalNamesTheProgramAndTheFolder) {
  // Comparing the whole text also pins the final newline, which the caller's fputs does not add.
  EXPECT_EQ(refusal_message("/opt/hands/bin/tapdeck", "/opt/hands/share/applications"),
            "tapdeck: KWin does not offer fake input to this program: it needs tapdeck.desktop "
            "(Exec=/opt/hands/bin/tapdeck) in /opt/hands/share/applications, a folder KWin "
            "finds through XDG_DATA_DIRS\n");
}

}  // namespace
}  // namespace tapdeck
