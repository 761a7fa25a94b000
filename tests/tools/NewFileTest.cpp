// Numbered new files: a second file of the same stem takes the next free number, and nothing
// there (a file or a link, dangling or not) is written over or through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tools/lcd-emulator/snapshots/NewFile.h"

namespace {

namespace fs = std::filesystem;

// Checks WriteNumberedFile on real files in a temporary folder that each test creates empty and
// removes at its end. Tests put files and links in the way, then look at the returned path, at
// errno after a failure, and at what the folder holds.
struct Folder {
  Folder() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string Text(const fs::path& file) const {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path path = fs::temp_directory_path() / ("new-file-test-" + std::to_string(getpid()));
  // Built from path, so it must stay declared after it: members are initialized in the order of
  // their declaration.
  const std::string stem = (path / "lcd-20260101-120000").string();
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(NumberedFile, EachWriteOfTheSameStemTakesTheNextFreeNameAndKeepsTheEarlierOnes) {
  Folder folder;
  // The first file has no number and the second is "-2"; there is no "-1".
  for (const char* text : {"first", "second", "third"}) {
    EXPECT_FALSE(WriteNumberedFile(folder.stem, ".png", Bytes(text), 9).empty());
  }
  EXPECT_EQ("first", folder.Text(folder.stem + ".png"));
  EXPECT_EQ("second", folder.Text(folder.stem + "-2.png"));
  EXPECT_EQ("third", folder.Text(folder.stem + "-3.png"));
}

TEST(NumberedFile, PassesOverFilesAndLinksWithoutWritingThroughThem) {
  Folder folder;
  const fs::path outside = folder.path / "outside";
  std::ofstream(outside) << "kept";
  // Plain writing would follow this link and overwrite "outside"; through the dangling one below
  // it would create "nowhere".
  fs::create_symlink(outside, folder.stem + ".png");
  fs::create_symlink(folder.path / "nowhere", folder.stem + "-2.png");
  std::ofstream(folder.stem + "-3.png") << "earlier";
  EXPECT_EQ(folder.stem + "-4.png", WriteNumberedFile(folder.stem, ".png", Bytes("new"), 9));
  EXPECT_EQ("kept", folder.Text(outside));
  EXPECT_FALSE(fs::exists(folder.path / "nowhere"));
  EXPECT_EQ("earlier", folder.Text(folder.stem + "-3.png"));
  EXPECT_EQ("new", folder.Text(folder.stem + "-4.png"));
}

TEST(NumberedFile, AllNamesTakenOrAFolderThatIsNotThereIsAnErrorWithNoFileWritten) {
  Folder folder;
  std::ofstream(folder.stem + ".png") << "earlier";
  std::ofstream(folder.stem + "-2.png") << "earlier";
  // The limit counts the name without a number: with 2, only stem.png and stem-2.png may be tried,
  // and both are taken.
  EXPECT_EQ("", WriteNumberedFile(folder.stem, ".png", Bytes("new"), 2));
  // Read straight after the call, before the file checks below can change errno.
  EXPECT_EQ(EEXIST, errno);
  EXPECT_FALSE(fs::exists(folder.stem + "-3.png"));
  EXPECT_EQ("", WriteNumberedFile((folder.path / "gone" / "lcd").string(), ".png", Bytes("x"), 9));
  EXPECT_EQ(ENOENT, errno);
}

}  // namespace
