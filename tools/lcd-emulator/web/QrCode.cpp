// Encoding with libqrencode and drawing the modules with Unicode half blocks.
#include "tools/lcd-emulator/web/QrCode.h"

#include <qrencode.h>

namespace {

constexpr int kQuietZone = 4;

}  // namespace

bool QrCode::Encode(const std::string& text) {
  // Level M: a phone scans it off a screen; the version grows with the text.
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) return false;
  size_ = code->width;
  modules_.assign(static_cast<size_t>(size_ * size_), '0');
  for (size_t i = 0; i < modules_.size(); ++i) {
    if (code->data[i] & 1) modules_[i] = '1';
  }
  QRcode_free(code);
  return true;
}

bool QrCode::Dark(int x, int y) const {
  if (x < 0 || y < 0 || x >= size_ || y >= size_) return false;
  return modules_[static_cast<size_t>(y * size_ + x)] == '1';
}

std::vector<std::string> QrCode::TerminalLines() const {
  std::vector<std::string> lines;
  for (int y = -kQuietZone; y < size_ + kQuietZone; y += 2) {
    // Black on white.
    std::string line = "\x1b[30;47m";
    for (int x = -kQuietZone; x < size_ + kQuietZone; ++x) {
      const bool top = Dark(x, y);
      const bool bottom = Dark(x, y + 1);
      line += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    lines.push_back(line + "\x1b[0m");
  }
  return lines;
}
