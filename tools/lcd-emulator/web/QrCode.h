// A QR code of a text, made by the qrcodegen library, as modules and as lines for a terminal.
#pragma once

#include <string>
#include <vector>

class QrCode {
 public:
  // The light margin a reader needs around the modules, in modules.
  static constexpr int kQuietZone = 4;

  // False when the text does not fit in a QR code (the previous code is kept then).
  bool Encode(const std::string& text);

  int Size() const { return size_; }
  // Row-major, '1' for a dark module, Size() x Size() of them.
  const std::string& Modules() const { return modules_; }
  // Two module rows to a line in half blocks, with the quiet zone of four modules around, dark on
  // light whatever the terminal's colours (each line sets and resets them).
  std::vector<std::string> TerminalLines() const;
  // Whether the module at x, y is dark; false outside the code, in its quiet zone.
  bool Dark(int x, int y) const;

 private:
  int size_ = 0;
  std::string modules_;
};
