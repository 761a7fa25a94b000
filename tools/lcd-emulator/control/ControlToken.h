// The control interface's secret: a random token in a file only its user can read, which every
// client sends as its first line, so that another user of the machine drives nothing.
#pragma once

#include <cstdint>
#include <string>

class ControlToken {
 public:
  ControlToken() = default;
  ControlToken(const ControlToken&) = delete;
  ControlToken& operator=(const ControlToken&) = delete;
  // Withdraws the file it wrote.
  ~ControlToken();

  // Where a control interface on port keeps its token unless told otherwise: a file named after
  // the port in the user's data folder (UserDataFile); empty with a message when there is none.
  static std::string DefaultPath(uint16_t port, std::string& error);
  // A new token from the secure random source, written to path, readable by this user alone. A
  // file of this user's alone left there by an emulator that was killed is replaced; anything
  // else there is refused. False with a message.
  bool Publish(const std::string& path, std::string& error);
  // Whether line is "token " followed by this token; in time that does not depend on where
  // a wrong one differs.
  bool Admits(const std::string& line) const;

 private:
  std::string token_;
  std::string path_;
};
