#include "kwin/held_codes_record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tapdeck {
namespace {

constexpr std::size_t kMaxRecordBytes = 4096;

std::vector<HeldCode> parse_codes(const std::string& text) {
  std::vector<HeldCode> codes;
  const char* cursor = text.c_str();
  char kind[8] = {};
  unsigned code = 0;
  int used = 0;
  while (std::sscanf(cursor, "%7s %u%n", kind, &code, &used) == 2) {
    codes.push_back({.code = code, .button = std::strcmp(kind, "button") == 0});
    cursor += used;
  }
  return codes;
}

std::string read_all(int fd) {
  std::string text(kMaxRecordBytes, '\0');
  const ssize_t got = pread(fd, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

// The codes of a file whose run has ended; nothing when its run still
// holds it locked.
std::vector<HeldCode> take_if_abandoned(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::vector<HeldCode> codes;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    codes = parse_codes(read_all(fd));
    unlink(path.c_str());
  }
  close(fd);
  return codes;
}

// A display name may be a path.
std::string file_safe(std::string name) {
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

}  // namespace

HeldCodesRecord::HeldCodesRecord(std::string directory, const std::string& display_name)
    : directory_(std::move(directory)), prefix_("tapdeck-held-" + file_safe(display_name) + ".") {}

// What could not be released (the compositor stopped answering) stays
// listed, for the next run.
HeldCodesRecord::~HeldCodesRecord() {
  if (own_fd_ < 0) return;
  if (held_.empty()) unlink(own_path_.c_str());
  close(own_fd_);
}

std::unique_ptr<HeldCodesRecord> HeldCodesRecord::for_session() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  return std::make_unique<HeldCodesRecord>(runtime != nullptr ? runtime : "",
                                           display != nullptr && *display ? display : "wayland-0");
}

std::vector<HeldCode> HeldCodesRecord::take_leftovers() {
  std::vector<HeldCode> leftovers;
  DIR* dir = directory_.empty() ? nullptr : opendir(directory_.c_str());
  if (dir == nullptr) return leftovers;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const std::string path = directory_ + "/" + name;
    // A file still being set up ends in ".new"; it has held nothing yet.
    if (name.rfind(prefix_, 0) != 0 || path == own_path_ || name.ends_with(".new")) continue;
    for (const HeldCode& code : take_if_abandoned(path)) {
      if (std::find(leftovers.begin(), leftovers.end(), code) == leftovers.end()) {
        leftovers.push_back(code);
      }
    }
  }
  closedir(dir);
  return leftovers;
}

// The file is locked before it gets the name that others look for, so that
// none of them can take it for abandoned.
bool HeldCodesRecord::open_own_file() {
  if (own_fd_ >= 0) return true;
  if (directory_.empty()) return false;
  own_path_ = directory_ + "/" + prefix_ + std::to_string(getpid());
  const std::string new_path = own_path_ + ".new";
  own_fd_ = open(new_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (own_fd_ >= 0 &&
      (flock(own_fd_, LOCK_EX) != 0 || rename(new_path.c_str(), own_path_.c_str()) != 0)) {
    unlink(new_path.c_str());
    close(own_fd_);
    own_fd_ = -1;
  }
  if (own_fd_ < 0) own_path_.clear();
  return own_fd_ >= 0;
}

void HeldCodesRecord::write_held() {
  if (!open_own_file()) return;
  std::string text;
  for (const HeldCode& held : held_) {
    text += (held.button ? "button " : "key ") + std::to_string(held.code) + "\n";
  }
  // Written over the old text, then cut: the file never lists less than is
  // held, whenever the run is killed.
  const ssize_t written = text.empty() ? 0 : pwrite(own_fd_, text.data(), text.size(), 0);
  if (written == static_cast<ssize_t>(text.size())) {
    [[maybe_unused]] const int cut = ftruncate(own_fd_, written);
  }
}

void HeldCodesRecord::add(const std::vector<HeldCode>& codes) {
  for (const HeldCode& code : codes) {
    if (std::find(held_.begin(), held_.end(), code) == held_.end()) held_.push_back(code);
  }
  write_held();
}

void HeldCodesRecord::remove(const std::vector<HeldCode>& codes) {
  const std::size_t before = held_.size();
  for (const HeldCode& code : codes) std::erase(held_, code);
  if (held_.size() != before) write_held();
}

}  // namespace tapdeck
