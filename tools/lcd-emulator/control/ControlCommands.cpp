// Parsing and carrying out control commands.
#include "tools/lcd-emulator/control/ControlCommands.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "tools/lcd-emulator/core/QuotedText.h"

namespace {

// Turns one text line into a call on the core, the snapshot writer or the reel recorder, and the
// outcome into the answer text. Execute splits the line into words, finds the row for the first
// word and runs its handler, which checks any arguments and builds the whole answer. Handlers
// shared by several commands tell them apart by that first word. The one state kept between lines
// is the reel being recorded, which StartReel also sets when called directly, as main does for a
// recording asked for at the start.
const char* const kHelp =
    "state | applets | image | press B | release B | tap B | unplug | plug | cycle\n"
    "fail COUNT STATUS [connect|enumerate|open|close|read|update|foreground] | drop APPLET\n"
    "stall | resume | snapshot | record start FILE | record stop | quit | help\n"
    "(B is a soft button, 0 to 3)\n";

// Splits at any run of white space and knows no quotes, so an argument cannot contain a space:
// "record start my reel" comes out as four words and is refused.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A whole decimal number from 0 to limit.
bool ParseNumber(const std::string& word, unsigned long limit, unsigned long& value) {
  // Leading zeros count towards the ten characters. Signs, spaces and hexadecimal are refused by
  // the digit check below.
  if (word.empty() || word.size() > 10) return false;
  // value changes even when the word is then refused ("12x" leaves 12), so callers may use it only
  // after true.
  value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    // "207" goes through 2 and 20 to 207.
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value <= limit;
}

// Matches the exact lower-case word; call is left as it was when nothing matches.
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

std::string ImageLines(const DeviceBitmap& image) {
  std::string out;
  // Pixels are stored row by row, so x=3 on the second row is at kLcdWidth + 3. Each row becomes
  // one line of the answer, top row first.
  for (int y = 0; y < kLcdHeight; ++y) {
    for (int x = 0; x < kLcdWidth; ++x) {
      out += IsLitPixel(image.pixels[y * kLcdWidth + x]) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

}  // namespace

ControlCommands::ControlCommands(EmulatorCore& core, SnapshotWriter* snapshots, ReelRecorder& reels,
                                 std::function<void()> quit)
    : core_(core), snapshots_(snapshots), reels_(reels), quit_(std::move(quit)) {}

std::string ControlCommands::Execute(const std::string& line) {
  // One row a command: its word, how many words follow it (-1: its handler checks them), and
  // its handler, which gets every word of the line.
  struct Command {
    const char* name;
    int arguments;
    std::string (ControlCommands::*run)(const std::vector<std::string>&);
  };
  static const Command kCommands[] = {
      {"help", 0, &ControlCommands::Help},         {"state", 0, &ControlCommands::State},
      {"applets", 0, &ControlCommands::Applets},   {"image", 0, &ControlCommands::Image},
      {"press", -1, &ControlCommands::Button},     {"release", -1, &ControlCommands::Button},
      {"tap", -1, &ControlCommands::Button},       {"unplug", 0, &ControlCommands::Plug},
      {"plug", 0, &ControlCommands::Plug},         {"stall", 0, &ControlCommands::Stall},
      {"resume", 0, &ControlCommands::Stall},      {"cycle", 0, &ControlCommands::Cycle},
      {"fail", -1, &ControlCommands::Fail},        {"drop", -1, &ControlCommands::Drop},
      {"snapshot", 0, &ControlCommands::Snapshot}, {"quit", 0, &ControlCommands::Quit},
      {"record", -1, &ControlCommands::Record},
  };
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return "error empty command\n";
  const int arguments = static_cast<int>(w.size()) - 1;
  for (const Command& command : kCommands) {
    if (w[0] != command.name) continue;
    // The commands of a fixed count all take nothing after their word.
    if (command.arguments >= 0 && arguments != command.arguments) {
      return "error usage: " + w[0] + " alone, with nothing after it\n";
    }
    return (this->*command.run)(w);
  }
  return "error unknown command (try help)\n";
}

std::string ControlCommands::Help(const std::vector<std::string>&) {
  return kHelp + std::string("ok\n");
}

std::string ControlCommands::State(const std::vector<std::string>&) {
  const EmulatorState s = core_.State();
  std::ostringstream out;
  out << "plugged=" << s.plugged << " buttons=" << s.buttons << " shown=" << s.shown
      << " applets=" << s.applets.size() << "\nok\n";
  return out.str();
}

std::string ControlCommands::Applets(const std::vector<std::string>&) {
  std::string out;
  // With no applets the answer is just "ok".
  for (const AppletState& a : core_.State().applets) out += AppletLine(a);
  return out + "ok\n";
}

std::string ControlCommands::Image(const std::vector<std::string>&) {
  return ImageLines(core_.ShownImage()) + "ok\n";
}

std::string ControlCommands::Button(const std::vector<std::string>& w) {
  const std::string& command = w[0];
  unsigned long number = 0;
  // The size is tested first, so w[1] is read only when it exists.
  if (w.size() != 2 || !ParseNumber(w[1], 3, number)) return "error usage: " + command + " 0-3\n";
  const int button = static_cast<int>(number);
  if (command == "press") core_.PressButton(button);
  if (command == "release") core_.ReleaseButton(button);
  // Passes the time of the tap and issues no release itself; main's loop tick calls ReleaseDueTaps
  // with the time of each tick.
  if (command == "tap") core_.TapButton(button, EmulatorCore::Clock::now());
  return "ok\n";
}

std::string ControlCommands::Plug(const std::vector<std::string>& w) {
  if (w[0] == "plug") {
    core_.Plug();
  } else {
    // The table sends only "plug" and "unplug" here, so anything else means unplug.
    core_.Unplug();
  }
  return "ok\n";
}

std::string ControlCommands::Stall(const std::vector<std::string>& w) {
  // "resume" is the other word that leads here, and it passes false.
  core_.SetStalled(w[0] == "stall");
  return "ok\n";
}

std::string ControlCommands::Cycle(const std::vector<std::string>&) {
  core_.CycleEqualApplets();
  return "ok\n";
}

std::string ControlCommands::Fail(const std::vector<std::string>& w) {
  const size_t args = w.size() - 1;
  unsigned long count = 0, number = 0;
  ServiceCall call{};
  // The word count is checked before any word is read. COUNT runs from 1 to 1000000, which fits
  // the int it is cast to, and STATUS is decimal and at most 32 bits. "fail 2 5 read" gives count
  // 2, status 5 and the read call.
  if ((args != 2 && args != 3) || !ParseNumber(w[1], 1000000, count) || count == 0 ||
      !ParseNumber(w[2], 0xFFFFFFFFul, number) || (args == 3 && !ParseCall(w[3], call))) {
    return "error usage: fail COUNT STATUS "
           "[connect|enumerate|open|close|read|update|foreground]\n";
  }
  // Without a third word the core gets nullopt, not the value-initialised call, which could pass
  // for a call that was really named.
  core_.InjectFault(args == 3 ? std::optional<ServiceCall>(call) : std::nullopt,
                    static_cast<uint32_t>(number), static_cast<int>(count));
  return "ok\n";
}

std::string ControlCommands::Drop(const std::vector<std::string>& w) {
  unsigned long number = 0;
  // The limit is the largest int32_t, so the cast below cannot turn the number negative.
  if (w.size() != 2 || !ParseNumber(w[1], 0x7FFFFFFF, number)) return "error usage: drop APPLET\n";
  return core_.DropApplet(static_cast<int32_t>(number)) ? "ok\n" : "error no applet " + w[1] + "\n";
}

std::string ControlCommands::Snapshot(const std::vector<std::string>&) {
  // The writer is null when the emulator runs without a snapshot directory, so this test has to
  // come before the call.
  if (!snapshots_) return "error no snapshot directory (start with --snapshot-dir)\n";
  const std::string path = snapshots_->WriteCurrent();
  return path.empty() ? "error cannot write the snapshot\n" : "path " + path + "\nok\n";
}

// A reel_ of 0 means that there is none. A running reel is refused rather than replaced, so its
// file goes on undisturbed.
bool ControlCommands::StartReel(const std::string& path, std::string& error) {
  if (reel_ && reels_.IsRecording(reel_)) {
    error = "already recording to " + reelPath_ + " (record stop ends it)";
    return false;
  }
  // One that stopped by itself at its bound or a failed write has said so; it is let go.
  if (reel_) reels_.Stop(reel_);
  // A failed start stores 0, which also drops the old reel's number. reelPath_ is then set to the
  // failed path, but it is read only for a reel that did start.
  reel_ = reels_.StartFile(path, error);
  reelPath_ = path;
  return reel_ != 0;
}

std::string ControlCommands::Record(const std::vector<std::string>& w) {
  // Needs exactly three words. A path with spaces can only come through StartReel directly, which
  // does no splitting.
  if (w.size() == 3 && w[1] == "start") {
    std::string error;
    return StartReel(w[2], error) ? "path " + w[2] + "\nok\n" : "error " + error + "\n";
  }
  if (w.size() != 2 || w[1] != "stop") return "error usage: record start FILE | record stop\n";
  // Stop is asked even for a reel that is no longer recording, so its totals can still be
  // reported, with any message on the note line.
  const std::optional<ReelResult> result = reel_ ? reels_.Stop(reel_) : std::nullopt;
  // Cleared whatever Stop returned, so a second "record stop" answers with an error instead of
  // stopping the same reel twice.
  reel_ = 0;
  if (!result) return "error no reel is being recorded (record start FILE starts one)\n";
  std::ostringstream out;
  out << "path " << reelPath_ << "\nframes " << result->frames << "\nbytes " << result->bytes
      << "\n";
  if (!result->message.empty()) out << "note " << result->message << "\n";
  return out.str() + "ok\n";
}

std::string ControlCommands::Quit(const std::vector<std::string>&) {
  // Runs before the answer is returned, so quit_ has to come back and must not destroy this
  // object; main's version only asks the event loop to stop.
  quit_();
  return "ok\n";
}
