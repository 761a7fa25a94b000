// Encoding with the qrcodegen library and drawing the modules with Unicode half blocks.
#include "tools/lcd-emulator/web/QrCode.h"

#include <qrcodegen.hpp>

bool QrCode::Encode(const std::string& text) {
  try {
    // Level M at least: a phone scans it off a screen; the version grows with the text.
    const qrcodegen::QrCode code =
        qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    size_ = code.getSize();
    modules_.assign(static_cast<size_t>(size_ * size_), '0');
    for (int y = 0; y < size_; ++y) {
      for (int x = 0; x < size_; ++x) {
        if (code.getModule(x, y)) modules_[static_cast<size_t>(y * size_ + x)] = '1';
      }
    }
    return true;
  } catch (const qrcodegen::data_too_long&) {
    return false;
  }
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
