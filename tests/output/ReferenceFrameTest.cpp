// The reference-frame checks: missing, different and refreshed references, under CI and not.
#include "tests/support/ReferenceFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/FrameText.h"

namespace fs = std::filesystem;

namespace {

// Runs each case in a folder of its own under the build tree, with CI as the case needs it.
class ReferenceFrameTest : public ::testing::Test {
 protected:
  // Saves CI and the refresh variable before changing either, because the checks read them from
  // the environment and the rest of the suite runs in the same process.
  void SetUp() override {
    const char* ci = std::getenv("CI");
    hadCi_ = ci != nullptr;
    // Copied into a string, since the pointer from getenv need not stay valid once _putenv_s
    // changes the environment.
    if (ci) savedCi_ = ci;
    const char* refresh = std::getenv(kRefreshReferencesVariable);
    if (refresh) savedRefresh_ = refresh;
    // The test's own references must not follow a refresh run of the whole suite.
    _putenv_s(kRefreshReferencesVariable, "");
    // Named after the running test, so no two tests of this fixture share references. Removing it
    // first keeps frames of an earlier run from making a missing reference look present; it is not
    // created here, so the check itself has to make it.
    folder_ = fs::path(FLIGHTLCD_BINARY_DIR) / "reference-frame-test" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    image_.format = 1;
    // Every seventh pixel is lit, starting with pixel 0. The tests below change single pixels and
    // rely on knowing which ones start lit.
    for (int i = 0; i < kLcdPixelCount; ++i) image_.pixels[i] = (i % 7 == 0) ? 255 : 0;
  }
  void TearDown() override {
    // An empty value removes the variable in _putenv_s, so a CI that was unset before the test is
    // unset again afterwards.
    _putenv_s("CI", hadCi_ ? savedCi_.c_str() : "");
    _putenv_s(kRefreshReferencesVariable, savedRefresh_.c_str());
  }
  std::string Reference() const { return (folder_ / "frame").string(); }
  // Appends to the whole path text, as the reference is named without an extension: ".diff.png"
  // gives "frame.diff.png".
  fs::path File(const char* suffix) const { return fs::path(Reference() + suffix); }

  DeviceBitmap image_;
  fs::path folder_;

 private:
  bool hadCi_ = false;
  std::string savedCi_;
  std::string savedRefresh_;
};

TEST_F(ReferenceFrameTest, MissingReferenceIsWrittenOnALocalRun) {
  _putenv_s("CI", "");
  EXPECT_TRUE(MatchesReferenceFrame(image_, Reference()));
  EXPECT_TRUE(fs::exists(File(".txt")));
  EXPECT_TRUE(fs::exists(File(".png")));
  // The first call had nothing to compare with; this one compares against the files it wrote.
  EXPECT_TRUE(MatchesReferenceFrame(image_, Reference()));
}

TEST_F(ReferenceFrameTest, MissingReferenceFailsUnderCi) {
  _putenv_s("CI", "true");
  EXPECT_FALSE(MatchesReferenceFrame(image_, Reference()));
  // A failing CI run must not leave a reference behind, or the next run would pass against it.
  EXPECT_FALSE(fs::exists(File(".txt")));
}

TEST_F(ReferenceFrameTest, MismatchWritesTheActualFrameBesideTheReference) {
  _putenv_s("CI", "");
  ASSERT_TRUE(MatchesReferenceFrame(image_, Reference()));
  // This pixel starts dark: on a 160 by 43 LCD its index is 6879, which leaves 5 when divided by
  // 7. At 200 it counts as lit, so the frame differs in one pixel, and setting it to 0 below
  // restores the match.
  image_.pixels[kLcdPixelCount - 1] = 200;
  const ::testing::AssertionResult result = MatchesReferenceFrame(image_, Reference());
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("actual"), std::string::npos);
  EXPECT_TRUE(fs::exists(File(".actual.txt")));
  EXPECT_TRUE(fs::exists(File(".actual.png")));
  EXPECT_TRUE(fs::exists(File(".diff.png")));
  // Put right again, the match clears what the mismatch left.
  image_.pixels[kLcdPixelCount - 1] = 0;
  EXPECT_TRUE(MatchesReferenceFrame(image_, Reference()));
  EXPECT_FALSE(fs::exists(File(".actual.txt")));
  EXPECT_FALSE(fs::exists(File(".actual.png")));
  EXPECT_FALSE(fs::exists(File(".diff.png")));
}

TEST_F(ReferenceFrameTest, ARefreshRewritesADifferentReferenceButNotUnderCi) {
  _putenv_s("CI", "");
  ASSERT_TRUE(MatchesReferenceFrame(image_, Reference()));
  // Pixel 0 was lit by SetUp, so darkening it makes the stored reference differ.
  image_.pixels[0] = 0;
  _putenv_s("CI", "true");
  _putenv_s(kRefreshReferencesVariable, "1");
  // With both variables set, CI wins and the reference stays as it was. The same call passes below
  // once only the refresh variable is left.
  EXPECT_FALSE(MatchesReferenceFrame(image_, Reference()));
  _putenv_s("CI", "");
  EXPECT_TRUE(MatchesReferenceFrame(image_, Reference()));
  EXPECT_FALSE(fs::exists(File(".actual.txt")));
  _putenv_s(kRefreshReferencesVariable, "");
  EXPECT_TRUE(MatchesReferenceFrame(image_, Reference())) << "the refreshed reference holds";
  EXPECT_TRUE(LooksLikeReferenceFrame(image_, Reference()));
}

TEST_F(ReferenceFrameTest, AReferenceWithoutItsPictureFailsUnderCiAndGetsOneLocally) {
  _putenv_s("CI", "");
  ASSERT_TRUE(MatchesReferenceFrame(image_, Reference()));
  // The text still matches, so only the absent picture can make the CI check fail.
  fs::remove(File(".png"));
  _putenv_s("CI", "true");
  EXPECT_FALSE(MatchesReferenceFrame(image_, Reference()));
  _putenv_s("CI", "");
  EXPECT_TRUE(MatchesReferenceFrame(image_, Reference()));
  EXPECT_TRUE(fs::exists(File(".png")));
}

TEST(FrameTextTest, ReadingTheTextGivesBackTheLitPixels) {
  DeviceBitmap image{kDeviceBitmapFormat, {}};
  // Uses 200 and 7 rather than full white and black, so the round trip also covers levels between
  // them. The text keeps only lit or dark, which is why the two texts are compared and not the
  // pixel values.
  for (int i = 0; i < kLcdPixelCount; ++i) image.pixels[i] = (i % 3 == 0 || i % 11 == 0) ? 200 : 7;
  DeviceBitmap read;
  ASSERT_TRUE(ReadFrameText(FrameText(image), read));
  EXPECT_EQ(FrameText(image), FrameText(read));
  EXPECT_FALSE(ReadFrameText("not a frame\n", read));
  // One extra character after a complete frame is enough to refuse the text.
  EXPECT_FALSE(ReadFrameText(FrameText(image) + " ", read));
}

}  // namespace
