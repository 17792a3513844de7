#pragma once

// Reads standard input on a background thread in a way that can be interrupted: a
// reader blocked on a host that never writes must not keep the process from ending.

#include <atomic>
#include <string>

namespace tovra_voice {

class LinuxStdinReader {
 public:
  explicit LinuxStdinReader(int fd);
  ~LinuxStdinReader();
  LinuxStdinReader(const LinuxStdinReader&) = delete;
  LinuxStdinReader& operator=(const LinuxStdinReader&) = delete;

  // Blocks until bytes arrive and stores them (at most kChunkBytes). False at end of
  // input, on a read error or after interrupt().
  bool read(std::string* bytes);
  // Any thread: a blocked or later read returns false.
  void interrupt();

  static constexpr size_t kChunkBytes = 4096;

 private:
  // Waits for input or an interruption; false when interrupted.
  bool waitReadable();

  int fd_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  bool ended_ = false;
  std::atomic<bool> interrupted_{false};
};

}  // namespace tovra_voice
