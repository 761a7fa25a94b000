// Loading of recorded flights: the file read whole and split into datagram lines.
#include "tools/telemetry-sender/RecordedFlight.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "app/TelemetryReceiver.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool ReadWhole(const std::string& path, std::string& contents, std::string& error) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = "cannot open '" + path + "': " + std::strerror(errno);
    return false;
  }
  char chunk[4096];
  std::size_t n;
  errno = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (contents.size() + n > RecordedFlight::kMaxFileBytes) {
      error = "'" + path + "' is larger than " +
              std::to_string(RecordedFlight::kMaxFileBytes >> 20) +
              " MiB, the most a recorded flight may be";
      return false;
    }
    contents.append(chunk, n);
  }
  if (std::ferror(file.get())) {
    error = "cannot read '" + path + "'";
    if (errno != 0) error += std::string(": ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool RecordedFlight::Load(const std::string& path, std::string& error) {
  std::string contents;
  if (!ReadWhole(path, contents, error)) return false;
  std::vector<std::string> datagrams;
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < contents.size();) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    line += '\n';
    if (line.size() > static_cast<std::size_t>(TelemetryReceiver::kLargestDatagram)) {
      error = path + ":" + std::to_string(lineNumber) + ": a datagram of " +
              std::to_string(line.size()) + " bytes; the applet takes at most " +
              std::to_string(TelemetryReceiver::kLargestDatagram);
      return false;
    }
    datagrams.push_back(std::move(line));
  }
  if (datagrams.empty()) {
    error = "'" + path + "' holds no datagram lines";
    return false;
  }
  datagrams_ = std::move(datagrams);
  return true;
}
