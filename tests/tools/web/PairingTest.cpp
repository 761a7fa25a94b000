// The pairing code and the throttle on wrong codes.
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "tools/lcd-emulator/web/PairingCode.h"
#include "tools/lcd-emulator/web/PairingThrottle.h"

namespace {

using namespace std::chrono_literals;

// 32 hex digits of 4 bits each make the 128 bits. The set drops duplicates, so a repeated code
// would leave fewer than eight.
TEST(PairingCode, Has128RandomBitsAsHexDigits) {
  std::set<std::string> codes;
  for (int i = 0; i < 8; ++i) {
    PairingCode code;
    std::string error;
    ASSERT_TRUE(code.Generate(error)) << error;
    EXPECT_EQ(32u, code.Text().size());
    EXPECT_TRUE(PairingCode::WellFormed(code.Text())) << code.Text();
    codes.insert(code.Text());
  }
  EXPECT_EQ(8u, codes.size());
}

TEST(PairingCode, MatchesOnlyItself) {
  PairingCode code;
  std::string error;
  ASSERT_TRUE(code.Generate(error));
  std::string last = code.Text();
  // Swapping in another valid digit keeps the candidate well formed, so it can be refused only for
  // its value, here in the last place and below in the first.
  last.back() = last.back() == '0' ? '1' : '0';
  std::string first = code.Text();
  first.front() = first.front() == '0' ? '1' : '0';
  const struct {
    std::string candidate;
    bool matches;
  } cases[] = {
      {code.Text(), true},
      {last, false},
      {first, false},
      {"", false},
      {code.Text() + "0", false},
      {code.Text().substr(0, 31), false},
      {std::string(32, '0'), false},
      {std::string(4096, 'a'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.matches, code.Matches(c.candidate)) << c.candidate;
  // In turn: empty, too short, upper case, a letter past f, and a space inside the right length.
  for (const char* malformed :
       {"", "0123", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeg",
        "0123456789abcdef 123456789abcdef"}) {
    EXPECT_FALSE(PairingCode::WellFormed(malformed)) << malformed;
  }
}

// The time is passed in, so minutes of waiting are tested without sleeping.
TEST(PairingThrottle, SlowsAnAddressThatKeepsGuessing) {
  PairingThrottle throttle;
  const auto now = PairingThrottle::Clock::now();
  for (int i = 0; i < PairingThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(0s, throttle.WaitFor("198.51.100.3", now));
    throttle.Failed("198.51.100.3", now);
  }
  EXPECT_EQ(0s, throttle.WaitFor("198.51.100.3", now));
  // The wait doubles with each failure past the free ones, and 64 s is cut to 60 s.
  const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
  auto at = now;
  for (const auto wait : expected) {
    throttle.Failed("198.51.100.3", at);
    EXPECT_EQ(wait, throttle.WaitFor("198.51.100.3", at));
    EXPECT_EQ(0s, throttle.WaitFor("198.51.100.4", at)) << "another address waits too";
    // Moving on by exactly the wait shows that its last instant is already free.
    at += wait;
    EXPECT_EQ(0s, throttle.WaitFor("198.51.100.3", at));
  }
  throttle.Failed("198.51.100.3", at);
  // Without this the failure just recorded would still cost a wait at the same instant.
  throttle.Succeeded("198.51.100.3");
  EXPECT_EQ(0s, throttle.WaitFor("198.51.100.3", at));
}

TEST(PairingThrottle, RemembersABoundedNumberOfAddresses) {
  PairingThrottle throttle;
  const auto now = PairingThrottle::Clock::now();
  for (size_t i = 0; i < PairingThrottle::kMaxAddresses * 3; ++i) {
    // One failure more than the free ones, so that every address earns a wait; otherwise a zero
    // below would prove nothing.
    for (int f = 0; f <= PairingThrottle::kFreeFailures; ++f) {
      throttle.Failed("10.0." + std::to_string(i), now);
    }
  }
  // The latest are still slowed; the earliest were forgotten to make room.
  EXPECT_GT(throttle.WaitFor("10.0." + std::to_string(PairingThrottle::kMaxAddresses * 3 - 1), now),
            0s);
  // No time has passed since its failures, so a zero wait can only mean that the address was
  // forgotten.
  EXPECT_EQ(0s, throttle.WaitFor("10.0.0", now));
}

}  // namespace
