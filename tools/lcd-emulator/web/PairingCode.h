// The web view's pairing code for the network, made from the system's secure random source or
// kept in a file, and the session tokens it makes: a paired browser holds a token of its own,
// never the code.
#pragma once

#include <deque>
#include <mutex>
#include <string>

// The code is fixed once made or loaded; the tokens change as browsers pair. Thread-safe.
class PairingCode {
 public:
  // 128 random bits as 32 lowercase hexadecimal digits; a token has the same form.
  static constexpr size_t kLength = 32;
  // Tokens kept at most: a further pairing forgets the oldest, whose browser pairs again.
  static constexpr size_t kMaxTokens = 32;

  // A fresh code, kept nowhere, its tokens only until the program ends; false with a message
  // when the random source fails.
  bool Generate(std::string& error);
  // The code kept in path, with the tokens it made: read when the file is there (it must be the
  // owner's only, and hold a well-formed code and tokens), else made and written to a new file
  // that only the owner may read. renew: a new code in the file's place, and with it no token,
  // so that every browser paired before must pair again.
  bool LoadOrCreate(const std::string& path, bool renew, std::string& error);

  const std::string& Text() const { return code_; }
  // Whether candidate is the code, in a time that does not depend on where they differ.
  bool Matches(const std::string& candidate) const;
  // A new token for a browser that presented the code, kept in the code's file when there is
  // one. Empty, with why in error, when the random source fails; a token that the file could not
  // keep is given all the same (it lasts until the program ends), with why in warning.
  std::string NewToken(std::string& error, std::string& warning);
  // Whether candidate is one of the tokens kept, in a time that does not depend on its digits.
  bool Admits(const std::string& candidate) const;
  // Whether text has the form of a code or a token (never says whether it is one).
  static bool WellFormed(const std::string& text);

 private:
  // The file's text: the code's line, then a line for each token, oldest first.
  std::string FileText() const;

  std::string code_;
  std::string path_;  // the code's file; empty when it is kept nowhere
  mutable std::mutex mutex_;
  std::deque<std::string> tokens_;  // oldest first
};
