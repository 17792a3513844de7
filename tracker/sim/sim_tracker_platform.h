#pragma once

// An in-memory window system for the logic tests: each poll is answered from
// a script of descriptions, time is a virtual clock that only sleeping
// advances, and the endless poll loop ends after a set number of polls.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace paneprobe {

struct SimQuery {
  std::uint32_t window_id = 0;
  std::uint64_t at_microseconds = 0;
};

class SimTrackerPlatform : public TrackerPlatform {
 public:
  using Script = std::vector<std::optional<WindowDescription>>;

  // Poll n gets script[n]; once the script is used up its last entry repeats.
  // An empty script answers every poll with no description.
  void set_script(Script script) { script_ = std::move(script); }
  void stop_after_polls(int polls) { poll_limit_ = polls; }
  void set_start_error(std::string error) { start_error_ = std::move(error); }
  // What list_windows answers; nullopt (the default) for a desktop that cannot list.
  void set_listing(std::optional<std::vector<ListedWindow>> listing) {
    listing_ = std::move(listing);
  }

  std::uint64_t now_microseconds() const { return now_microseconds_; }
  const std::vector<SimQuery>& queries() const { return queries_; }
  const std::string& output() const { return output_; }
  std::vector<std::string> output_lines() const;
  const std::string& error() const { return error_; }
  bool output_line_buffered() const { return line_buffered_; }
  // True when something was written before line buffering was set up.
  bool wrote_unbuffered() const { return wrote_unbuffered_; }

  std::optional<WindowDescription> describe_window(std::uint32_t window_id) override;
  std::string start_error() override { return start_error_; }
  std::optional<std::vector<ListedWindow>> list_windows() override { return listing_; }
  void sleep_microseconds(std::uint32_t microseconds) override;
  void set_output_line_buffered() override { line_buffered_ = true; }
  void write_output(std::string_view text) override;
  void write_error(std::string_view text) override { error_.append(text); }
  bool keep_polling() override;

 private:
  Script script_;
  int poll_limit_ = 0;
  int polls_started_ = 0;
  std::uint64_t now_microseconds_ = 0;
  std::vector<SimQuery> queries_;
  std::string output_;
  std::string error_;
  std::string start_error_;
  std::optional<std::vector<ListedWindow>> listing_;
  bool line_buffered_ = false;
  bool wrote_unbuffered_ = false;
};

}  // namespace paneprobe
