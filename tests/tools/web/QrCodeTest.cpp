// The QR code of an address, in both trees: its modules and its lines for a terminal.
#include "tools/lcd-emulator/web/QrCode.h"

#include <gtest/gtest.h>

namespace {

TEST(QrCode, EncodesAnAddressAndDrawsItForATerminal) {
  QrCode qr;
  ASSERT_TRUE(qr.Encode("http://198.51.100.1:6063/?pair=0123456789abcdef0123456789abcdef"));
  EXPECT_GE(qr.Size(), 21);
  EXPECT_EQ(static_cast<size_t>(qr.Size() * qr.Size()), qr.Modules().size());
  // The finder pattern's top left corner is dark, the module inside its white ring light.
  EXPECT_EQ('1', qr.Modules()[0]);
  EXPECT_EQ('0', qr.Modules()[static_cast<size_t>(qr.Size() + 1)]);
  const std::vector<std::string> lines = qr.TerminalLines();
  EXPECT_EQ(static_cast<size_t>((qr.Size() + 8 + 1) / 2), lines.size());
  EXPECT_EQ(0u, lines[0].find("\x1b[30;47m"));
  EXPECT_NE(std::string::npos, lines[2].find("\u2588\u2580\u2580"));
  EXPECT_FALSE(qr.Encode(std::string(8000, 'x')));
}

}  // namespace
