// Making, publishing and checking the control interface's token.
#include "tools/lcd-emulator/control/ControlToken.h"

#include <cstdio>

#include "tools/lcd-emulator/platform/OwnerOnlyFile.h"
#include "tools/lcd-emulator/platform/SecureRandom.h"
#include "tools/lcd-emulator/platform/UserDataFolder.h"

namespace {

constexpr size_t kTokenBytes = 16;
constexpr char kPrefix[] = "token ";

}  // namespace

ControlToken::~ControlToken() {
  if (path_.empty()) return;
  // Only while the file still holds this token: another emulator may have replaced it since.
  std::string text, error;
  if (OwnerOnlyFile::Read(path_, token_.size() + 2, text, error) == OwnerOnlyFile::Outcome::kRead &&
      text == token_ + "\n") {
    std::remove(path_.c_str());
  }
}

std::string ControlToken::DefaultPath(uint16_t port, std::string& error) {
  return UserDataFile("control-" + std::to_string(port) + ".token", error);
}

bool ControlToken::Publish(const std::string& path, std::string& error) {
  unsigned char bytes[kTokenBytes];
  if (!FillSecureRandom(bytes, sizeof bytes, error)) return false;
  token_.clear();
  for (unsigned char byte : bytes) {
    static const char kHex[] = "0123456789abcdef";
    token_ += kHex[byte >> 4];
    token_ += kHex[byte & 15];
  }
  std::string text, why;
  switch (OwnerOnlyFile::Read(path, 64, text, why)) {
    case OwnerOnlyFile::Outcome::kRead:
      if (std::remove(path.c_str()) != 0) {
        error = "cannot replace the old token file " + path;
        return false;
      }
      break;
    case OwnerOnlyFile::Outcome::kMissing:
      break;
    case OwnerOnlyFile::Outcome::kUnsuitable:
      error = "the token file " + path + " is there already and not this user's alone";
      return false;
    case OwnerOnlyFile::Outcome::kFailed:
      error = "cannot read the token file " + path + ": " + why;
      return false;
  }
  if (!OwnerOnlyFile::Create(path, token_ + "\n", why)) {
    error = "cannot write the token file " + path + ": " + why;
    return false;
  }
  path_ = path;
  return true;
}

bool ControlToken::Admits(const std::string& line) const {
  const std::string expected = kPrefix + token_;
  if (token_.empty() || line.size() != expected.size()) return false;
  unsigned char differs = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    differs |= static_cast<unsigned char>(line[i] ^ expected[i]);
  }
  return differs == 0;
}
