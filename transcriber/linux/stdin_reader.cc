#include "stdin_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tovra_voice {

// poll() skips a negative descriptor instead of reporting it, so it would wait for good.
LinuxStdinReader::LinuxStdinReader(int fd) : fd_(fd), ended_(fd < 0) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
  }
}

LinuxStdinReader::~LinuxStdinReader() {
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

void LinuxStdinReader::interrupt() {
  interrupted_ = true;
  if (wakeWrite_ < 0) return;
  char byte = 1;
  // A full pipe already holds a wake-up, so a failed write loses nothing.
  [[maybe_unused]] ssize_t written = write(wakeWrite_, &byte, 1);
}

bool LinuxStdinReader::read(std::string* bytes) {
  for (;;) {
    if (interrupted_ || ended_ || !waitReadable()) return false;
    bytes->resize(kChunkBytes);
    ssize_t count = ::read(fd_, bytes->data(), kChunkBytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) {
      ended_ = true;
      return false;
    }
    bytes->resize(static_cast<size_t>(count));
    return true;
  }
}

bool LinuxStdinReader::waitReadable() {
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
