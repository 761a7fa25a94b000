// Reading the emulator's command line.
#include "tools/lcd-emulator/core/EmulatorOptions.h"

namespace {

// 1 GiB: the reel file's offsets stay within what every build's file calls take.
constexpr int kMaxRecordLimitKib = 1 << 20;
// 365 days of 86,400 seconds make 31,536,000, which fits the int that lifetimeSeconds is.
constexpr int kMaxLifetimeSeconds = 86400 * 365;

// Runs as the parser's final callback, when each field holds either its default or what the user
// gave. The first rule broken throws CLI::ValidationError, a parse error like that of a bad single
// value, so later rules go unreported until the next run.
void CheckTogether(const EmulatorOptions& options) {
  // An empty pairingCodeFile can only mean that the option was left out, since its own check
  // refuses an empty name.
  if ((options.webLanViewOnly || !options.pairingCodeFile.empty() || options.newPairingCode) &&
      !options.webLan) {
    throw CLI::ValidationError(
        "--web-lan-view-only, --pairing-code-file and --new-pairing-code need --web-lan");
  }
  if (options.webLan && !options.web) {
    throw CLI::ValidationError("--web-lan needs the web view: leave out --no-web");
  }
  if (options.everyFrame && options.snapshotDir.empty()) {
    throw CLI::ValidationError("--every-frame needs --snapshot-dir");
  }
  // A negative controlPort means none was given, so ControlPortOf would add one to the service
  // port: 65535 + 1 is 65536, which a uint16_t turns into 0, any free port. An explicit
  // --control-port, 0 included, passes.
  if (options.controlPort < 0 && options.port == 65535) {
    throw CLI::ValidationError("--port 65535 leaves no port above it: give --control-port");
  }
}

}  // namespace

// An option left out does not touch its field, so the initial values in EmulatorOptions are the
// defaults; a default changed there must be changed in the help text here too.
std::unique_ptr<ProgramCommandLine> EmulatorCommandLine(EmulatorOptions& options) {
  auto line = std::make_unique<ProgramCommandLine>(
      "lcd-emulator",
      "An LCD service with one 160 x 43 LCD and four soft buttons, shown in a terminal view\n"
      "or window and as a web page, driven by scripts through its control interface.",
      "Exit status: 0 when told to stop, 1 when a port or file cannot be used, 2 for a\n"
      "bad option.");
  CLI::App& app = line->App();
  // Shared by the three port options. As its range starts at 0, nobody can type the -1 that marks
  // controlPort and webPort as not given.
  const CLI::Validator port = ProgramCommandLine::WholeNumber(0, 65535);
  app.add_option("--port", options.port, "service port (default 6061; 0 picks a free one)")
      ->type_name("N")
      ->transform(port);
  app.add_option("--control-port", options.controlPort,
                 "control port (default: the service port + 1; 0\n"
                 "picks a free one)")
      ->type_name("N")
      ->transform(port);
  app.add_option("--control-token-file", options.controlTokenFile,
                 "where the control interface's token goes, for\n"
                 "this user alone (default: control-PORT.token in\n"
                 "the user's data folder, as the pairing code)")
      ->type_name("FILE")
      ->check(ProgramCommandLine::NotEmpty("a file"));
  // The field starts true and the flag has to clear it, which a flag bound straight to the field
  // would not do; --no-web works the same way.
  app.add_flag_callback(
      "--no-view", [&options] { options.view = false; },
      "no terminal view or window, no keys (native: also\n"
      "when stdin or stdout is no terminal)");
  app.add_option("--web-port", options.webPort, "web view port (default 6063; 0 picks a free one)")
      ->type_name("N")
      ->transform(port);
  app.add_flag_callback(
      "--no-web", [&options] { options.web = false; }, "no web view");
  app.add_flag("--web-lan", options.webLan,
               "also serve the web view on this machine's network\n"
               "addresses, to devices that present the pairing\n"
               "code printed at start");
  app.add_flag("--web-lan-view-only", options.webLanViewOnly,
               "with --web-lan: the network sees the LCD but\n"
               "cannot press or unplug");
  app.add_option("--pairing-code-file", options.pairingCodeFile,
                 "with --web-lan: keep the code and the paired\n"
                 "phones' tokens in FILE (made, owner-only, when\n"
                 "missing) instead of this user's kept code")
      ->type_name("FILE")
      ->check(ProgramCommandLine::NotEmpty("a file"));
  app.add_flag("--new-pairing-code", options.newPairingCode,
               "with --web-lan: a new pairing code in place of the\n"
               "kept one; every phone paired before pairs again");
  app.add_option("--snapshot-dir", options.snapshotDir,
                 "where PNG snapshots go (key s, control command\n"
                 "snapshot)")
      ->type_name("DIR")
      ->check(ProgramCommandLine::NotEmpty("a directory"));
  app.add_flag("--every-frame", options.everyFrame,
               "also write every new picture the LCD shows (needs\n"
               "--snapshot-dir)");
  app.add_option("--record", options.recordFile,
                 "record what the LCD shows, from start to exit, as\n"
                 "an animated PNG (a new file: never over an\n"
                 "existing one)")
      ->type_name("FILE")
      ->check(ProgramCommandLine::NotEmpty("a file"));
  // Starts at 1 because 0 in the field stands for the recorder's own default.
  app.add_option("--record-limit", options.recordLimitKib,
                 "a reel file stops, kept and valid, at this size\n"
                 "(default 65536 KiB)")
      ->type_name("KIB")
      ->transform(ProgramCommandLine::WholeNumber(1, kMaxRecordLimitKib));
  // 0 is accepted and means the same as leaving the option out: no time limit.
  app.add_option("--lifetime", options.lifetimeSeconds,
                 "exit after S seconds (a safety net for scripts and\n"
                 "tests)")
      ->type_name("S")
      ->transform(ProgramCommandLine::WholeNumber(0, kMaxLifetimeSeconds));
  // Checked here and not option by option, so that the order on the command line does not matter:
  // --web-lan-view-only may come before --web-lan.
  app.callback([&options] { CheckTogether(options); });
  return line;
}

// With no control port given, service port 6061 yields 6062. Service port 0 yields 0, since the
// port the system will pick is not known yet and has no neighbour to name. CheckTogether must have
// passed first, as it keeps 65535 from wrapping here.
uint16_t ControlPortOf(const EmulatorOptions& options) {
  if (options.controlPort >= 0) return static_cast<uint16_t>(options.controlPort);
  return options.port == 0 ? 0 : static_cast<uint16_t>(options.port + 1);
}
