#include "transcript.h"

namespace tovra_voice {

namespace {

void appendWords(std::string* text, std::string_view words) {
  if (words.empty()) return;
  if (!text->empty()) *text += ' ';
  *text += words;
}

}  // namespace

std::optional<std::string> StreamingTranscript::updateHypothesis(std::string_view hypothesis) {
  open_ = hypothesis;
  return reportIfChanged();
}

std::optional<std::string> StreamingTranscript::closeUtterance(std::string_view hypothesis) {
  appendWords(&closed_, hypothesis);
  open_.clear();
  return reportIfChanged();
}

std::string StreamingTranscript::whole() const {
  std::string text = closed_;
  appendWords(&text, open_);
  return text;
}

std::optional<std::string> StreamingTranscript::reportIfChanged() {
  std::string text = whole();
  if (text == reported_) return std::nullopt;
  reported_ = text;
  return text;
}

}  // namespace tovra_voice
