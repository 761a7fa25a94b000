// The pairing code and the throttle on wrong codes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/lcd-emulator/platform/OwnerOnlyFile.h"
#include "tools/lcd-emulator/platform/SecureRandom.h"
#include "tools/lcd-emulator/web/PairingCode.h"
#include "tools/lcd-emulator/web/PairingThrottle.h"

namespace {

using namespace std::chrono_literals;

// Checks PairingCode and PairingThrottle directly, with no server running. The code tests go from
// a code in memory to one kept in a file, where a second PairingCode loading the same path stands
// for the next start or for another emulator of the same user. PairingFile gives such a test its
// path and cleans up after it. The throttle tests pass the time in as an argument, so minutes of
// waiting are checked without sleeping.
TEST(PairingCode, Has128RandomBitsAsHexDigits) {
  std::set<std::string> codes;
  for (int i = 0; i < 8; ++i) {
    PairingCode code;
    std::string error;
    ASSERT_TRUE(code.Generate(error)) << error;
    EXPECT_EQ(32u, code.Text().size());
    EXPECT_TRUE(PairingCode::WellFormed(code.Text())) << code.Text();
    // 32 hex digits of 4 bits each make the 128 bits. The set drops duplicates, so a repeated code
    // would leave fewer than 8 entries.
    codes.insert(code.Text());
  }
  EXPECT_EQ(8u, codes.size());
}

TEST(PairingCode, MatchesOnlyItself) {
  PairingCode code;
  std::string error;
  ASSERT_TRUE(code.Generate(error));
  std::string last = code.Text();
  // Swapping '0' for '1' and anything else for '0' gives a digit that surely differs, whatever the
  // random code ends in.
  last.back() = last.back() == '0' ? '1' : '0';
  std::string first = code.Text();
  first.front() = first.front() == '0' ? '1' : '0';
  // One wrong digit at either end must be enough to fail, and so must a digit too many or too few:
  // a comparison that stops at the shorter length would let the 31-digit prefix through.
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
  // The last three have the right length of 32 and fail on their characters alone: capital
  // letters, a 'g' as the last digit, a space in the middle.
  for (const char* malformed :
       {"", "0123", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeg",
        "0123456789abcdef 123456789abcdef"}) {
    EXPECT_FALSE(PairingCode::WellFormed(malformed)) << malformed;
  }
}

// A path of its own under the test's temporary folder, removed with what sits beside it.
class PairingFile {
 public:
  // Picks a name and makes no file, so the first LoadOrCreate on the path has to create one. The
  // random part keeps a leftover of another run from being loaded instead.
  PairingFile() {
    std::string error;
    path = testing::TempDir() + "pairing-" + SecureRandomHex(8, error);
  }
  // Also runs when an ASSERT leaves the test early. A file that is not there makes std::remove
  // fail, which does no harm here.
  ~PairingFile() {
    std::remove(path.c_str());
    std::remove((path + ".new").c_str());
  }
  // Reads in binary so that the bytes are compared as they stand, with no line ends converted on
  // Windows. A missing file reads as an empty string.
  std::string Text() const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string path;
};

TEST(PairingCode, MakesTokensThatAreNotTheCodeAndAdmitsOnlyThose) {
  PairingCode code;
  std::string error, warning;
  ASSERT_TRUE(code.Generate(error));
  const std::string first = code.NewToken(error, warning);
  const std::string second = code.NewToken(error, warning);
  EXPECT_EQ("", warning) << "a code kept nowhere has nothing to keep its tokens in";
  ASSERT_TRUE(PairingCode::WellFormed(first));
  EXPECT_NE(first, second);
  EXPECT_TRUE(code.Admits(first));
  EXPECT_TRUE(code.Admits(second));
  // The code itself pairs a browser but is no token, so Admits refuses it. The last two are a real
  // token one digit short and one digit long.
  for (const std::string& refused : {code.Text(), std::string(), first.substr(1), first + "0"}) {
    EXPECT_FALSE(code.Admits(refused)) << refused;
  }
  // The oldest is forgotten once more than kMaxTokens browsers have paired.
  for (size_t i = 1; i < PairingCode::kMaxTokens; ++i) code.NewToken(error, warning);
  // Two tokens and kMaxTokens - 1 more are one over the limit, so just the first has gone. With a
  // limit of 4, say, the loop adds 3, which makes 5.
  EXPECT_FALSE(code.Admits(first));
  EXPECT_TRUE(code.Admits(second));
}

TEST(PairingCode, AKeptCodeKeepsItsTokensAndANewCodeEndsThem) {
  PairingFile file;
  std::string error, warning;
  PairingCode made;
  ASSERT_TRUE(made.LoadOrCreate(file.path, false, error)) << error;
  const std::string token = made.NewToken(error, warning);
  ASSERT_EQ("", warning);
  // The file is the code on its first line, then a line for each token.
  EXPECT_EQ(made.Text() + "\n" + token + "\n", file.Text());
  // The next start has the same code and lets the same browser in.
  PairingCode again;
  ASSERT_TRUE(again.LoadOrCreate(file.path, false, error)) << error;
  EXPECT_EQ(made.Text(), again.Text());
  EXPECT_TRUE(again.Admits(token));
  // A new code is written in the old one's place, and no browser paired before is let in.
  PairingCode renewed;
  // With true as the second argument the existing file is not loaded but replaced by one with a
  // new code.
  ASSERT_TRUE(renewed.LoadOrCreate(file.path, true, error)) << error;
  EXPECT_NE(made.Text(), renewed.Text());
  EXPECT_FALSE(renewed.Admits(token));
  // No token line may be left: a kept one would let its browser in again at the next start.
  EXPECT_EQ(renewed.Text() + "\n", file.Text());
  PairingCode afterRenewal;
  ASSERT_TRUE(afterRenewal.LoadOrCreate(file.path, false, error)) << error;
  EXPECT_EQ(renewed.Text(), afterRenewal.Text());
  EXPECT_FALSE(afterRenewal.Admits(token));
}

// Both load the file before either pairs, so neither has the other's token in memory. The second
// to pair must take in what the file holds by then; writing just its own tokens would lose the
// first one's.
TEST(PairingCode, TwoEmulatorsOfOneUserKeepEachOthersTokensAndNeverAnOlderCode) {
  PairingFile file;
  std::string error, warning;
  PairingCode first, second;
  ASSERT_TRUE(first.LoadOrCreate(file.path, false, error)) << error;
  ASSERT_TRUE(second.LoadOrCreate(file.path, false, error)) << error;
  const std::string one = first.NewToken(error, warning);
  const std::string two = second.NewToken(error, warning);
  EXPECT_EQ("", warning);
  PairingCode next;
  ASSERT_TRUE(next.LoadOrCreate(file.path, false, error)) << error;
  EXPECT_TRUE(next.Admits(one));
  EXPECT_TRUE(next.Admits(two));
  // A new code made by one of them stays, whatever the other pairs.
  PairingCode renewed;
  ASSERT_TRUE(renewed.LoadOrCreate(file.path, true, error)) << error;
  // Here NewToken succeeds for the running emulator but leaves the file alone: writing it would
  // put the older code back over the renewed one. The warning is how the caller learns that this
  // pairing will not outlast the run.
  EXPECT_FALSE(first.NewToken(error, warning).empty()) << "the phone is paired for this run";
  EXPECT_NE(std::string::npos, warning.find("holds a newer pairing code")) << warning;
  EXPECT_EQ(renewed.Text() + "\n", file.Text());
}

TEST(PairingCode, RefusesAFileWhoseTokensAreNotTokens) {
  PairingFile file;
  std::string error, warning;
  PairingCode made;
  ASSERT_TRUE(made.LoadOrCreate(file.path, false, error)) << error;
  const std::string code = made.Text();
  const std::string token = made.NewToken(error, warning);
  std::string tooMany = code + "\n";
  // The bound is inclusive, so this makes kMaxTokens + 1 lines, one more than a file may hold.
  // Each line is a proper token, so it is the count that is refused.
  for (size_t i = 0; i <= PairingCode::kMaxTokens; ++i) tooMany += token + "\n";
  // In turn: a line of other text, an empty line before a good token, a token of 30 digits, and
  // too many tokens. A single bad line refuses the whole file, the good code on its first line
  // included.
  for (const std::string& text : {code + "\n" + "not a token\n", code + "\n\n" + token + "\n",
                                  code + "\n" + token.substr(2) + "\n", tooMany}) {
    std::string why;
    // Replace keeps the file its owner's alone, as the check asks.
    ASSERT_TRUE(OwnerOnlyFile::Replace(file.path, text, why)) << why;
    PairingCode loaded;
    EXPECT_FALSE(loaded.LoadOrCreate(file.path, false, error)) << text;
    EXPECT_NE(std::string::npos, error.find("does not hold a code")) << error;
    EXPECT_EQ(std::string::npos, error.find("not a token")) << "the file's text is echoed";
  }
}

TEST(PairingThrottle, SlowsAnAddressThatKeepsGuessing) {
  PairingThrottle throttle;
  const auto now = PairingThrottle::Clock::now();
  for (int i = 0; i < PairingThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(0s, throttle.WaitFor("198.51.100.3", now));
    throttle.Failed("198.51.100.3", now);
  }
  // As many failures as are free still cost no wait; the next one is the first to cost a second.
  EXPECT_EQ(0s, throttle.WaitFor("198.51.100.3", now));
  // The wait doubles with each failure and stops at 60 s, where doubling 32 would give 64.
  const std::chrono::seconds expected[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s};
  auto at = now;
  for (const auto wait : expected) {
    throttle.Failed("198.51.100.3", at);
    EXPECT_EQ(wait, throttle.WaitFor("198.51.100.3", at));
    EXPECT_EQ(0s, throttle.WaitFor("198.51.100.4", at)) << "another address waits too";
    // Moves to the very moment the wait ends, when the address may try again. The failures still
    // count, so the next one waits twice as long instead of starting over at 1 s.
    at += wait;
    EXPECT_EQ(0s, throttle.WaitFor("198.51.100.3", at));
  }
  throttle.Failed("198.51.100.3", at);
  // A success wipes the address's failures, and with them the wait that the failure just before it
  // had set.
  throttle.Succeeded("198.51.100.3");
  EXPECT_EQ(0s, throttle.WaitFor("198.51.100.3", at));
}

TEST(PairingThrottle, RemembersABoundedNumberOfAddresses) {
  PairingThrottle throttle;
  const auto now = PairingThrottle::Clock::now();
  for (size_t i = 0; i < PairingThrottle::kMaxAddresses * 3; ++i) {
    // One failure more than is free, so that each address has a wait to lose. Without it, a wait
    // of 0 would not show that an address was forgotten.
    for (int f = 0; f <= PairingThrottle::kFreeFailures; ++f) {
      throttle.Failed("10.0." + std::to_string(i), now);
    }
  }
  // The latest are still slowed; the earliest were forgotten to make room.
  EXPECT_GT(throttle.WaitFor("10.0." + std::to_string(PairingThrottle::kMaxAddresses * 3 - 1), now),
            0s);
  EXPECT_EQ(0s, throttle.WaitFor("10.0.0", now));
}

}  // namespace
