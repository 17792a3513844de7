/*
 * Runs the byte reader against a real pipe, with a second thread writing or blocking in read().
 * End of input, an interrupt and a negative descriptor all show up as the same false.
 */
#include "stdin_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tovra_voice {
namespace {

class StdinReaderTest : public ::testing::Test {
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
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(StdinReaderTest, HandsOutEveryByteUnchangedInBoundedPiecesThenTheEnd) {
  LinuxStdinReader reader(fds_[0]);
  // 14 + 10000 + 4 = 10018 bytes, so at least three reads of up to 4096 are needed.
  std::string written = "stop\r\n\n STOP \n" + std::string(10000, 'x') + "last";
  std::thread writer([&] {
    write(written);
    // Ends the loop below: while the write end is open, an empty pipe makes read() wait.
    closeWriter();
  });
  std::string all, bytes;
  while (reader.read(&bytes)) {
    EXPECT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), LinuxStdinReader::kChunkBytes);
    all += bytes;
  }
  writer.join();
  EXPECT_EQ(all, written);
  // The reader remembers the end, so a further call fails at once.
  EXPECT_FALSE(reader.read(&bytes));
}

TEST_F(StdinReaderTest, InterruptEndsABlockedRead) {
  LinuxStdinReader reader(fds_[0]);
  bool result = true;
  std::thread blocked([&] {
    std::string bytes;
    result = reader.read(&bytes);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Wakes the poll through the reader's own pipe; nothing was written to the input.
  reader.interrupt();
  blocked.join();
  EXPECT_FALSE(result);
  // Input that comes later is not read either.
  write("stop\n");
  std::string bytes;
  EXPECT_FALSE(reader.read(&bytes));
}

TEST(StdinReaderClosedTest, ClosedDescriptorIsEndOfInput) {
  LinuxStdinReader reader(-1);
  std::string bytes;
  EXPECT_FALSE(reader.read(&bytes));
}

}  // namespace
}  // namespace tovra_voice
