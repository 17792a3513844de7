#pragma once

// What a run holds down through KWin's fake input, kept in a file of its
// own so that the next run can let go of it. KWin keeps a fake input
// client's keys and buttons down after the client dies (a run killed
// mid-shortcut leaves Control held, and counts a later press of the same
// key on top of it), and no protocol request reads them back. Each run's
// file stays locked (flock) for as long as the run lives; a file that
// nobody holds locked belongs to a run that has ended, and what it lists
// is still down.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tapdeck {

// An evdev code, and whether fake input sends it as a button.
struct HeldCode {
  std::uint32_t code = 0;
  bool button = false;
  bool operator==(const HeldCode&) const = default;
};

class HeldCodesRecord {
 public:
  // Files for the compositor `display_name` in `directory`; an empty
  // directory records nothing.
  HeldCodesRecord(std::string directory, const std::string& display_name);
  // This run's file goes unless it still lists something (left for the
  // next run).
  ~HeldCodesRecord();
  HeldCodesRecord(const HeldCodesRecord&) = delete;
  HeldCodesRecord& operator=(const HeldCodesRecord&) = delete;

  // For $XDG_RUNTIME_DIR and $WAYLAND_DISPLAY.
  static std::unique_ptr<HeldCodesRecord> for_session();

  // What runs that have ended left held; their files are removed.
  std::vector<HeldCode> take_leftovers();
  // Before the presses are sent: a press that was cut short is released
  // harmlessly by the next run.
  void add(const std::vector<HeldCode>& codes);
  // Once the releases have been delivered.
  void remove(const std::vector<HeldCode>& codes);

 private:
  bool open_own_file();
  void write_held();

  std::string directory_;
  std::string prefix_;  // file name up to the process id
  std::string own_path_;
  int own_fd_ = -1;
  std::vector<HeldCode> held_;
};

}  // namespace tapdeck
