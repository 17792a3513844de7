#pragma once

// Work on a thread that nobody joins: loading a speech model or finishing an
// utterance may outlast the 0.6 s shutdown, and the process must not wait for it.
// Such work owns everything it touches (through shared pointers) and calls nothing
// of the logic, so it is safe to leave it running while the process ends.

#include <functional>

namespace tovra_voice {

// Starts `work` on a new detached thread; false when no thread could be made.
bool startDetachedWork(std::function<void()> work);

// How many detached works have not returned yet. The process leaves without running
// the C library's exit clean-up while one runs (see main.cc).
int detachedWorkRunning();

}  // namespace tovra_voice
