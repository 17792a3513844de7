// State that every sim object shares: the virtual clock, the journal of what
// the logic did to the platform, and a count of platform objects alive.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform.h"
#include "sim_scheduler.h"

namespace tovra_voice {

struct SimJournalEntry {
  double time;
  std::string what;
  bool onMainThread;
};

// What the streaming requests received from the capture thread.
struct SimAppendRecord {
  std::vector<int> sequences;  // sequence numbers of the appended buffers, in order
  int onMainThread = 0;
  int afterEndAudio = 0;
};

class SimWorld {
 public:
  SimScheduler scheduler;
  std::atomic<int> liveObjects{0};

  void record(std::string what);
  std::vector<SimJournalEntry> journal() const;

  // Copies of the callbacks the logic handed over, kept after the platform
  // objects are gone, to call them once the VoiceCLI instance has ended.
  void retainTapBlock(const AudioTapBlock& block);
  void retainResultHandler(const SpeechResultHandler& handler);
  AudioTapBlock retainedTapBlock() const;
  SpeechResultHandler retainedResultHandler() const;

  void recordAppend(int sequence, bool afterEndAudio);
  SimAppendRecord appends() const;

 private:
  mutable std::mutex mutex_;
  AudioTapBlock retainedTapBlock_;
  SpeechResultHandler retainedResultHandler_;
  SimAppendRecord appends_;
  std::vector<SimJournalEntry> journal_;
};

// Counts one platform object alive for as long as it exists.
class SimLiveObject {
 public:
  explicit SimLiveObject(SimWorld& world) : world_(world) { ++world_.liveObjects; }
  ~SimLiveObject() { --world_.liveObjects; }
  SimLiveObject(const SimLiveObject&) = delete;
  SimLiveObject& operator=(const SimLiveObject&) = delete;

 private:
  SimWorld& world_;
};

}  // namespace tovra_voice
