// Loading of recorded flights: the file read in chunks, its datagram lines kept one after another.
#include "tools/telemetry-sender/RecordedFlight.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/TelemetryReceiver.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr std::size_t kLargest = static_cast<std::size_t>(TelemetryReceiver::kLargestDatagram);

// One line of the file as it is read: its first bytes, enough to send, and its whole length.
struct Line {
  std::string start;
  std::size_t length = 0;
  bool endsInReturn = false;

  void Add(char c) {
    if (start.size() <= kLargest) start += c;
    ++length;
    endsInReturn = c == '\r';
  }
};

// Adds the line, without its line end, to lines as a datagram; false, with a message, when it is
// too long to be received.
bool Take(Line& line, std::size_t number, const std::string& path, std::string& lines,
          std::string& error) {
  const std::size_t bytes = line.length - (line.endsInReturn ? 1 : 0);
  if (bytes > 0 && bytes + 1 > kLargest) {
    error = path + ":" + std::to_string(number) + ": a datagram of " + std::to_string(bytes + 1) +
            " bytes; the applet takes at most " + std::to_string(kLargest);
    return false;
  }
  if (bytes > 0) lines.append(line.start, 0, bytes).push_back('\n');
  line = Line();
  return true;
}

}  // namespace

bool RecordedFlight::Load(const std::string& path, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  // Room for a file of ordinary size at once, so that growing never holds two copies.
  std::string lines;
  std::error_code failed;
  const auto size = std::filesystem::file_size(path, failed);
  if (!failed && size <= kMaxFileBytes) lines.reserve(static_cast<std::size_t>(size));
  Line line;
  std::size_t read = 0, number = 1;
  char chunk[4096];
  std::size_t n;
  errno = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    read += n;
    if (read > kMaxFileBytes) {
      error = "'" + path + "' is larger than " + std::to_string(kMaxFileBytes >> 20) +
              " MiB, the most a recorded flight may be";
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (chunk[i] != '\n') {
        line.Add(chunk[i]);
      } else if (!Take(line, number++, path, lines, error)) {
        return false;
      }
    }
  }
  if (std::ferror(file.get())) {
    error = "cannot read '" + path + "'";
    if (errno != 0) error += std::string(": ") + std::strerror(errno);
    return false;
  }
  if (!Take(line, number, path, lines, error)) return false;
  if (lines.empty()) {
    error = "'" + path + "' holds no datagram lines";
    return false;
  }
  lines_ = std::move(lines);
  next_ = 0;
  return true;
}

std::string RecordedFlight::Next() {
  const std::size_t end = lines_.find('\n', next_) + 1;
  std::string datagram = lines_.substr(next_, end - next_);
  next_ = end < lines_.size() ? end : 0;
  return datagram;
}
