#include "stdin_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tovra_voice {

// poll() skips a negative descriptor instead of reporting it, so it would wait for good.
LinuxLineReader::LinuxLineReader(int fd) : fd_(fd), ended_(fd < 0) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

LinuxLineReader::~LinuxLineReader() {
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

void LinuxLineReader::interrupt() {
  interrupted_ = true;
  if (wakeWrite_ < 0) return;
  char byte = 1;
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  [[maybe_unused]] ssize_t written = write(wakeWrite_, &byte, 1);
}

bool LinuxLineReader::readLine(std::string* line) {
  for (;;) {
    if (interrupted_) return false;
    if (takeLine(line)) return true;
    if (ended_ || !waitReadable()) return false;
    char chunk[4096];
    ssize_t count = read(fd_, chunk, sizeof chunk);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {
      ended_ = true;
    } else {
      pending_.append(chunk, static_cast<size_t>(count));
    }
  }
}

bool LinuxLineReader::takeLine(std::string* line) {
  size_t end = pending_.find('\n');
  if (end == std::string::npos) {
    if (!ended_ || pending_.empty()) return false;
    end = pending_.size();
  }
  line->assign(pending_, 0, end);
  pending_.erase(0, end < pending_.size() ? end + 1 : end);
  return true;
}

bool LinuxLineReader::waitReadable() {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  int count = wakeRead_ >= 0 ? 2 : 1;
  for (;;) {
    int ready = poll(fds, count, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (count == 2 && fds[1].revents != 0) return false;
    // POLLHUP and POLLERR also end the wait: the read that follows reports them.
    return true;
  }
}

}  // namespace tovra_voice
