#include "transcript.h"

#include <gtest/gtest.h>

namespace tovra_voice {
namespace {

TEST(StreamingTranscriptTest, ReportsEachChangeOfTheWholeTextOnce) {
  StreamingTranscript transcript;
  EXPECT_EQ(transcript.updateHypothesis(""), std::nullopt);
  EXPECT_EQ(transcript.updateHypothesis("hello"), "hello");
  EXPECT_EQ(transcript.updateHypothesis("hello"), std::nullopt);
  EXPECT_EQ(transcript.updateHypothesis("hello world"), "hello world");
  // Closing with the same words changes nothing the host can see.
  EXPECT_EQ(transcript.closeUtterance("hello world"), std::nullopt);
  EXPECT_EQ(transcript.updateHypothesis("how"), "hello world how");
  EXPECT_EQ(transcript.updateHypothesis("how are"), "hello world how are");
  EXPECT_EQ(transcript.closeUtterance("who are you"), "hello world who are you");
  EXPECT_EQ(transcript.whole(), "hello world who are you");
}

TEST(StreamingTranscriptTest, EmptyUtterancesAddNoSpaces) {
  StreamingTranscript transcript;
  EXPECT_EQ(transcript.closeUtterance(""), std::nullopt);
  EXPECT_EQ(transcript.closeUtterance("one"), "one");
  EXPECT_EQ(transcript.closeUtterance(""), std::nullopt);
  EXPECT_EQ(transcript.updateHypothesis(""), std::nullopt);
  EXPECT_EQ(transcript.closeUtterance("two"), "one two");
  EXPECT_EQ(transcript.whole(), "one two");
}

TEST(StreamingTranscriptTest, HypothesisThatShrinksIsReported) {
  StreamingTranscript transcript;
  transcript.closeUtterance("one");
  transcript.updateHypothesis("two");
  EXPECT_EQ(transcript.updateHypothesis(""), "one");
}

}  // namespace
}  // namespace tovra_voice
