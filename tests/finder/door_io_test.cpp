// The door's prompts and key check on a fake link in virtual time: what
// AskLine and AskKey accept, the key check after output, the baud codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/install_record.h"
#include "common/program_exit.h"
#include "finder/door_config.h"
#include "finder/door_io.h"
#include "platform/clock.h"
#include "tests/support/fake_caller.h"

namespace zr::finder {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class DoorPrompt : public ::testing::Test {
 protected:
  DoorPrompt() : clock_(946684800), cfg_(DoorConfigFrom(FactoryRecord(RecordOwner::kZrl))), door_(cfg_, &link_, &local_) {
    SetClock(&clock_);
    door_.st.BaudRate = 2400;
    door_.st.PortNumber = 0;
    door_.OpenComPort();
  }
  ~DoorPrompt() override { SetClock(nullptr); }

  // Runs a prompt inside the exit frame; the exit code, or -1 when it returned.
  template <class F>
  int Frame(F f) {
    return RunProgramFrame([&]() -> int { f(); return -1; });
  }

  VirtualClock clock_;
  test::FakeLink link_;
  test::FakeLocal local_;
  DoorConfig cfg_;
  Door door_;
};

TEST_F(DoorPrompt, DateLineTakesOnlyDigitsAndNeedsSix) {
  link_.Type("\x08" "12\r" "a" "31" "\x7f" "1" "9x0\r", 1);
  std::string got;
  EXPECT_EQ(Frame([&] { got = door_.AskLine(CharRange('0', '9'), 6, 6); }), -1);
  EXPECT_EQ(got, "123190");
  // Echo: digits as typed, the backspace passed on, no echo for refused keys.
  const std::string tail = "1231\x7f" "190\n\r";
  EXPECT_EQ(link_.sent().substr(link_.sent().size() - tail.size()), tail);
}

TEST_F(DoorPrompt, SInALineIsACharacterButEndsTheDoorDuringOutput) {
  link_.Type("sS\r", 1);
  std::string got;
  EXPECT_EQ(Frame([&] { got = door_.AskLine(CharRange(0x20, 0x7E), 0, 20); }), -1);
  EXPECT_EQ(got, "sS");

  // An S that arrives while a text goes out is left for what follows it; at
  // the next output it was waiting before, and ends the door before that
  // output is sent.
  link_.TypeWhenSent("question", "s", true);
  EXPECT_EQ(Frame([&] { door_.SendText("a question"); }), -1);
  EXPECT_EQ(Frame([&] { door_.SendText("a listing line"); }), 0);
  EXPECT_THAT(link_.sent(), Not(HasSubstr("a listing line")));
  EXPECT_THAT(link_.sent(), HasSubstr("Terminating ZRL V 1.54 "));
}

TEST_F(DoorPrompt, KeyPromptIgnoresOtherKeysAndGivesTheDefaultForEnter) {
  link_.Type("xq\r", 1);
  char c = 0;
  EXPECT_EQ(Frame([&] { c = door_.AskKey("\rNYny", 'Y', true); }), -1);
  EXPECT_EQ(c, 'Y');
  EXPECT_EQ(link_.sent().substr(link_.sent().size() - 3), "Y\n\r");
  link_.Type("n", clock_.MonotonicMs() + 1);
  EXPECT_EQ(Frame([&] { c = door_.AskKey("\rNYny", 'Y', false); }), -1);
  EXPECT_EQ(c, 'N');
}

TEST(BaudCodes, Table) {
  const std::pair<int, int> cases[] = {{300, 0x43},  {600, 0x63},  {1200, 0x83}, {2400, 0xA3}, {4800, 0xC3},
                                       {9600, 0xE3}, {19200, 0x03}, {-27136, 0x83}, {14400, 0x83}, {0, 0x83}};
  for (auto [baud, code] : cases) EXPECT_EQ(BaudCode(static_cast<std::int16_t>(baud)), code) << baud;
}

// The local screen is only a copy once a remote caller's link is open; in
// local mode it is the caller's own, and its hang-up ends the door like a
// carrier loss, also in the middle of a prompt.
TEST_F(DoorPrompt, LocalScreenIsACopyForARemoteCallerAndTheCallerInLocalMode) {
  EXPECT_TRUE(local_.remote_copy());
  test::FakeLink unused;
  test::FakeLocal screen;
  Door local_door(cfg_, &unused, &screen);
  local_door.st.LocalMode = true;
  local_door.OpenComPort();
  EXPECT_FALSE(screen.remote_copy());
  EXPECT_EQ(Frame([&] { local_door.SendText("a line"); }), -1);
  screen.HangUp();
  EXPECT_EQ(Frame([&] { local_door.AskKey("\rYN", 'Y', false); }), 16);
  EXPECT_NE(screen.messages().find("Carrier Lost"), std::string::npos);
  EXPECT_EQ(unused.total_calls(), 0);
}

}  // namespace
}  // namespace zr::finder
