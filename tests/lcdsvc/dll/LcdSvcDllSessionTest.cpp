// LcdSvc.dll as an applet that loads it at run time uses it: every call looked up by name, one
// whole session against the emulator program, checked through the emulator's control port.
// The socket header must come before windows.h.
#include "lcdsvc/SocketApi.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "lcdsvc/LcdSvc.h"
#include "tests/lcdsvc/TestEnvironment.h"
#include "tests/tools/EmulatorProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(10);

// The DLL's calls; the declarations of LcdSvc.h give their types, never their addresses.
struct DllCalls {
  decltype(&LcdSvcInit) init;
  decltype(&LcdSvcDeInit) deInit;
  decltype(&LcdSvcConnectW) connect;
  decltype(&LcdSvcDisconnect) disconnect;
  decltype(&LcdSvcEnumerate) enumerate;
  decltype(&LcdSvcOpen) open;
  decltype(&LcdSvcClose) close;
  decltype(&LcdSvcReadSoftButtons) readSoftButtons;
  decltype(&LcdSvcUpdateBitmap) updateBitmap;
  decltype(&LcdSvcSetAsForeground) setAsForeground;
};

class LcdSvcDll : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = FLIGHTLCD_LCDSVC_DLL_PATH;
    module_ = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
    ASSERT_NE(nullptr, module_) << "LoadLibraryW(" << path << ") failed: " << GetLastError();
    Find("LcdSvcInit", calls_.init);
    Find("LcdSvcDeInit", calls_.deInit);
    Find("LcdSvcConnectW", calls_.connect);
    Find("LcdSvcDisconnect", calls_.disconnect);
    Find("LcdSvcEnumerate", calls_.enumerate);
    Find("LcdSvcOpen", calls_.open);
    Find("LcdSvcClose", calls_.close);
    Find("LcdSvcReadSoftButtons", calls_.readSoftButtons);
    Find("LcdSvcUpdateBitmap", calls_.updateBitmap);
    Find("LcdSvcSetAsForeground", calls_.setAsForeground);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // Looks the call up and checks that it lies in the DLL's own image.
  template <typename Call>
  void Find(const char* name, Call& call) {
    const FARPROC found = GetProcAddress(module_, name);
    ASSERT_NE(nullptr, found) << name << " is not exported";
    const auto base = reinterpret_cast<const uint8_t*>(module_);
    const auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto at = reinterpret_cast<const uint8_t*>(found);
    EXPECT_TRUE(at >= base && at < base + nt->OptionalHeader.SizeOfImage)
        << name << " is not the DLL's own";
    // Through void (*)(), which converts to any function type without a warning.
    call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
  }

  HMODULE module_ = nullptr;
  DllCalls calls_{};
};

// A picture no applet draws by chance: diagonals three pixels apart and a lit last column.
DeviceBitmap Pattern() {
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  for (int y = 0; y < kLcdHeight; ++y) {
    for (int x = 0; x < kLcdWidth; ++x) {
      image.pixels[y * kLcdWidth + x] = (x + y) % 3 == 0 || x == kLcdWidth - 1 ? 255 : 0;
    }
  }
  return image;
}

// The picture as the control command "image" answers it.
std::string ImageText(const DeviceBitmap& image) {
  std::string text;
  for (int y = 0; y < kLcdHeight; ++y) {
    for (int x = 0; x < kLcdWidth; ++x)
      text += IsLitPixel(image.pixels[y * kLcdWidth + x]) ? '#' : '.';
    text += '\n';
  }
  return text + "ok\n";
}

// Waits until the control command's answer contains (or, with present false, lacks) the text.
bool WaitForAnswer(const EmulatorProcess& emulator, const std::string& command,
                   const std::string& text, bool present = true) {
  const auto end = Clock::now() + kPatience;
  while (Clock::now() < end) {
    if ((emulator.Control(command).find(text) != std::string::npos) == present) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST_F(LcdSvcDll, OneWholeSessionReachesTheEmulator) {
  EmulatorProcess emulator;
  ASSERT_TRUE(emulator.Start()) << "the emulator did not answer on its control port";
  SetServicePort(emulator.ServicePort());

  ASSERT_EQ(kLcdSuccess, calls_.init());
  LcdConnectContext connect{L"DLL session", 0, 0, nullptr, nullptr, -1};
  ASSERT_EQ(kLcdSuccess, calls_.connect(&connect));
  ASSERT_NE(-1, connect.connection);
  LcdDeviceDescription description{};
  ASSERT_EQ(kLcdSuccess, calls_.enumerate(connect.connection, 0, &description));
  EXPECT_EQ(static_cast<uint32_t>(kLcdWidth), description.width);
  EXPECT_EQ(static_cast<uint32_t>(kLcdHeight), description.height);
  EXPECT_EQ(4u, description.softButtonCount);
  LcdOpenContext open{connect.connection, 0, nullptr, nullptr, -1};
  ASSERT_EQ(kLcdSuccess, calls_.open(&open));
  ASSERT_NE(-1, open.device);

  const DeviceBitmap pattern = Pattern();
  ASSERT_EQ(kLcdSuccess, calls_.updateBitmap(open.device, &pattern, 128));
  EXPECT_EQ(ImageText(pattern), emulator.Control("image"));
  EXPECT_NE(std::string::npos, emulator.Control("applets").find("name=\"DLL session\""));
  EXPECT_EQ(kLcdSuccess, calls_.setAsForeground(open.device, 1));
  EXPECT_TRUE(WaitForAnswer(emulator, "applets", "foreground=1"))
      << "the emulator never counted the foreground request";

  ASSERT_EQ("ok\n", emulator.Control("press 2"));
  uint32_t buttons = 0;
  EXPECT_EQ(kLcdSuccess, calls_.readSoftButtons(open.device, &buttons));
  EXPECT_EQ(static_cast<uint32_t>(kSoftButton2), buttons);
  ASSERT_EQ("ok\n", emulator.Control("release 2"));
  EXPECT_EQ(kLcdSuccess, calls_.readSoftButtons(open.device, &buttons));
  EXPECT_EQ(0u, buttons);

  EXPECT_EQ(kLcdSuccess, calls_.close(open.device));
  EXPECT_EQ(kLcdSuccess, calls_.disconnect(connect.connection));
  EXPECT_TRUE(WaitForAnswer(emulator, "state", "applets=0"))
      << "the emulator still lists the applet after its disconnect";
  EXPECT_EQ(kLcdSuccess, calls_.deInit());
  // The DLL keeps its own state: after the last de-init it refuses to connect.
  EXPECT_EQ(kLcdNotInitialized, calls_.connect(&connect));
}

TEST_F(LcdSvcDll, AnswersLikeTheStaticLibraryWithoutAService) {
  SetServicePort(FreeLoopbackPort());
  ASSERT_EQ(kLcdSuccess, calls_.init());
  LcdConnectContext connect{L"nobody listens", 0, 0, nullptr, nullptr, -1};
  EXPECT_EQ(kLcdConnectionRefused, calls_.connect(&connect));
  EXPECT_EQ(kLcdInvalidParameter, calls_.connect(nullptr));
  EXPECT_EQ(kLcdInvalidHandle, calls_.close(12345));
  EXPECT_EQ(kLcdSuccess, calls_.deInit());
}

}  // namespace
