// Cutting the control stream into lines.
#include "tools/lcd-emulator/control/ControlSession.h"

bool ControlSession::Receive(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c != '\n') {
      if (line_.size() == kMaxLine) {
        const std::string answer = "error line too long\n";
        out.insert(out.end(), answer.begin(), answer.end());
        return false;
      }
      line_ += c;
      continue;
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    ++lines_;
    if (!admitted_) {
      admitted_ = token_.Admits(line_);
      const std::string answer =
          admitted_ ? "ok\n"
                    : "error the first line must be the token: token TOKEN, TOKEN from the file "
                      "the emulator named at its start\n";
      out.insert(out.end(), answer.begin(), answer.end());
      if (!admitted_) return false;
      line_.clear();
      continue;
    }
    const std::string answer = commands_.Execute(line_);
    out.insert(out.end(), answer.begin(), answer.end());
    line_.clear();
  }
  return true;
}

void ControlSession::Refuse(Refusal why, const ConnectionLimits& limits,
                            std::vector<uint8_t>& out) {
  // 10000 ms is printed as "10 s", 1500 ms as "1500 ms".
  const long long ms = limits.requestTimeLimit.count();
  const std::string limit =
      ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  const std::string answer = why == Refusal::kTooMany
                                 ? "error too many control connections (" +
                                       std::to_string(limits.maxConnections) + " at once)\n"
                                 : "error no whole line within " + limit + "\n";
  out.insert(out.end(), answer.begin(), answer.end());
}
