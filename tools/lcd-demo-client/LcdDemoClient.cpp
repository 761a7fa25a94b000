// A small applet for trying the LCD service: a moving bar, a frame counter, the buttons it reads.
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "lcdsvc/LcdSvc.h"
#include "tools/cli/ProgramCommandLine.h"

namespace {

// Connects to the LCD service as an applet, sends numbered pictures until a count or a signal ends
// it, and prints the soft buttons it reads back. The loop in main holds a connection and a device,
// and gets back whichever is missing before it draws. A failed call drops the device, and the
// connection too unless the device alone went away, so the next pass resumes from there. The
// buttons read after one picture are drawn into the next.
volatile std::sig_atomic_t stopRequested = 0;

// Only sets the flag, since a signal handler may do little else; the loop tests it once a pass, so
// a stop waits for the sleeps under way.
void RequestStop(int) { stopRequested = 1; }

struct Options {
  std::wstring name = L"LCD demo client";
  uint32_t priority = 128;
  bool foreground = false;
  long frames = 0;
  int intervalMs = 50;
};

// Digits 0-9 in a 3 x 5 font, one row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// Pixels are one byte each, row after row. Parts beyond any edge are clipped, so callers may pass
// a rectangle that sticks out.
void Fill(DeviceBitmap& image, int x, int y, int width, int height) {
  for (int row = y; row < y + height && row < kLcdHeight; ++row) {
    for (int column = x; column < x + width && column < kLcdWidth; ++column) {
      if (row >= 0 && column >= 0) image.pixels[row * kLcdWidth + column] = 255;
    }
  }
}

void DrawNumber(DeviceBitmap& image, unsigned long number, int x, int y, int scale) {
  const std::string digits = std::to_string(number);
  for (char d : digits) {
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 3; ++column) {
        // The mask 4 >> column tests the left bit first: a row of 1 lights only the right column,
        // 7 all three.
        if (kDigits[d - '0'][row] & (4 >> column)) {
          Fill(image, x + column * scale, y + row * scale, scale, scale);
        }
      }
    }
    // Three columns and one blank: at scale 3 a digit is 9 pixels wide and the next starts 12
    // further on.
    x += 4 * scale;
  }
}

// A frame border, the counter, a bar sweeping left to right, and a box per soft button that is
// filled while the button reads as down.
void DrawFrame(DeviceBitmap& image, unsigned long frame, uint32_t buttons) {
  // Clears the last picture and the format with it, so the format is set afterwards.
  std::memset(&image, 0, sizeof image);
  image.format = kDeviceBitmapFormat;
  Fill(image, 0, 0, kLcdWidth, 1);
  Fill(image, 0, kLcdHeight - 1, kLcdWidth, 1);
  Fill(image, 0, 0, 1, kLcdHeight);
  Fill(image, kLcdWidth - 1, 0, 1, kLcdHeight);
  DrawNumber(image, frame, 4, 4, 3);
  const int sweep = kLcdWidth - 2 - 8;
  // Runs over 2 * sweep frames, there and back: position 0 puts the bar at x 1, position sweep at
  // kLcdWidth - 9, where its 8 columns end beside the right border, and larger positions bring it
  // back.
  const int position = static_cast<int>(frame % (2 * sweep));
  Fill(image, 1 + (position < sweep ? position : 2 * sweep - position), 22, 8, 8);
  for (int b = 0; b < 4; ++b) {
    const int x = 12 + b * 38;
    Fill(image, x, 34, 24, 1);
    Fill(image, x, 40, 24, 1);
    Fill(image, x, 34, 1, 7);
    Fill(image, x + 23, 34, 1, 7);
    // Bit b belongs to box b, counted from the left; the filling leaves a blank pixel inside the
    // outline.
    if (buttons & (1u << b)) Fill(image, x + 2, 36, 20, 3);
  }
}

// The name as the wide text the library takes, in the locale's character set.
bool WideName(const std::string& text, std::wstring& name) {
  // A wide character takes at least one byte of the text, so this length always holds the result
  // and its terminator, which the resize below cuts off.
  name.assign(text.size() + 1, L'\0');
  const size_t n = std::mbstowcs(&name[0], text.c_str(), name.size());
  if (n == static_cast<size_t>(-1)) return false;
  name.resize(n);
  return true;
}

std::unique_ptr<ProgramCommandLine> DemoCommandLine(Options& options, std::string& name) {
  auto line = std::make_unique<ProgramCommandLine>(
      "lcd-demo-client",
      "Sends a changing picture to the LCD service (LCDSVC_ADDRESS, default 127.0.0.1:6061)\n"
      "and prints the soft buttons it reads.",
      "Exit status: 1 when the client library cannot start, 2 for a bad option.");
  CLI::App& app = line->App();
  const CLI::Validator number = ProgramCommandLine::WholeNumber(0, 0x7FFFFFFF);
  app.add_option("--name", name,
                 "the name it connects under (default \"LCD demo\n"
                 "client\")")
      ->type_name("TEXT");
  app.add_option("--priority", options.priority, "the pictures' priority (default 128)")
      ->type_name("N")
      ->transform(number);
  app.add_flag("--foreground", options.foreground,
               "ask to be shown in front of applets of the same\n"
               "priority");
  app.add_option("--frames", options.frames, "pictures to send; 0 sends until Ctrl-C (default 0)")
      ->type_name("N")
      ->transform(number);
  app.add_option("--interval", options.intervalMs, "milliseconds between two pictures (default 50)")
      ->type_name("MS")
      ->transform(number);
  // Runs during the parse and writes through both references, so the caller's options and name
  // must outlive it. An empty name keeps the default.
  app.callback([&options, &name] {
    if (!name.empty() && !WideName(name, options.name)) {
      throw CLI::ValidationError("--name: not text in this system's character set");
    }
  });
  return line;
}

// Prints a status only when it differs from the last one printed, so that waiting for the
// service does not flood the terminal.
void Report(const char* what, uint32_t status) {
  static std::string last;
  const std::string line = std::string(what) + " -> " + std::to_string(status);
  if (line != last) std::printf("lcd-demo-client: %s\n", line.c_str());
  std::fflush(stdout);
  last = line;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the parse, because mbstowcs reads the name in the locale set here.
  std::setlocale(LC_ALL, "");
  Options options;
  std::string name;
  if (const int status = DemoCommandLine(options, name)->ParseOrExit(argc, argv); status >= 0) {
    return status;
  }
  if (uint32_t status = LcdSvcInit()) {
    std::fprintf(stderr, "lcd-demo-client: LcdSvcInit failed with %u\n", status);
    return 1;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  // -1 means none. A device is held only while its connection is, so the connection is never
  // dropped before the device is -1.
  int32_t connection = -1;
  int32_t device = -1;
  uint32_t shownButtons = 0;
  unsigned long frame = 0;
  DeviceBitmap image{};
  while (!stopRequested &&
         (options.frames == 0 || frame < static_cast<unsigned long>(options.frames))) {
    // Sleeping first paces every pass, also those that a failure cuts short with continue.
    std::this_thread::sleep_for(std::chrono::milliseconds(options.intervalMs));
    if (connection == -1) {
      LcdConnectContext context{options.name.c_str(), 0, 0, nullptr, nullptr, -1};
      const uint32_t status = LcdSvcConnectW(&context);
      Report("connect", status);
      if (status != kLcdSuccess) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        continue;
      }
      connection = context.connection;
    }
    if (device == -1) {
      LcdDeviceDescription description{};
      uint32_t status = LcdSvcEnumerate(connection, 0, &description);
      LcdOpenContext context{connection, 0, nullptr, nullptr, -1};
      // Opens only when a device was found; otherwise status keeps the reason from the
      // enumeration.
      if (status == kLcdSuccess) status = LcdSvcOpen(&context);
      Report("open", status);
      // With no device there, the connection stays and the next pass looks again; other failures
      // start over from connecting.
      if (status == kLcdNoMoreItems || status == kLcdDeviceNotConnected) continue;
      if (status != kLcdSuccess) {
        LcdSvcDisconnect(connection);
        connection = -1;
        continue;
      }
      device = context.device;
      LcdSvcSetAsForeground(device, options.foreground ? 1 : 0);
    }
    DrawFrame(image, frame, shownButtons);
    uint32_t status = LcdSvcUpdateBitmap(device, &image, options.priority);
    uint32_t buttons = 0;
    // Read only after the picture was taken, so status holds the first failure of the two calls.
    if (status == kLcdSuccess) status = LcdSvcReadSoftButtons(device, &buttons);
    if (status != kLcdSuccess) {
      Report("send", status);
      LcdSvcClose(device);
      device = -1;
      if (status != kLcdDeviceNotConnected) {
        LcdSvcDisconnect(connection);
        connection = -1;
      }
      continue;
    }
    // Counts only pictures whose two calls succeeded; after a failure the same number is drawn
    // again. The picture showing 0 is therefore reported as frame 1.
    ++frame;
    if (buttons != shownButtons) {
      std::printf("lcd-demo-client: frame %lu, buttons 0x%x\n", frame,
                  static_cast<unsigned>(buttons));
      std::fflush(stdout);
      shownButtons = buttons;
    }
  }
  if (connection != -1) LcdSvcDisconnect(connection);
  LcdSvcDeInit();
  std::printf("lcd-demo-client: %lu frames sent\n", frame);
  return 0;
}
