#pragma once

// The whole transcript of a streaming recognition: the utterances the decoder has
// closed, joined by single spaces, followed by the hypothesis of the open one.

#include <optional>
#include <string>
#include <string_view>

namespace tovra_voice {

class StreamingTranscript {
 public:
  // The open utterance's hypothesis is now `hypothesis`. Returns the whole transcript
  // when it differs from the one last returned, so that each change is reported once.
  std::optional<std::string> updateHypothesis(std::string_view hypothesis);
  // The open utterance ended with `hypothesis`, which joins the closed text; a new open
  // utterance starts empty. Returns the whole transcript when it changed.
  std::optional<std::string> closeUtterance(std::string_view hypothesis);
  std::string whole() const;

 private:
  std::optional<std::string> reportIfChanged();

  std::string closed_;
  std::string open_;
  std::string reported_;
};

}  // namespace tovra_voice
