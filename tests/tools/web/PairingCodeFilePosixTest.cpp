// The pairing code's file on Linux: made owner-only, kept, and refused when it is anything but a
// file of the user's alone, a FIFO included, without waiting on it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>

#include "tools/lcd-emulator/web/PairingCode.h"

namespace {

const std::string kUnsuitable = "must be a file of yours that only you may read and write";

std::string TempPath(const char* name) {
  return testing::TempDir() + "/" + name + "-" + std::to_string(getpid());
}

TEST(PairingCodeFile, KeepsItsCodeInAFileOnlyTheOwnerReads) {
  const std::string path = TempPath("pairing-code");
  std::remove(path.c_str());
  PairingCode made;
  std::string error;
  ASSERT_TRUE(made.LoadOrCreate(path, false, error)) << error;
  struct stat status {};
  ASSERT_EQ(0, stat(path.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 0777);
  // A pairing writes the file anew, as owner-only as before.
  std::string warning;
  made.NewToken(error, warning);
  EXPECT_EQ("", warning);
  ASSERT_EQ(0, stat(path.c_str(), &status));
  EXPECT_EQ(0600u, status.st_mode & 0777);
  PairingCode again;
  ASSERT_TRUE(again.LoadOrCreate(path, false, error)) << error;
  EXPECT_EQ(made.Text(), again.Text());

  chmod(path.c_str(), 0644);
  PairingCode open;
  EXPECT_FALSE(open.LoadOrCreate(path, false, error));
  EXPECT_NE(std::string::npos, error.find(kUnsuitable + " (chmod 600)")) << error;

  chmod(path.c_str(), 0600);
  std::ofstream(path) << "not a code\n";
  PairingCode malformed;
  EXPECT_FALSE(malformed.LoadOrCreate(path, false, error));
  EXPECT_NE(std::string::npos, error.find("does not hold a code")) << error;
  EXPECT_EQ(std::string::npos, error.find("not a code")) << "the file's text is echoed";
  std::remove(path.c_str());
}

TEST(PairingCodeFile, RefusesWhatIsNoFileOfTheOwnersAlike) {
  const std::string file = TempPath("code-target");
  const std::string link = TempPath("code-link");
  const std::string fifo = TempPath("code-fifo");
  const std::string folder = TempPath("code-folder");
  std::remove(file.c_str());
  std::string error;
  PairingCode made;
  ASSERT_TRUE(made.LoadOrCreate(file, false, error)) << error;
  std::remove(link.c_str());
  ASSERT_EQ(0, symlink(file.c_str(), link.c_str()));
  std::remove(fifo.c_str());
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  rmdir(folder.c_str());
  ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
  for (const std::string& path : {link, fifo, folder}) {
    // A FIFO opened for reading would wait for a writer: the check runs aside, with a limit.
    auto refused = std::async(std::launch::async, [path] {
      PairingCode code;
      std::string message;
      return code.LoadOrCreate(path, false, message) ? std::string("accepted") : message;
    });
    if (refused.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // A writer lets a waiting open go, so that the test ends.
      close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << path << ": the check waits on it";
    }
    EXPECT_NE(std::string::npos, refused.get().find(kUnsuitable)) << path;
  }
  std::remove(link.c_str());
  std::remove(fifo.c_str());
  std::remove(file.c_str());
  rmdir(folder.c_str());
}

}  // namespace
