// The applet's labels and values in the facade's text geometry: legible, nothing cut off.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "output/LcdScreen.h"
#include "tests/support/ReferenceFrame.h"
#include "tests/support/FramePng.h"
#include "tests/support/FrameText.h"
#include "tests/support/LitPixels.h"
#include "tests/support/TestCanvas.h"
#include "text/LcdTextControl.h"

namespace {

// The facade's three text sizes: font and box height, and how far the content is lifted.
struct TextSize {
  int points;
  int weight;
  int height;
  int lift;
};
constexpr TextSize kSmall = {7, 0, 12, 3};
constexpr TextSize kMedium = {8, 0, 13, 2};
constexpr TextSize kLarge = {12, 700, 20, 4};

const wchar_t* const kTexts[] = {
    L"Vitesse:", L"Altitude:", L"Cap:",      L"Mach:", L"Reservoir:", L"Moteur  GAUCHE      DROIT",
    L"RPM:",     L"Temp:",     L"1234r",     L"0.850", L"WARN",       L"-90",
    L"360",      L"-1234",     L"0123456789"};

// Configured in the order in which the facade makes a one-line static text.
void MakeStaticText(LcdTextControl& control, const TextSize& size, int width) {
  control.Initialize();
  control.SetOrigin(0, 0);
  control.SetFontFaceName(L"Microsoft Sans Serif");
  control.SetAlignment(DT_LEFT);
  control.SetBackgroundMode(OPAQUE);
  control.SetText(L" ");
  if (size.weight) control.SetFontWeight(size.weight);
  control.SetSize(width, size.height);
  control.SetFontPointSize(size.points);
  control.SetContentOffset(0, -size.lift);
  control.SetControlType(1);
}

// The text as the facade shows it at (0, top), and the same text drawn at the same place with
// no clip and a box tall enough for any glyph.
void DrawBoth(const TextSize& size, const wchar_t* text, int top, DeviceBitmap& shown,
              DeviceBitmap& whole) {
  LcdTextControl control;
  MakeStaticText(control, size, kLcdWidth);
  control.SetOrigin(0, top);
  control.SetText(text);
  {
    TestCanvas target;
    target.Draw(control);
    shown = target.Frame();
  }
  control.SetSize(kLcdWidth, kLcdHeight);
  TestCanvas target;
  SetViewportOrgEx(target.Dc(), 0, top - size.lift, nullptr);
  control.OnDraw(target.Canvas());
  SetViewportOrgEx(target.Dc(), 0, 0, nullptr);
  whole = target.Frame();
}

std::string Narrow(const wchar_t* text) { return std::string(text, text + wcslen(text)); }

// The text at one of the facade's sizes, its box at (x, 10); width receives the text's width.
DeviceBitmap DrawAt(const TextSize& size, const std::wstring& text, int x, int* width = nullptr) {
  LcdTextControl control;
  MakeStaticText(control, size, kLcdWidth);
  control.SetOrigin(x, 10);
  control.SetText(text.c_str());
  TestCanvas target;
  target.Draw(control);
  if (width) *width = text.empty() ? 0 : control.GetSingleLineExtent().cx;
  return target.Frame();
}

// The text as the first page shows it.
DeviceBitmap DrawSmall(const std::wstring& text, int x, int* width = nullptr) {
  return DrawAt(kSmall, text, x, width);
}

// Whether a lit pixel of one frame is lit in the other or shares an edge with one lit there.
bool Touch(const DeviceBitmap& a, const DeviceBitmap& b) {
  for (int y = 0; y < kLcdHeight; ++y) {
    for (int x = 0; x < kLcdWidth; ++x) {
      if (!IsLitAt(a, x, y)) continue;
      const int steps[][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& d : steps) {
        const int nx = x + d[0], ny = y + d[1];
        if (nx >= 0 && nx < kLcdWidth && ny >= 0 && ny < kLcdHeight && IsLitAt(b, nx, ny)) {
          return true;
        }
      }
    }
  }
  return false;
}

TEST(LabelFont, NoGlyphIsCutByTheFacadeGeometry) {
  for (const TextSize& size : {kSmall, kMedium, kLarge}) {
    for (const wchar_t* text : kTexts) {
      DeviceBitmap shown, whole;
      DrawBoth(size, text, 10, shown, whole);
      const int lit = CountLitPixels(whole);
      EXPECT_GT(lit, 3 * static_cast<int>(wcslen(text)))
          << size.points << " pt \"" << Narrow(text) << "\" hardly shows:\n"
          << FrameText(whole);
      int lost = 0;
      for (int i = 0; i < kLcdPixelCount; ++i) {
        lost += IsLitPixel(whole.pixels[i]) && !IsLitPixel(shown.pixels[i]);
      }
      EXPECT_EQ(lost, 0) << size.points << " pt \"" << Narrow(text) << "\" loses pixels; whole:\n"
                         << FrameText(whole) << "shown:\n"
                         << FrameText(shown);
    }
  }
}

// At 1x a reader tells the pages' characters apart only if no two draw the same pixels.
TEST(LabelFont, EveryCharacterOfThePagesHasAShapeOfItsOwn) {
  std::set<wchar_t> characters;
  for (const wchar_t* text : kTexts) characters.insert(text, text + wcslen(text));
  characters.erase(L' ');
  std::vector<std::pair<wchar_t, DeviceBitmap>> shapes;
  for (wchar_t c : characters) shapes.emplace_back(c, DrawSmall(std::wstring(1, c), 0));
  for (size_t i = 0; i < shapes.size(); ++i) {
    EXPECT_GT(CountLitPixels(shapes[i].second), 0) << "'" << char(shapes[i].first) << "' is blank";
    for (size_t j = i + 1; j < shapes.size(); ++j) {
      EXPECT_NE(0, std::memcmp(&shapes[i].second, &shapes[j].second, sizeof(DeviceBitmap)))
          << "'" << char(shapes[i].first) << "' and '" << char(shapes[j].first) << "' draw alike:\n"
          << FrameText(shapes[i].second);
    }
  }
}

// Neighbours that share an edge of lit pixels merge into one shape at 1x, as "IT" did.
TEST(LabelFont, NoTwoNeighbouringCharactersTouch) {
  for (const wchar_t* text : kTexts) {
    const std::wstring whole(text);
    for (size_t k = 0; k + 1 < whole.size(); ++k) {
      if (whole[k] == L' ' || whole[k + 1] == L' ') continue;
      int left = 0, right = 0;
      DrawSmall(whole.substr(0, k), 0, &left);
      DrawSmall(whole.substr(0, k + 1), 0, &right);
      const DeviceBitmap a = DrawSmall(whole.substr(k, 1), left);
      const DeviceBitmap b = DrawSmall(whole.substr(k + 1, 1), right);
      EXPECT_FALSE(Touch(a, b)) << "\"" << Narrow(whole.substr(k, 2).c_str()) << "\" of \""
                                << Narrow(text) << "\" touch:\n"
                                << FrameText(DrawSmall(whole, 0));
    }
  }
}

// A digit that sits further into its advance than the others splits a number ("2500" read
// "2 500"), so between any two digits, at every size, the same blank columns.
TEST(LabelFont, EveryGapBetweenDigitsIsTheSame) {
  for (const TextSize& size : {kSmall, kMedium, kLarge}) {
    int advance = 0;
    const RECT zero = LitBounds(DrawAt(size, L"0", 0, &advance));
    const int expected = LitBounds(DrawAt(size, L"0", advance)).left - zero.right;
    EXPECT_GT(expected, 0) << size.points << " pt \"00\" touch";
    std::string odd, first;
    for (wchar_t left = L'0'; left <= L'9'; ++left) {
      int width = 0;
      const RECT a = LitBounds(DrawAt(size, std::wstring(1, left), 0, &width));
      EXPECT_EQ(width, advance) << size.points << " pt '" << char(left) << "' has an advance of "
                                << "its own, so columns of numbers do not line up";
      for (wchar_t right = L'0'; right <= L'9'; ++right) {
        const int gap = LitBounds(DrawAt(size, std::wstring(1, right), width)).left - a.right;
        if (gap == expected) continue;
        odd += " \"" + std::string{char(left), char(right)} + "\": " + std::to_string(gap);
        if (first.empty()) first = FrameText(DrawAt(size, {left, right}, 0));
      }
    }
    EXPECT_EQ(odd, "") << size.points << " pt: pairs whose gap is not the " << expected
                       << " blank columns of \"00\"; the first of them:\n"
                       << first;
  }
}

// Sheets of every text at every size, two columns of 80 pixels, against their references.
TEST(LabelFont, PicturesOfEverySize) {
  for (const TextSize& size : {kSmall, kMedium, kLarge}) {
    const int rows = (kLcdHeight + 2) / (size.height + 2);
    const int perSheet = 2 * rows;
    const int count = static_cast<int>(std::size(kTexts));
    for (int first = 0; first < count; first += perSheet) {
      LcdScreen screen;
      ASSERT_EQ(screen.Initialize(), 0);
      std::vector<std::unique_ptr<LcdTextControl>> controls;
      for (int i = first; i < count && i < first + perSheet; ++i) {
        controls.push_back(std::make_unique<LcdTextControl>());
        MakeStaticText(*controls.back(), size, 80);
        controls.back()->SetOrigin((i - first) / rows * 80, (i - first) % rows * (size.height + 2));
        controls.back()->SetText(kTexts[i]);
        screen.AddControl(controls.back().get());
      }
      ASSERT_EQ(screen.Draw(), 0);
      EXPECT_TRUE(MatchesReferenceFrame(
          *screen.GetDeviceBitmap(), "tests/text/frames/label-font-" + std::to_string(size.points) +
                                         "pt-" + std::to_string(first / perSheet)));
    }
  }
}

// The applet's first page with sample values, as the facade lays it out.
TEST(LabelFont, PictureOfThePageWithFlightValues) {
  const struct {
    int x, y;
    const wchar_t* text;
  } page[] = {{0, 0, L"Vitesse:"},     {38, 0, L"360"},    {62, 0, L"-12"},
              {0, 16, L"Altitude:"},   {38, 16, L"1234r"}, {0, 32, L"Cap:"},
              {38, 32, L"90"},         {80, 0, L"Mach:"},  {130, 0, L"0.850"},
              {80, 16, L"Reservoir:"}, {130, 16, L"WARN"}, {80, 32, L" "}};
  LcdScreen screen;
  ASSERT_EQ(screen.Initialize(), 0);
  std::vector<std::unique_ptr<LcdTextControl>> controls;
  for (const auto& item : page) {
    controls.push_back(std::make_unique<LcdTextControl>());
    MakeStaticText(*controls.back(), kSmall, 80);
    screen.AddControl(controls.back().get());
    controls.back()->SetOrigin(item.x, item.y);
    controls.back()->SetText(item.text);
  }
  ASSERT_EQ(screen.Draw(), 0);
  EXPECT_TRUE(MatchesReferenceFrame(*screen.GetDeviceBitmap(), "tests/text/frames/page0-sample"));
}

// The letters that were hard to read at 7 points, and every digit, in the facade's geometry at
// each of its sizes, written under the build tree whatever face the Wine prefix gives the text:
// scripts/font-candidates makes its contact sheets of these.
TEST(LabelFont, PicturesOfTheLettersForTheFontSheet) {
  const wchar_t* const lines[] = {L"Vitesse Moteur DROIT Cap:", L"Reservoir Temp: Altitude:",
                                  L"0123456789 -.r WARN"};
  for (const TextSize& size : {kSmall, kMedium, kLarge}) {
    LcdScreen screen;
    ASSERT_EQ(screen.Initialize(), 0);
    std::vector<std::unique_ptr<LcdTextControl>> controls;
    for (int row = 0; (row + 1) * size.height + row * 2 <= kLcdHeight && row < 3; ++row) {
      controls.push_back(std::make_unique<LcdTextControl>());
      MakeStaticText(*controls.back(), size, kLcdWidth);
      controls.back()->SetOrigin(0, row * (size.height + 2));
      controls.back()->SetText(lines[row]);
      screen.AddControl(controls.back().get());
    }
    ASSERT_EQ(screen.Draw(), 0);
    EXPECT_NE(
        WriteFramePng(*screen.GetDeviceBitmap(), "letters-" + std::to_string(size.points) + "pt"),
        "");
  }
}

}  // namespace
