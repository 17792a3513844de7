// Prints KWin's windows as lines "<internal id> <title>", topmost first: the
// numbers paneprobe takes for native windows. A test helper: like paneprobe
// it needs a .desktop file that lets it bind org_kde_plasma_window_management.

#include <cstdio>

#include "windows/kwin/kwin_window_source.h"

int main() {
  desktop::KwinWindowSource source;
  if (!source.connect()) return 1;
  for (const desktop::WindowFacts& facts : source.windows()) {
    std::printf("%u %s\n", facts.id, facts.title.c_str());
  }
  return 0;
}
