// The code from the secure random source, the code file's checks, the constant-time comparison.
#include "tools/lcd-emulator/web/PairingCode.h"

#include "tools/lcd-emulator/platform/OwnerOnlyFile.h"
#include "tools/lcd-emulator/platform/SecureRandom.h"

namespace {

// Makes, loads and checks a code held as lowercase hexadecimal text, two digits to each random
// byte, so 16 bytes give the 32 digits. LoadOrCreate calls Generate only when the file is missing;
// a file that is unreadable, unsuitable or malformed is an error and is never replaced. Until one
// of the two has stored a code, Matches refuses every candidate.
constexpr size_t kBytes = PairingCode::kLength / 2;

}  // namespace

bool PairingCode::Generate(std::string& error) {
  unsigned char bytes[kBytes];
  std::string why;
  if (!FillSecureRandom(bytes, kBytes, why)) {
    error = "no pairing code: " + why;
    return false;
  }
  static const char kHex[] = "0123456789abcdef";
  code_.clear();
  for (unsigned char b : bytes) {
    // High half first: the byte 0xa7 becomes "a7".
    code_ += kHex[b >> 4];
    code_ += kHex[b & 15];
  }
  return true;
}

bool PairingCode::LoadOrCreate(const std::string& path, std::string& error) {
  std::string text, why;
  switch (OwnerOnlyFile::Read(path, kLength + 2, text, why)) {
    case OwnerOnlyFile::Outcome::kMissing:
      if (!Generate(error)) return false;
      if (!OwnerOnlyFile::Create(path, code_ + "\n", why)) {
        error = "cannot write the pairing code file " + path + ": " + why;
        return false;
      }
      return true;
    case OwnerOnlyFile::Outcome::kFailed:
      error = "cannot read the pairing code file " + path + ": " + why;
      return false;
    case OwnerOnlyFile::Outcome::kUnsuitable:
      error = "the pairing code file " + path +
              " must be a file of yours that only you may read and write (" +
              OwnerOnlyFile::kRepair + ")";
      return false;
    case OwnerOnlyFile::Outcome::kRead:
      break;
  }
  // Drops the one newline that Create was given after the code; any other extra character fails
  // the check below.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!WellFormed(text)) {
    error = "the pairing code file " + path + " does not hold a code (" + std::to_string(kLength) +
            " hexadecimal digits); remove it to make a new one";
    return false;
  }
  code_ = text;
  return true;
}

bool PairingCode::Matches(const std::string& candidate) const {
  // The length is no secret (every code has kLength digits); the digits are.
  if (code_.size() != kLength || candidate.size() != kLength) return false;
  // Collects the differing bits of all digits without an early exit, so the time does not tell how
  // many leading digits were right.
  unsigned char difference = 0;
  for (size_t i = 0; i < kLength; ++i) {
    difference |= static_cast<unsigned char>(code_[i] ^ candidate[i]);
  }
  return difference == 0;
}

// Capitals are refused, since Generate writes lowercase and Matches compares exact characters.
bool PairingCode::WellFormed(const std::string& text) {
  if (text.size() != kLength) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}
