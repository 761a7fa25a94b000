// The page file's watch: a look at its stamp once a second, a read when it changed.
#include "app/LivePageFile.h"

#include "app/PageFileReader.h"
#include "app/Utf8Text.h"
#include "controls/LcdTickCount.h"

namespace {

constexpr DWORD kLookMilliseconds = 1000;

}  // namespace

std::string PageFileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

LivePageFile::LivePageFile(FlightPages& pages, const std::string& path)
    : pages_(pages), path_(WidenUtf8(path)), name_(PageFileName(path)) {}

void LivePageFile::Check() {
  const DWORD now = LcdGetTickCount();
  if (looked_ && now - lookedAt_ < kLookMilliseconds) return;
  looked_ = true;
  lookedAt_ = now;
  const PageFileStamp stamp = LookAtPageFile(path_);
  if (read_ && stamp == stamp_) return;
  Load(stamp);
}

void LivePageFile::Load(const PageFileStamp& stamp) {
  std::string text, why;
  const PageFileRead read = ReadPageFileText(path_, text, why);
  // A file caught while it is saved is read again at the next look.
  if (read == PageFileRead::kChanging) return;
  read_ = true;
  stamp_ = stamp;
  PageFileReading reading;
  if (read == PageFileRead::kRead) {
    reading = ReadPageFile(text);
  } else {
    reading.errors.push_back({0, 0, why});
  }
  if (reading.errors.empty()) {
    if (pages_.Use(reading.layout)) {
      pages_.HideError();
      return;
    }
    reading.errors.push_back({0, 0, "the LCD's controls for its pages could not be made"});
  }
  std::string line = DescribePageFileError(name_, reading.errors.front());
  if (reading.errors.size() > 1)
    line += " (and " + std::to_string(reading.errors.size() - 1) + " more)";
  pages_.ShowError(WidenUtf8(line));
}
