// A small applet for trying the LCD service: a moving bar, a frame counter, the buttons it reads.
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "lcdsvc/LcdSvc.h"

namespace {

// The handler only sets this flag, in the type a signal handler may write; the loop in main tests
// it, so the shutdown runs as ordinary code.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

const char* const kUsage =
    "Usage: lcd-demo-client [options]\n"
    "Sends a changing picture to the LCD service (LCDSVC_ADDRESS, default 127.0.0.1:6061) and\n"
    "prints the soft buttons it reads.\n"
    "\n"
    "  --name TEXT     the name it connects under (default \"LCD demo client\")\n"
    "  --priority N    the pictures' priority (default 128)\n"
    "  --foreground    ask to be shown in front of applets of the same priority\n"
    "  --frames N      pictures to send; 0 sends until Ctrl-C (default 0)\n"
    "  --interval MS   milliseconds between two pictures (default 50)\n"
    "  --help          show this text\n"
    "\n"
    "Exit status: 1 when the client library cannot start, 2 for a bad option.\n";

// The defaults are repeated in kUsage, so a change here needs one there.
struct Options {
  std::wstring name = L"LCD demo client";
  uint32_t priority = 128;
  bool foreground = false;
  long frames = 0;
  int intervalMs = 50;
  bool help = false;
};

// Digits 0-9 in a 3 x 5 font, one row of three bits per entry, top row first.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

// Lights a rectangle and clips it at all four edges, so callers may pass one that lies partly
// outside, such as the digits of a long number. It never darkens a pixel.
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
        // The highest of the three bits is the left column: columns 0, 1 and 2 test 4, 2 and 1.
        // The second row of digit 1 is 6, so its left and middle cells are filled.
        if (kDigits[d - '0'][row] & (4 >> column)) {
          Fill(image, x + column * scale, y + row * scale, scale, scale);
        }
      }
    }
    // Three columns of ink and one blank: at scale 3 the next digit starts 12 pixels on.
    x += 4 * scale;
  }
}

// A frame border, the counter, a bar sweeping left to right, and a box per soft button that is
// filled while the button reads as down.
void DrawFrame(DeviceBitmap& image, unsigned long frame, uint32_t buttons) {
  // Fill only adds light, so the last picture must be wiped first. That clears the format as well,
  // which is why it is set afterwards.
  std::memset(&image, 0, sizeof image);
  image.format = kDeviceBitmapFormat;
  Fill(image, 0, 0, kLcdWidth, 1);
  Fill(image, 0, kLcdHeight - 1, kLcdWidth, 1);
  Fill(image, 0, 0, 1, kLcdHeight);
  Fill(image, kLcdWidth - 1, 0, 1, kLcdHeight);
  DrawNumber(image, frame, 4, 4, 3);
  // The range left for an 8-pixel bar between the two border columns. The frame number is folded
  // at twice this range, so the bar runs right and then back. At a width of 160, sweep is 150:
  // frame 0 puts its left edge at 1, frame 150 at 151, frame 151 at 150, and frame 300 at 1 again.
  const int sweep = kLcdWidth - 2 - 8;
  const int position = static_cast<int>(frame % (2 * sweep));
  Fill(image, 1 + (position < sweep ? position : 2 * sweep - position), 22, 8, 8);
  for (int b = 0; b < 4; ++b) {
    const int x = 12 + b * 38;
    Fill(image, x, 34, 24, 1);
    Fill(image, x, 40, 24, 1);
    Fill(image, x, 34, 1, 7);
    Fill(image, x + 23, 34, 1, 7);
    // Bit b stands for button b. The filling leaves one dark pixel on each side inside the box.
    if (buttons & (1u << b)) Fill(image, x + 2, 36, 20, 3);
  }
}

// Returns false at the first unknown option, bad value, or option whose value is missing. Parsing
// goes on after --help, so a bad option behind it still fails.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help") {
      options.help = true;
    } else if (a == "--foreground") {
      options.foreground = true;
    } else if (a == "--name" && hasValue) {
      // A multibyte text never has more characters than bytes, so its length plus one for the
      // terminator is room enough; the resize below drops the rest.
      std::wstring name(std::strlen(argv[++i]) + 1, L'\0');
      const size_t n = std::mbstowcs(&name[0], argv[i], name.size());
      if (n == static_cast<size_t>(-1)) return false;
      name.resize(n);
      options.name = name;
    } else if ((a == "--priority" || a == "--frames" || a == "--interval") && hasValue) {
      char* end = nullptr;
      const long value = std::strtol(argv[++i], &end, 10);
      // Refuses trailing text, as in "50ms", and keeps the value within an int, which intervalMs
      // needs.
      if (*end != '\0' || value < 0 || value > 0x7FFFFFFF) return false;
      if (a == "--priority") options.priority = static_cast<uint32_t>(value);
      if (a == "--frames") options.frames = value;
      if (a == "--interval") options.intervalMs = static_cast<int>(value);
    } else {
      return false;
    }
  }
  return true;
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
  // Must come before ParseOptions, whose mbstowcs decodes --name by the locale set here.
  std::setlocale(LC_ALL, "");
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (uint32_t status = LcdSvcInit()) {
    std::fprintf(stderr, "lcd-demo-client: LcdSvcInit failed with %u\n", status);
    return 1;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);

  // -1 marks a handle that is not held. Each pass of the loop connects if needed, opens if needed,
  // then sends; a failure resets the handles it spoils, and the next pass resumes from there.
  int32_t connection = -1;
  int32_t device = -1;
  uint32_t shownButtons = 0;
  unsigned long frame = 0;
  DeviceBitmap image{};
  while (!stopRequested &&
         (options.frames == 0 || frame < static_cast<unsigned long>(options.frames))) {
    // Sleeping at the top makes each retry wait too, since the failures below go straight back
    // here with continue.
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
      if (status == kLcdSuccess) status = LcdSvcOpen(&context);
      Report("open", status);
      // Without a device the connection is kept and only the open is tried again; any other
      // failure below drops the connection as well.
      if (status == kLcdNoMoreItems || status == kLcdDeviceNotConnected) continue;
      if (status != kLcdSuccess) {
        LcdSvcDisconnect(connection);
        connection = -1;
        continue;
      }
      device = context.device;
      // The request goes with the device handle, so it is repeated after each open.
      LcdSvcSetAsForeground(device, options.foreground ? 1 : 0);
    }
    // Draws the buttons of the previous read, so a press shows in the picture after the one that
    // read it.
    DrawFrame(image, frame, shownButtons);
    uint32_t status = LcdSvcUpdateBitmap(device, &image, options.priority);
    uint32_t buttons = 0;
    if (status == kLcdSuccess) status = LcdSvcReadSoftButtons(device, &buttons);
    if (status != kLcdSuccess) {
      Report("send", status);
      LcdSvcClose(device);
      device = -1;
      // A device that has gone costs only its handle; after any other error the connection is made
      // anew.
      if (status != kLcdDeviceNotConnected) {
        LcdSvcDisconnect(connection);
        connection = -1;
      }
      continue;
    }
    // Counted only after both the update and the read succeed, so failed tries do not use up
    // --frames.
    ++frame;
    if (buttons != shownButtons) {
      std::printf("lcd-demo-client: frame %lu, buttons 0x%x\n", frame,
                  static_cast<unsigned>(buttons));
      std::fflush(stdout);
      shownButtons = buttons;
    }
  }
  // Disconnecting is itself a library call, so it has to precede LcdSvcDeInit.
  if (connection != -1) LcdSvcDisconnect(connection);
  LcdSvcDeInit();
  std::printf("lcd-demo-client: %lu frames sent\n", frame);
  return 0;
}
