/*
 * Runs HeldCodesRecord against a temporary directory created for each test. Runs that die without
 * cleaning up are real child processes that record codes and then kill themselves, while runs that
 * end normally are records destroyed at the end of a scope. The parent waits for the child before
 * it opens its own record, and then checks the leftovers it takes, the number of files in the
 * directory, or both.
 */
#include "kwin/held_codes_record.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tapdeck {
namespace {

const HeldCode kControl{.code = 29};
const HeldCode kShift{.code = 42};
const HeldCode kLeftButton{.code = 0x110, .button = true};
const HeldCode kRightButton{.code = 0x111, .button = true};

class HeldCodesRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/held-codes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A run that records `codes` and is killed before it can release them.
  void killed_run_holding(const std::vector<HeldCode>& codes, const std::string& display) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HeldCodesRecord record(dir, display);
      record.add(codes);
      // SIGKILL ends the child on the spot: no destructor runs, so the record gets no chance to
      // tidy up, and the child never goes on into the rest of the test.
      kill(getpid(), SIGKILL);
    }
    int status = 0;
    // Until it is waited for, a killed child stays in the process table as a zombie.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
  }

  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                                  std::filesystem::directory_iterator()));
  }

  std::string dir;
};

TEST_F(HeldCodesRecordTest, TheNextRunTakesWhatAKilledRunHeldOnce) {
  killed_run_holding({kControl, kShift, kLeftButton, kRightButton}, "wayland-1");
  HeldCodesRecord next(dir, "wayland-1");
  EXPECT_EQ(next.take_leftovers(),
            (std::vector<HeldCode>{kControl, kShift, kLeftButton, kRightButton}));
  EXPECT_EQ(files(), 0u);
  // The first call used the leftovers up, so the same codes are not released twice.
  EXPECT_TRUE(next.take_leftovers().empty());
}

TEST_F(HeldCodesRecordTest, ReleasedCodesAreNotLeftOver) {
  killed_run_holding({}, "wayland-1");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HeldCodesRecord record(dir, "wayland-1");
    record.add({kControl, kShift});
    record.remove({kShift});
    kill(getpid(), SIGKILL);
  }
  waitpid(child, nullptr, 0);
  HeldCodesRecord next(dir, "wayland-1");
  EXPECT_EQ(next.take_leftovers(), std::vector<HeldCode>{kControl});
}

// Another run that is still going holds its keys on purpose; another
// compositor's runs are not this one's.
TEST_F(HeldCodesRecordTest, LiveRunsAndOtherDisplaysAreLeftAlone) {
  killed_run_holding({kShift}, "wayland-2");
  HeldCodesRecord live(dir, "wayland-1");
  live.add({kControl});
  HeldCodesRecord next(dir, "wayland-1");
  EXPECT_TRUE(next.take_leftovers().empty());
  // One file is from the killed run on wayland-2 and one from the live record; `next` has added
  // nothing.
  EXPECT_EQ(files(), 2u);
}

TEST_F(HeldCodesRecordTest, ARunThatEndsWithNothingHeldLeavesNoFile) {
  {
    HeldCodesRecord record(dir, "wayland-1");
    record.add({kControl});
    record.remove({kControl});
  }
  EXPECT_EQ(files(), 0u);
}

TEST_F(HeldCodesRecordTest, ARunThatCouldNotReleaseLeavesItsCodesForTheNext) {
  {
    // Unlike the killed runs, this record is destroyed normally, but with Control still held.
    HeldCodesRecord record(dir, "wayland-1");
    record.add({kControl});
  }
  HeldCodesRecord next(dir, "wayland-1");
  EXPECT_EQ(next.take_leftovers(), std::vector<HeldCode>{kControl});
}

TEST_F(HeldCodesRecordTest, WithoutADirectoryNothingIsRecorded) {
  HeldCodesRecord record("", "wayland-1");
  record.add({kControl});
  EXPECT_TRUE(record.take_leftovers().empty());
}

}  // namespace
}  // namespace tapdeck
