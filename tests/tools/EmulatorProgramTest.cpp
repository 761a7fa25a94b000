// The emulator and demo programs as a user runs them: options, signals, a taken port, snapshots.
#include "lcdsvc/LcdSvc.h"
#include "lcdsvc/SocketApi.h"
#include "tests/lcdsvc/TestEnvironment.h"
#include "tests/tools/EmulatorProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a command printed and how it ended. exitCode stays -1 when the pipe cannot be opened and is
// -1 when the shell was ended by a signal, so neither passes for a real exit status.
struct CommandRun {
  std::string output;
  int exitCode = -1;
};

// A run that has not ended by then has failed; it is ended so that the test goes on.
constexpr int kCommandSeconds = 30;

// Runs a shell command, its standard input from /dev/null, and collects what it prints.
CommandRun RunCommand(const std::string& command) {
  CommandRun run;
  // timeout asks the command to end after 30 s and kills it 5 s later if it is still there. env
  // allows the command to begin with NAME=value words, as the demo client's tests need; timeout
  // itself would take such a word for the program's name.
  const std::string bounded = "timeout -k 5 " + std::to_string(kCommandSeconds) + " env " + command;
  // Standard error joins standard output in the pipe, so tests that compare the whole output also
  // see every stray warning.
  FILE* pipe = popen((bounded + " </dev/null 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // The pipe has been read to its end by now. Waiting in pclose first could hang, with the command
  // blocked on a full pipe.
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // 124 is timeout's own status when the time ran out, and 137 is 128 + 9, a command ended by
  // SIGKILL. The failure is recorded without leaving the function, so the caller still gets the
  // output to show.
  if (run.exitCode == 124 || run.exitCode == 137) {
    ADD_FAILURE() << "waited " << kCommandSeconds << " s for the end of: " << command;
  }
  return run;
}

std::string Emulator() { return EmulatorProcess::ProgramPath(); }

TEST(EmulatorProgram, HelpVersionAndBadOptions) {
  CommandRun help = RunCommand(Emulator() + " --help");
  EXPECT_EQ(0, help.exitCode);
  EXPECT_NE(std::string::npos, help.output.find("--snapshot-dir DIR"));
  CommandRun version = RunCommand(Emulator() + " --version");
  EXPECT_EQ(0, version.exitCode);
  EXPECT_EQ("lcd-emulator " FLIGHTLCD_VERSION "\n", version.output);
  CommandRun bad = RunCommand(Emulator() + " --frobnicate");
  // A bad command line ends with 2, while a start that fails later, on a taken port for example,
  // ends with 1.
  EXPECT_EQ(2, bad.exitCode);
  EXPECT_NE(std::string::npos,
            bad.output.find("lcd-emulator: The following argument was not expected: --frobnicate\n"
                            "Try 'lcd-emulator --help'."))
      << bad.output;
}

// Another user of the machine (nobody, here) can read neither the token nor the picture, and what
// it sends changes nothing: without the token, with a guessed one, or with the owner's commands.
TEST(EmulatorProgram, AnotherUserGetsNothingAndChangesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "a second user needs root to become it";
  EmulatorProcess emulator;
  ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
  const std::string port = std::to_string(emulator.ControlPort());
  // Each try on a connection of its own: no first line but a command, a guessed token, an
  // empty line; then a command and the picture.
  const std::string script = testing::TempDir() + "other-user-" + std::to_string(getpid()) + ".sh";
  // The temporary stream is closed at the end of this statement, so the script is complete before
  // it is run. /dev/tcp is a path that bash itself understands, hence bash and not sh below. Each
  // pass opens one connection and sends its first line, then unplug, then image; timeout ends the
  // reading should the connection stay open.
  std::ofstream(script) << "cat " << emulator.TokenFile() << "\n"
                        << "for first in unplug 'token 0123456789abcdef0123456789abcdef' ''; do\n"
                        << "  (exec 3<>/dev/tcp/127.0.0.1/" << port << "\n"
                        << "   printf '%s\\nunplug\\nimage\\n' \"$first\" >&3\n"
                        << "   timeout 5 cat <&3)\n"
                        << "done\n";
  // Changing the user id alone would leave root's groups in force, so the group is changed and the
  // supplementary groups are dropped as well.
  const CommandRun other =
      RunCommand("setpriv --reuid=65534 --regid=65534 --clear-groups bash " + script);
  std::remove(script.c_str());
  EXPECT_NE(std::string::npos, other.output.find("Permission denied")) << other.output;
  EXPECT_EQ(std::string::npos, other.output.find("#")) << "the picture reached the other user";
  // The newline put in front lets the search find an "ok" that is the very first line.
  EXPECT_EQ(std::string::npos, ("\n" + other.output).find("\nok\n")) << other.output;
  size_t refusals = 0;
  // Moving on by one character after each match keeps find from returning the same match for ever.
  for (size_t at = 0;
       (at = other.output.find("error the first line must be the token", at)) != std::string::npos;
       ++at) {
    ++refusals;
  }
  // Three connections give three refusals, although each sent three lines: what follows a refused
  // first line gets no refusal of its own.
  EXPECT_EQ(3u, refusals) << other.output;
  // rfind with position 0 matches only at the start, so the result is 0 or npos. Control sends the
  // real token, so this also shows that the interface still serves its owner.
  EXPECT_EQ(0u, emulator.Control("state").rfind("plugged=1 ", 0)) << "the other user unplugged it";
}

TEST(EmulatorProgram, ATakenPortIsAClearError) {
  // The address leaves the port at 0, so the system picks a free one at bind and getsockname reads
  // back which. The socket has to stay open until both runs are over.
  SocketHandle holder = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, listen(holder, 1));
  SocketLength length = sizeof address;
  getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string port = std::to_string(ntohs(address.sin_port));
  // The other port is 0, which leaves its choice to the system, so only the held port can make the
  // start fail. The short lifetime ends the emulator if it starts after all.
  CommandRun run =
      RunCommand(Emulator() + " --no-view --lifetime 5 --control-port 0 --port " + port);
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("lcd-emulator: service: port " + port + " is already in use\n", run.output);
  // The same port again with the roles swapped: the message must name the interface that could not
  // have it.
  run = RunCommand(Emulator() + " --no-view --lifetime 5 --port 0 --control-port " + port);
  EXPECT_EQ(1, run.exitCode);
  EXPECT_EQ("lcd-emulator: control interface: port " + port + " is already in use\n", run.output);
  CloseSocket(holder);
}

TEST(EmulatorProgram, SaysOnceThatItStopsWhenThereIsNoNetworkAddress) {
  // A network namespace of its own has loopback alone.
  if (RunCommand("unshare --net true").exitCode != 0) GTEST_SKIP() << "no network namespace here";
  const CommandRun run = RunCommand("unshare --net " + Emulator() +
                                    " --no-view --web-lan --port 0 --control-port 0"
                                    " --web-port 0 --lifetime 5");
  EXPECT_EQ(1, run.exitCode);
  // The whole output is compared, so the message must come once and nothing else beside it.
  EXPECT_EQ(
      "lcd-emulator: web view on the network: this machine has no network address to serve the "
      "web view on; the emulator stops\n",
      run.output);
}

TEST(EmulatorProgram, EndsCleanlyOnASignal) {
  for (int signal : {SIGINT, SIGTERM}) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
    // StopWithSignal also returns -1 for a process that dies of the signal, so 0 proves that the
    // emulator caught it and exited by itself.
    EXPECT_EQ(0, emulator.StopWithSignal(signal))
        << "signal " << signal << " (-1: not ended by itself within 10 s, then killed)";
  }
}

// Each of its ports had a connection that the emulator closed (which the system keeps a while
// after), and a new start right after the stop takes all three again.
TEST(EmulatorProgram, AStartRightAfterAStopTakesTheSamePorts) {
  // Chosen once, before the loop, so that every start asks for the same web port.
  const std::string webPort = std::to_string(FreeLoopbackPort());
  const struct {
    const char* how;
    int signal;  // 0: the quit command
  } stops[] = {{"quit", 0}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};
  // One object for all rounds: its service and control ports are fixed when it is constructed, and
  // each Start uses them again.
  EmulatorProcess emulator;
  for (const auto& stop : stops) {
    ASSERT_TRUE(emulator.Start({"--web-port", webPort}))
        << stop.how << ": " << emulator.StartFailure();
    // The client is pointed at this emulator's port before it is initialised and connects.
    SetServicePort(emulator.ServicePort());
    ASSERT_EQ(kLcdSuccess, LcdSvcInit());
    LcdConnectContext connect{L"restart", 0, 0, nullptr, nullptr, -1};
    ASSERT_EQ(kLcdSuccess, LcdSvcConnectW(&connect)) << stop.how;
    // Python exits with an error when the page cannot be fetched, so the status alone tells
    // whether the web view answered. The control port needs no step of its own, as Start has
    // already talked to it.
    const CommandRun page = RunCommand(
        "python3 -c \"import urllib.request; urllib.request.urlopen("
        "'http://127.0.0.1:" +
        webPort + "/').read()\"");
    EXPECT_EQ(0, page.exitCode) << stop.how << ": the web view did not answer: " << page.output;
    if (stop.signal) {
      EXPECT_EQ(0, emulator.StopWithSignal(stop.signal)) << stop.how;
    } else {
      emulator.Stop();
    }
    // Only after the emulator has stopped. If the client left first, its side would be the one to
    // close the connection, and the emulator's port would not be left in the state this test is
    // about.
    LcdSvcDeInit();
  }
  // The loop's starts cover the stops before them; this one covers the last, by SIGTERM.
  ASSERT_TRUE(emulator.Start({"--web-port", webPort}))
      << "after the last stop: " << emulator.StartFailure();
  emulator.Stop();
}

TEST(EmulatorProgram, WritesSnapshotsNumberedOnAcrossRuns) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("lcd-snapshots-" + std::to_string(getpid()));
  // Process ids come round again, and files left by an older run would shift the numbering.
  std::filesystem::remove_all(dir);
  std::string path;
  {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start({"--snapshot-dir", dir.string(), "--every-frame"}));
    SetServicePort(emulator.ServicePort());
    ASSERT_EQ(kLcdSuccess, LcdSvcInit());
    LcdConnectContext connect{L"snap", 0, 0, nullptr, nullptr, -1};
    ASSERT_EQ(kLcdSuccess, LcdSvcConnectW(&connect));
    LcdOpenContext open{connect.connection, 0, nullptr, nullptr, -1};
    ASSERT_EQ(kLcdSuccess, LcdSvcOpen(&open));
    DeviceBitmap image{};
    image.format = kDeviceBitmapFormat;
    // The pixel alternates so that each picture differs from the one before.
    for (uint8_t lit : {255, 0, 255}) {
      image.pixels[0] = lit;
      ASSERT_EQ(kLcdSuccess, LcdSvcUpdateBitmap(open.device, &image, 128));
    }
    const std::string answer = emulator.Control("snapshot");
    ASSERT_EQ(0u, answer.find("path ")) << answer;
    // The answer is "path FILE" and then "ok"; 5 is the length of "path ", and the name ends at
    // the first newline.
    path = answer.substr(5, answer.find('\n') - 5);
    LcdSvcDeInit();
    emulator.Stop();
  }
  std::ifstream png(path, std::ios::binary);
  char signature[8] = {};
  png.read(signature, sizeof signature);
  // If the file cannot be read, the signature stays all zeros and the comparison fails.
  EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), std::string(signature, 8));
  // A new run numbers on after the highest file there.
  std::string highest;
  // A directory is listed in no fixed order. The numbers are padded to six digits, so the greatest
  // name as text is also the greatest number.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    highest = std::max(highest, entry.path().filename().string());
  }
  EmulatorProcess again;
  // Without --every-frame this time, so that no other file takes the number the snapshot command
  // is expected to get.
  ASSERT_TRUE(again.Start({"--snapshot-dir", dir.string()}));
  const std::string answer = again.Control("snapshot");
  // Four characters of "lcd-" come first, then six digits: lcd-000004.png gives 4, and the next
  // file is lcd-000005.png.
  const int next = std::stoi(highest.substr(4, 6)) + 1;
  char expected[32];
  std::snprintf(expected, sizeof expected, "lcd-%06d.png", next);
  EXPECT_EQ("path " + (dir / expected).string() + "\nok\n", answer);
  again.Stop();
  std::filesystem::remove_all(dir);
}

TEST(DemoClient, SendsFramesAndPrintsTheButtonsItReads) {
  EmulatorProcess emulator;
  ASSERT_TRUE(emulator.Start()) << emulator.StartFailure();
  // Pressed before the client starts and not released, so its first frame already reads button 0,
  // which is bit 0 of the mask: 0x1.
  emulator.Control("press 0");
  const CommandRun run =
      RunCommand("LCDSVC_ADDRESS=127.0.0.1:" + std::to_string(emulator.ServicePort()) +
                 " " FLIGHTLCD_DEMO_CLIENT_PATH " --frames 15 --interval 5");
  EXPECT_EQ(0, run.exitCode);
  EXPECT_NE(std::string::npos, run.output.find("lcd-demo-client: connect -> 0\n")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("lcd-demo-client: open -> 0\n")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("lcd-demo-client: frame 1, buttons 0x1\n"))
      << run.output;
  EXPECT_NE(std::string::npos, run.output.find("lcd-demo-client: 15 frames sent\n")) << run.output;
}

TEST(DemoClient, WaitsForTheService) {
  EmulatorProcess emulator;  // not started: nothing listens on its port
  // The client is interrupted after 2 s. --preserve-status hands on its own exit status where
  // timeout would otherwise report 124, so 0 means that it ended in an orderly way.
  const CommandRun run =
      RunCommand("LCDSVC_ADDRESS=127.0.0.1:" + std::to_string(emulator.ServicePort()) +
                 " timeout --preserve-status -s INT 2 " FLIGHTLCD_DEMO_CLIENT_PATH);
  EXPECT_EQ(0, run.exitCode);
  // The whole output again: the failed connect is reported once, not over and over during the
  // wait, and the closing count is still printed.
  EXPECT_EQ("lcd-demo-client: connect -> 1225\nlcd-demo-client: 0 frames sent\n", run.output);
}

}  // namespace
