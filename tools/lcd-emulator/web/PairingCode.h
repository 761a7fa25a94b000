// The web view's pairing code for the network: made from the system's secure random source or
// kept in a file, and compared in constant time.
#pragma once

#include <string>

class PairingCode {
 public:
  // 128 random bits as 32 lowercase hexadecimal digits.
  static constexpr size_t kLength = 32;

  // A fresh code; false with a message when the random source fails.
  bool Generate(std::string& error);
  // The code kept in path: read when the file is there (it must be the owner's only, and hold a
  // well-formed code), else made and written to a new file that only the owner may read.
  bool LoadOrCreate(const std::string& path, std::string& error);

  const std::string& Text() const { return code_; }
  // Whether candidate is the code, in a time that does not depend on where they differ.
  bool Matches(const std::string& candidate) const;
  // Whether text has the form of a code (never says whether it is the code).
  static bool WellFormed(const std::string& text);

 private:
  std::string code_;
};
