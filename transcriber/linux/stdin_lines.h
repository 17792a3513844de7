#pragma once

// Reads standard input line by line on a background thread in a way that can be
// interrupted: a reader blocked on a host that never writes must not keep the process
// from ending.

#include <atomic>
#include <string>

namespace tovra_voice {

class LinuxLineReader {
 public:
  explicit LinuxLineReader(int fd);
  ~LinuxLineReader();
  LinuxLineReader(const LinuxLineReader&) = delete;
  LinuxLineReader& operator=(const LinuxLineReader&) = delete;

  // Blocks until a whole line arrives and stores it without its line feed; the last line
  // may lack one. False at end of input, on a read error or after interrupt().
  bool readLine(std::string* line);
  // Any thread: a blocked or later readLine returns false.
  void interrupt();

 private:
  bool takeLine(std::string* line);
  // Waits for input or an interruption; false when interrupted.
  bool waitReadable();

  int fd_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::string pending_;
  bool ended_ = false;
  std::atomic<bool> interrupted_{false};
};

}  // namespace tovra_voice
