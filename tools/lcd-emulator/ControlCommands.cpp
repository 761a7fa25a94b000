// Parsing and carrying out control commands.
#include "tools/lcd-emulator/ControlCommands.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "tools/lcd-emulator/QuotedText.h"

namespace {

const char* const kHelp =
    "state | applets | image | press B | release B | tap B | unplug | plug | cycle\n"
    "fail COUNT STATUS [connect|enumerate|open|close|read|update|foreground] | drop APPLET\n"
    "stall | resume | snapshot | quit | help    (B is a soft button, 0 to 3)\n";

// Splits at any run of whitespace, so no argument can contain a space. A blank line gives an empty
// list, which Execute must turn away before it reads w[0].
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A whole decimal number from 0 to limit.
bool ParseNumber(const std::string& word, unsigned long limit, unsigned long& value) {
  // Ten digits are enough for the largest limit used here, 4294967295. The digit test below
  // refuses signs and hex, and value may hold part of a number after a false return, so it counts
  // only after true.
  if (word.empty() || word.size() > 10) return false;
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= limit;
}

// Leaves call untouched when the word is not in the table.
bool ParseCall(const std::string& word, ServiceCall& call) {
  static const struct {
    const char* word;
    ServiceCall call;
  } kCalls[] = {{"connect", ServiceCall::kConnect},
                {"enumerate", ServiceCall::kEnumerate},
                {"open", ServiceCall::kOpen},
                {"close", ServiceCall::kClose},
                {"read", ServiceCall::kReadSoftButtons},
                {"update", ServiceCall::kUpdateBitmap},
                {"foreground", ServiceCall::kSetAsForeground}};
  for (const auto& entry : kCalls) {
    if (word == entry.word) {
      call = entry.call;
      return true;
    }
  }
  return false;
}

// A name from an applet, quoted so that it stays on its line whatever it holds.
std::string Quoted(const std::string& name) { return QuotedText(name, "\\x%02x"); }

// One line per applet, its fields parted by spaces. The name is free text that may hold spaces or
// line breaks, hence the quoting.
std::string AppletLine(const AppletState& a) {
  std::ostringstream out;
  const AppletCounters& c = a.counters;
  out << "applet id=" << a.id << " name=" << Quoted(a.name) << " priority=" << a.priority
      << " image=" << a.hasImage << " shown=" << a.onDisplay << " devices=" << a.openDevices
      << " connects=" << a.connects << " frames=" << c.frames << " reads=" << c.buttonReads
      << " enumerates=" << c.enumerates << " opens=" << c.opens << " closes=" << c.closes
      << " foreground=" << c.foregroundRequests << " faults=" << c.faults << "\n";
  return out.str();
}

// The pixels are stored row by row, so the text has kLcdHeight lines of kLcdWidth characters, top
// row first.
std::string ImageLines(const DeviceBitmap& image) {
  std::string out;
  for (int y = 0; y < kLcdHeight; ++y) {
    for (int x = 0; x < kLcdWidth; ++x) {
      out += IsLitPixel(image.pixels[y * kLcdWidth + x]) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

}  // namespace

// snapshots may be null; the snapshot command then answers with an error and the others work as
// before.
ControlCommands::ControlCommands(EmulatorCore& core, SnapshotWriter* snapshots,
                                 std::function<void()> quit)
    : core_(core), snapshots_(snapshots), quit_(std::move(quit)) {}

// An answer either ends with the line "ok", after any data lines, or is a single line that starts
// with "error", so a caller can tell where it ends. A command with the wrong number of words gets
// its own usage line if it takes arguments; otherwise it falls through to the unknown command at
// the end.
std::string ControlCommands::Execute(const std::string& line) {
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return "error empty command\n";
  const std::string& command = w[0];
  const size_t args = w.size() - 1;
  unsigned long number = 0;
  auto wants = [&](size_t count) { return args == count; };

  // kHelp is a plain char pointer, so one side has to be a std::string for the + to join them.
  if (command == "help" && wants(0)) return kHelp + std::string("ok\n");
  if (command == "state" && wants(0)) {
    const EmulatorState s = core_.State();
    std::ostringstream out;
    out << "plugged=" << s.plugged << " buttons=" << s.buttons << " shown=" << s.shown
        << " applets=" << s.applets.size() << "\nok\n";
    return out.str();
  }
  if (command == "applets" && wants(0)) {
    std::string out;
    for (const AppletState& a : core_.State().applets) out += AppletLine(a);
    return out + "ok\n";
  }
  if (command == "image" && wants(0)) return ImageLines(core_.ShownImage()) + "ok\n";
  if (command == "press" || command == "release" || command == "tap") {
    // wants(1) is tested first, so w[1] is read only when it exists; the limit of 3 keeps the
    // button in range.
    if (!wants(1) || !ParseNumber(w[1], 3, number)) return "error usage: " + command + " 0-3\n";
    const int button = static_cast<int>(number);
    if (command == "press") core_.PressButton(button);
    if (command == "release") core_.ReleaseButton(button);
    if (command == "tap") core_.TapButton(button, EmulatorCore::Clock::now());
    return "ok\n";
  }
  if (command == "unplug" && wants(0)) {
    core_.Unplug();
    return "ok\n";
  }
  if (command == "plug" && wants(0)) {
    core_.Plug();
    return "ok\n";
  }
  if ((command == "stall" || command == "resume") && wants(0)) {
    // Serves both words: stall passes true, resume false.
    core_.SetStalled(command == "stall");
    return "ok\n";
  }
  if (command == "cycle" && wants(0)) {
    core_.CycleEqualApplets();
    return "ok\n";
  }
  if (command == "fail") {
    unsigned long count = 0;
    ServiceCall call{};
    // The tests run left to right, so w[1] to w[3] are read only once args shows they are there.
    // COUNT is 1 to 1000000 and so fits an int; STATUS is decimal and may be any 32-bit value.
    if ((args != 2 && args != 3) || !ParseNumber(w[1], 1000000, count) || count == 0 ||
        !ParseNumber(w[2], 0xFFFFFFFFul, number) || (args == 3 && !ParseCall(w[3], call))) {
      return "error usage: fail COUNT STATUS "
             "[connect|enumerate|open|close|read|update|foreground]\n";
    }
    // Without a third word the fault is tied to no call: nullopt is passed, not the zero value
    // that call still holds. "fail 3 5 read" passes kReadSoftButtons, status 5 and count 3.
    core_.InjectFault(args == 3 ? std::optional<ServiceCall>(call) : std::nullopt,
                      static_cast<uint32_t>(number), static_cast<int>(count));
    return "ok\n";
  }
  if (command == "drop") {
    // The limit is the largest int32_t, so the cast below keeps the value.
    if (!wants(1) || !ParseNumber(w[1], 0x7FFFFFFF, number)) return "error usage: drop APPLET\n";
    return core_.DropApplet(static_cast<int32_t>(number)) ? "ok\n"
                                                          : "error no applet " + w[1] + "\n";
  }
  if (command == "snapshot" && wants(0)) {
    if (!snapshots_) return "error no snapshot directory (start with --snapshot-dir)\n";
    const std::string path = snapshots_->WriteCurrent();
    // An empty path is how WriteCurrent reports a failure.
    return path.empty() ? "error cannot write the snapshot\n" : "path " + path + "\nok\n";
  }
  if (command == "quit" && wants(0)) {
    // Runs before the answer is returned, so the callback has to return for the "ok" to be given.
    quit_();
    return "ok\n";
  }
  return "error unknown command (try help)\n";
}
