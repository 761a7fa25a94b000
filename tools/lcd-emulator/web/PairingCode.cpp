// The code and the tokens from the secure random source, the code file's checks and its
// rewriting, the constant-time comparisons.
#include "tools/lcd-emulator/web/PairingCode.h"

#include <algorithm>
#include <sstream>

#include "tools/lcd-emulator/platform/OwnerOnlyFile.h"
#include "tools/lcd-emulator/platform/SecureRandom.h"

namespace {

constexpr size_t kBytes = PairingCode::kLength / 2;
// The code's line and every token's, with room for a line end of two characters each.
constexpr size_t kFileLimit = (PairingCode::kLength + 2) * (PairingCode::kMaxTokens + 1);

bool SameText(const std::string& a, const std::string& b) {
  // The length is no secret (every code and token has kLength digits); the digits are.
  if (a.size() != PairingCode::kLength || b.size() != PairingCode::kLength) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < PairingCode::kLength; ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

// The code and the tokens of a code file's text; false when it holds anything else.
bool ParseFile(const std::string& text, std::string& code, std::deque<std::string>& tokens) {
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  code = line;
  bool wellFormed = text.size() <= kFileLimit && PairingCode::WellFormed(code);
  while (wellFormed && std::getline(lines, line)) {
    wellFormed = PairingCode::WellFormed(line);
    tokens.push_back(line);
  }
  return wellFormed && tokens.size() <= PairingCode::kMaxTokens;
}

}  // namespace

bool PairingCode::Generate(std::string& error) {
  std::string why;
  code_ = SecureRandomHex(kBytes, why);
  if (code_.empty()) error = "no pairing code: " + why;
  return !code_.empty();
}

bool PairingCode::LoadOrCreate(const std::string& path, bool renew, std::string& error) {
  std::string text, why;
  const auto outcome = OwnerOnlyFile::Read(path, kFileLimit + 1, text, why);
  switch (outcome) {
    case OwnerOnlyFile::Outcome::kMissing:
    case OwnerOnlyFile::Outcome::kRead:
      break;
    case OwnerOnlyFile::Outcome::kFailed:
      error = "cannot read the pairing code file " + path + ": " + why;
      return false;
    case OwnerOnlyFile::Outcome::kUnsuitable:
      error = "the pairing code file " + path +
              " must be a file of yours that only you may read and write (" +
              OwnerOnlyFile::kRepair + ")";
      return false;
  }
  path_ = path;
  if (outcome == OwnerOnlyFile::Outcome::kMissing || renew) {
    if (!Generate(error)) return false;
    const bool written = outcome == OwnerOnlyFile::Outcome::kMissing
                             ? OwnerOnlyFile::Create(path, FileText(), why)
                             : OwnerOnlyFile::Replace(path, FileText(), why);
    if (!written) error = "cannot write the pairing code file " + path + ": " + why;
    return written;
  }
  if (!ParseFile(text, code_, tokens_)) {
    code_.clear();
    tokens_.clear();
    error = "the pairing code file " + path + " does not hold a code (" + std::to_string(kLength) +
            " hexadecimal digits) and the tokens of its phones; remove it to make a new one";
    return false;
  }
  return true;
}

bool PairingCode::Matches(const std::string& candidate) const { return SameText(code_, candidate); }

std::string PairingCode::NewToken(std::string& error, std::string& warning) {
  std::string token = SecureRandomHex(kBytes, error);
  if (token.empty()) return token;
  std::lock_guard<std::mutex> lock(mutex_);
  tokens_.push_back(token);
  if (path_.empty()) {
    if (tokens_.size() > kMaxTokens) tokens_.pop_front();
    return token;
  }
  // Another emulator of the same user may keep its code in the same file: the tokens it wrote
  // there are kept as well, and a code it put in this one's place is never written over.
  std::string text, why, kept;
  std::deque<std::string> theirs;
  if (OwnerOnlyFile::Read(path_, kFileLimit + 1, text, why) == OwnerOnlyFile::Outcome::kRead &&
      ParseFile(text, kept, theirs)) {
    if (kept != code_) {
      warning = "a phone paired until the emulator ends: " + path_ +
                " holds a newer pairing code than this emulator's";
      return token;
    }
    for (const std::string& own : tokens_) {
      if (std::find(theirs.begin(), theirs.end(), own) == theirs.end()) theirs.push_back(own);
    }
    tokens_ = std::move(theirs);
  }
  while (tokens_.size() > kMaxTokens) tokens_.pop_front();
  if (!OwnerOnlyFile::Replace(path_, FileText(), why)) {
    warning =
        "a phone paired until the emulator ends: its token cannot be kept in " + path_ + ": " + why;
  }
  return token;
}

bool PairingCode::Admits(const std::string& candidate) const {
  std::lock_guard<std::mutex> lock(mutex_);
  bool admitted = false;
  // Every token is compared, so that the time says nothing about which one came close.
  for (const std::string& token : tokens_) admitted |= SameText(token, candidate);
  return admitted;
}

// Capitals are refused, since Generate writes lowercase and Matches compares exact characters.
bool PairingCode::WellFormed(const std::string& text) {
  if (text.size() != kLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string PairingCode::FileText() const {
  std::string text = code_ + "\n";
  for (const std::string& token : tokens_) text += token + "\n";
  return text;
}
