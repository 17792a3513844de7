/*
 * Feeds the line reader through a real pipe and checks how bytes become lines and what ends the
 * reading. The fixture owns both pipe ends; the reader closes neither.
 */
#include "stdin_lines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tovra_voice {
namespace {

class LineReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    closeWriter();
    close(fds_[0]);
  }
  void write(std::string_view text) {
    ASSERT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  void closeWriter() {
    if (fds_[1] >= 0) close(fds_[1]);
    // Marks the end as closed, so that TearDown() does not close the same number again.
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(LineReaderTest, SplitsLinesKeepsCarriageReturnAndReturnsUnterminatedLastLine) {
  LinuxLineReader reader(fds_[0]);
  // The second of two adjacent line feeds yields the empty line; "last" has none and comes out
  // only once the writer is closed.
  write("stop\r\n\n STOP \nlast");
  closeWriter();
  std::string line;
  for (const char* expected : {"stop\r", "", " STOP ", "last"}) {
    ASSERT_TRUE(reader.readLine(&line));
    EXPECT_EQ(line, expected);
  }
  EXPECT_FALSE(reader.readLine(&line));
  EXPECT_FALSE(reader.readLine(&line));
}

TEST_F(LineReaderTest, LineArrivingInPiecesIsReturnedWhole) {
  LinuxLineReader reader(fds_[0]);
  std::thread writer([&] {
    write("st");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Completes the line begun by "st"; "next" stays pending in the reader, since its line never
    // ends here.
    write("op\nnext");
  });
  std::string line;
  ASSERT_TRUE(reader.readLine(&line));
  EXPECT_EQ(line, "stop");
  writer.join();
}

TEST_F(LineReaderTest, InterruptEndsABlockedRead) {
  LinuxLineReader reader(fds_[0]);
  bool result = true;
  std::thread blocked([&] {
    std::string line;
    result = reader.readLine(&line);
  });
  // Gives the thread time to block. If it has not yet, the interrupt flag makes its read fail all
  // the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  reader.interrupt();
  blocked.join();
  EXPECT_FALSE(result);
  // Lines that come later are not read either.
  write("stop\n");
  std::string line;
  EXPECT_FALSE(reader.readLine(&line));
}

TEST(LineReaderClosedTest, ClosedDescriptorIsEndOfInput) {
  // A negative descriptor counts as ended from the start, so readLine() returns without polling.
  LinuxLineReader reader(-1);
  std::string line;
  EXPECT_FALSE(reader.readLine(&line));
}

}  // namespace
}  // namespace tovra_voice
