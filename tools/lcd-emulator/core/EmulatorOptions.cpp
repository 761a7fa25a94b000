// Reading the emulator's command line.
#include "tools/lcd-emulator/core/EmulatorOptions.h"

// Turns the command line into EmulatorOptions in two steps: a loop reads the arguments one by one,
// then the combinations are checked once all are known. ParseInt guards the numbers. The first
// problem stops the parsing with a message in error, and options may by then hold what came before
// it. ControlPortOf afterwards derives the control port from the parsed result.
const char* const kEmulatorUsage =
    "usage: lcd-emulator [options]\n"
    "  --port N           service port (default 6061; 0 picks a free one)\n"
    "  --control-port N   control port (default: the service port + 1; 0 picks a free one)\n"
    "  --no-view          no terminal view or window, no keys (native: also when stdin or stdout\n"
    "                     is no terminal)\n"
    "  --web-port N       web view port (default 6063; 0 picks a free one)\n"
    "  --no-web           no web view\n"
    "  --web-lan          also serve the web view on this machine's network addresses, to\n"
    "                     devices that present the pairing code printed at start\n"
    "  --web-lan-view-only  with --web-lan: the network sees the LCD but cannot press or unplug\n"
    "  --pairing-code-file FILE  with --web-lan: keep the code in FILE (made, owner-only,\n"
    "                     when missing) instead of a new one at every start\n"
    "  --snapshot-dir DIR where PNG snapshots go (key s, control command snapshot)\n"
    "  --every-frame      also write every new picture the LCD shows (needs --snapshot-dir)\n"
    "  --record FILE      record what the LCD shows, from start to exit, as an animated PNG (a\n"
    "                     new file: never over an existing one)\n"
    "  --record-limit KIB a reel file stops, kept and valid, at this size (default 65536 KiB)\n"
    "  --lifetime S       exit after S seconds (a safety net for scripts and tests)\n"
    "  --help             this text\n";

namespace {

// 1 GiB: the reel file's offsets stay within what every build's file calls take.
constexpr int kMaxRecordLimitKib = 1 << 20;

// Accepts plain decimal digits only, so a sign, a space or a unit fails. Nine digits reach
// 999999999 at most, which fits a 32-bit int, so the sum cannot overflow before the range is
// checked. Value may be changed even when the result is false.
bool ParseInt(const std::string& text, int low, int high, int& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high;
}

}  // namespace

bool ParseEmulatorOptions(const std::vector<std::string>& args, EmulatorOptions& options,
                          std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The next argument is taken as the value whatever it looks like: "--record --no-web" records
    // to a file named "--no-web".
    const bool hasValue = i + 1 < args.size();
    int number = 0;
    if (a == "--no-view") {
      options.view = false;
    } else if (a == "--no-web") {
      options.web = false;
    } else if (a == "--web-lan") {
      options.webLan = true;
    } else if (a == "--web-lan-view-only") {
      options.webLanViewOnly = true;
    } else if (a == "--pairing-code-file") {
      if (!hasValue || args[i + 1].empty()) {
        error = "--pairing-code-file needs a file";
        return false;
      }
      options.pairingCodeFile = args[++i];
    } else if (a == "--every-frame") {
      options.everyFrame = true;
    } else if (a == "--help") {
      options.help = true;
    } else if (a == "--record") {
      if (!hasValue || args[i + 1].empty()) {
        error = "--record needs a file";
        return false;
      }
      options.recordFile = args[++i];
    } else if (a == "--record-limit") {
      // The index moves on only when a value exists, since || stops at a missing one; the loop
      // then continues after the value.
      if (!hasValue || !ParseInt(args[++i], 1, kMaxRecordLimitKib, number)) {
        error =
            "--record-limit needs a size in KiB from 1 to " + std::to_string(kMaxRecordLimitKib);
        return false;
      }
      options.recordLimitKib = number;
    } else if (a == "--port" || a == "--control-port" || a == "--web-port" || a == "--lifetime") {
      // A year of seconds is 31536000, eight digits, so it stays within what ParseInt takes.
      const int high = a == "--lifetime" ? 86400 * 365 : 65535;
      if (!hasValue || !ParseInt(args[++i], 0, high, number)) {
        error = a + " needs a number from 0 to " + std::to_string(high);
        return false;
      }
      if (a == "--port") options.port = static_cast<uint16_t>(number);
      if (a == "--control-port") options.controlPort = number;
      if (a == "--web-port") options.webPort = number;
      if (a == "--lifetime") options.lifetimeSeconds = number;
    } else if (a == "--snapshot-dir") {
      if (!hasValue || args[i + 1].empty()) {
        error = "--snapshot-dir needs a directory";
        return false;
      }
      options.snapshotDir = args[++i];
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Checked after the loop, so that the order of the options does not matter. These checks apply
  // with --help as well.
  if ((options.webLanViewOnly || !options.pairingCodeFile.empty()) && !options.webLan) {
    error = "--web-lan-view-only and --pairing-code-file need --web-lan";
    return false;
  }
  if (options.webLan && !options.web) {
    error = "--web-lan needs the web view: leave out --no-web";
    return false;
  }
  if (options.everyFrame && options.snapshotDir.empty()) {
    error = "--every-frame needs --snapshot-dir";
    return false;
  }
  // A negative controlPort means none was given, so the port after the service port would be used,
  // and 65536 is no port.
  if (options.controlPort < 0 && options.port == 65535) {
    error = "--port 65535 leaves no port above it: give --control-port";
    return false;
  }
  return true;
}

uint16_t ControlPortOf(const EmulatorOptions& options) {
  // An explicit 0 counts as given and is passed on. Without one, service port 6061 gives 6062,
  // while 0 stays 0, because the number picked for the service is not known here. The sum fits 16
  // bits only because ParseEmulatorOptions refuses 65535 without a control port.
  if (options.controlPort >= 0) return static_cast<uint16_t>(options.controlPort);
  return options.port == 0 ? 0 : static_cast<uint16_t>(options.port + 1);
}
