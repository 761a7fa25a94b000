// The page file's stamp and text through the Windows file API, refusing what is not a file.
#include "app/PageFileSource.h"

#include "app/PageFileReader.h"

namespace {

// Reads a small regular file whole, or says in words why not. LookAtPageFile takes a stamp of
// attributes, size and write time without opening the file. ReadPageFileText takes one first and
// refuses by it what should not be opened, reads through a Handle, then takes another. Only a read
// of the expected length between two equal stamps counts as kRead.
std::string Why(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "there is no such file";
    case ERROR_ACCESS_DENIED:
      return "it may not be read (access denied)";
    default:
      return "it is not a file that can be read (system error " + std::to_string(error) + ")";
  }
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so that is the value with
    // nothing to close.
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  // A copy would close the same handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

bool PageFileStamp::operator==(const PageFileStamp& other) const {
  return error == other.error && attributes == other.attributes && size == other.size &&
         CompareFileTime(&written, &other.written) == 0;
}

PageFileStamp LookAtPageFile(const std::wstring& path) {
  PageFileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    stamp.error = GetLastError();
    return stamp;
  }
  stamp.attributes = data.dwFileAttributes;
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
  stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.written = data.ftLastWriteTime;
  return stamp;
}

PageFileRead ReadPageFileText(const std::wstring& path, std::string& text, std::string& error) {
  text.clear();
  // Devices and pipes have no attributes to read, so nothing is opened that could wait for a
  // writer.
  const PageFileStamp before = LookAtPageFile(path);
  if (before.error) {
    error = Why(before.error);
    return PageFileRead::kRefused;
  }
  if (before.attributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = "it is a folder, not a file";
    return PageFileRead::kRefused;
  }
  if (before.attributes & FILE_ATTRIBUTE_DEVICE) {
    error = "it is a device, not a file";
    return PageFileRead::kRefused;
  }
  if (before.size > kMaxPageFileBytes) {
    error = "it has " + std::to_string(before.size) + " bytes; a page file holds at most " +
            std::to_string(kMaxPageFileBytes);
    return PageFileRead::kRefused;
  }
  // Sharing read, write and delete lets an editor save while this handle is open; the comparison
  // at the end notices the change.
  const Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Get() == INVALID_HANDLE_VALUE) {
    error = Why(GetLastError());
    return PageFileRead::kRefused;
  }
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
    error = "it is a device or a pipe, not a file";
    return PageFileRead::kRefused;
  }
  // One byte more than the file should have shows a file that grew.
  text.resize(static_cast<std::size_t>(before.size) + 1);
  std::size_t got = 0;
  DWORD read = 0;
  // A call may return fewer bytes than asked, so reading goes on until the buffer is full or
  // nothing more comes.
  while (got < text.size() &&
         ReadFile(file.Get(), &text[got], static_cast<DWORD>(text.size() - got), &read, nullptr) &&
         read > 0) {
    got += read;
  }
  text.resize(got);
  // For a file of 100 bytes the buffer has 101: if it grew, got is 101; if it shrank, less than
  // 100. A rewrite of equal length shows in the stamp's write time.
  if (got != before.size || LookAtPageFile(path) != before) {
    error = "it changed while it was read";
    return PageFileRead::kChanging;
  }
  return PageFileRead::kRead;
}
