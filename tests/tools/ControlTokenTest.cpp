// The control interface's token: its file for the user alone, and a session that carries out
// nothing before the token has come.
#include "tools/lcd-emulator/control/ControlToken.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/lcd-emulator/control/ControlSession.h"

namespace {

// Named for the process: the native and the sanitizer trees run this binary at the same time.
std::string TempPath(const std::string& name) {
  const std::string path =
      testing::TempDir() + "control-token-" + name + "-" + std::to_string(getpid());
  std::remove(path.c_str());
  return path;
}

std::string FirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

TEST(ControlToken, PublishedForTheUserAloneAndWithdrawnAtTheEnd) {
  const std::string path = TempPath("published");
  std::string token;
  {
    ControlToken control;
    std::string error;
    ASSERT_TRUE(control.Publish(path, error)) << error;
    struct stat status {};
    ASSERT_EQ(0, stat(path.c_str(), &status));
    EXPECT_EQ(0600u, status.st_mode & 0777);
    token = FirstLine(path);
    EXPECT_EQ(32u, token.size());
    EXPECT_EQ(std::string::npos, token.find_first_not_of("0123456789abcdef")) << token;
    EXPECT_TRUE(control.Admits("token " + token));
  }
  struct stat status {};
  EXPECT_NE(0, stat(path.c_str(), &status)) << "the token file outlived its emulator";
  // A second emulator gets a token of its own.
  ControlToken again;
  std::string error;
  ASSERT_TRUE(again.Publish(path, error)) << error;
  EXPECT_NE(token, FirstLine(path));
}

TEST(ControlToken, AdmitsItsOwnLineAlone) {
  const std::string path = TempPath("admits");
  ControlToken control;
  std::string error;
  ASSERT_TRUE(control.Publish(path, error)) << error;
  const std::string token = FirstLine(path);
  for (const std::string& line :
       {std::string(), std::string("token"), std::string("token "), token, "token  " + token,
        "token " + token + " ", "token " + token.substr(1), "TOKEN " + token,
        std::string("state")}) {
    EXPECT_FALSE(control.Admits(line)) << line;
  }
  EXPECT_FALSE(ControlToken().Admits("token "));
}

TEST(ControlToken, ReplacesItsUsersLeftoverAndRefusesAnythingElse) {
  const std::string path = TempPath("leftover");
  {
    std::ofstream(path) << "0123\n";
    chmod(path.c_str(), 0600);
    ControlToken control;
    std::string error;
    ASSERT_TRUE(control.Publish(path, error)) << error;
    EXPECT_NE("0123", FirstLine(path));
  }
  const struct {
    const char* what;
    void (*make)(const std::string& path);
    const char* error;
  } refused[] = {
      {"a file others may read",
       [](const std::string& p) {
         std::ofstream(p) << "0123\n";
         chmod(p.c_str(), 0644);
       },
       "is there already and not this user's alone"},
      {"a link", [](const std::string& p) { ASSERT_EQ(0, symlink("/etc/passwd", p.c_str())); },
       "is there already and not this user's alone"},
  };
  for (const auto& c : refused) {
    const std::string other = TempPath(std::string("refused-") + c.what);
    c.make(other);
    ControlToken control;
    std::string error;
    EXPECT_FALSE(control.Publish(other, error)) << c.what;
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.what << ": " << error;
    std::remove(other.c_str());
  }
}

// The session's first line: the right token opens it, anything else closes it having done
// nothing.
TEST(ControlToken, ASessionCarriesOutNothingBeforeTheToken) {
  const std::string path = TempPath("session");
  ControlToken token;
  std::string error;
  ASSERT_TRUE(token.Publish(path, error)) << error;
  const std::string right = "token " + FirstLine(path) + "\n";
  const struct {
    std::string sent;
    bool open;
    std::string answer;
    bool plugged;
  } cases[] = {
      {right + "unplug\n", true, "ok\nok\n", false},
      {"unplug\n", false, "error the first line must be the token", true},
      {"token 00000000000000000000000000000000\nunplug\n", false,
       "error the first line must be the token", true},
      {"\n" + right + "unplug\n", false, "error the first line must be the token", true},
  };
  for (const auto& c : cases) {
    EmulatorCore core;
    ReelRecorder reels(core);
    ControlCommands commands(core, nullptr, reels, [] {});
    ControlSession session(commands, token);
    std::vector<uint8_t> out;
    const bool open =
        session.Receive(reinterpret_cast<const uint8_t*>(c.sent.data()), c.sent.size(), out);
    const std::string answer(out.begin(), out.end());
    EXPECT_EQ(c.open, open) << c.sent;
    EXPECT_EQ(0u, answer.rfind(c.answer, 0)) << c.sent << " answered " << answer;
    EXPECT_EQ(c.plugged, core.IsPlugged()) << c.sent;
  }
}

}  // namespace
