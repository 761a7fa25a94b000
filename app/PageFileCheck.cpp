// The page file's check: the reading the applet makes, reported line by line.
#include "app/PageFileCheck.h"

#include "app/PageFileReader.h"
#include "app/PageFileSource.h"
#include "app/Utf8Text.h"

// Turns one path into a result code and a printable report: loading failures and layout errors
// alike end up in reading.errors, and that list alone decides between the two outcomes.
int CheckPageFile(const std::string& path, std::string& report) {
  std::string text, why;
  PageFileReading reading;
  if (ReadPageFileText(WidenUtf8(path), text, why) == PageFileRead::kRead) {
    reading = ReadPageFile(text);
  } else {
    reading.errors.push_back({0, 0, why});
  }
  report.clear();
  for (const PageFileError& error : reading.errors)
    report += DescribePageFileError(path, error) + "\n";
  if (!reading.errors.empty()) return kPageFileBad;
  const std::size_t pages = reading.layout.pages.size();
  report = path + ": good, " + std::to_string(pages) + (pages == 1 ? " page\n" : " pages\n");
  return kPageFileGood;
}
