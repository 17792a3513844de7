/*
 * Collects what happens during a run, from several threads, under one mutex: journal entries,
 * appended buffers and the latest callback of each kind. Getters return copies, so a caller can
 * inspect them, or call a callback, without holding the lock. The scheduler is asked for time and
 * thread before the lock is taken.
 */
#include "sim_world.h"

namespace tovra_voice {

void SimWorld::record(std::string what) {
  SimJournalEntry entry{scheduler.now(), std::move(what), scheduler.onMainThread()};
  std::lock_guard lock(mutex_);
  journal_.push_back(std::move(entry));
}

std::vector<SimJournalEntry> SimWorld::journal() const {
  std::lock_guard lock(mutex_);
  return journal_;
}

void SimWorld::retainTapBlock(const AudioTapBlock& block) {
  std::lock_guard lock(mutex_);
  retainedTapBlock_ = block;
}

void SimWorld::retainResultHandler(const SpeechResultHandler& handler) {
  std::lock_guard lock(mutex_);
  retainedResultHandler_ = handler;
}

AudioTapBlock SimWorld::retainedTapBlock() const {
  std::lock_guard lock(mutex_);
  return retainedTapBlock_;
}

SpeechResultHandler SimWorld::retainedResultHandler() const {
  std::lock_guard lock(mutex_);
  return retainedResultHandler_;
}

void SimWorld::recordAppend(int sequence, bool afterEndAudio) {
  bool onMain = scheduler.onMainThread();
  std::lock_guard lock(mutex_);
  // Late buffers are listed too: sequences 0, 1 and 2 with the last one after endAudio give three
  // entries and afterEndAudio 1.
  appends_.sequences.push_back(sequence);
  appends_.onMainThread += onMain;
  appends_.afterEndAudio += afterEndAudio;
}

SimAppendRecord SimWorld::appends() const {
  std::lock_guard lock(mutex_);
  return appends_;
}

}  // namespace tovra_voice
