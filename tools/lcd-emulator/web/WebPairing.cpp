// The interfaces' addresses, the pairing address and its QR code, the printed text.
#include "tools/lcd-emulator/web/WebPairing.h"

#include "tools/lcd-emulator/platform/NetworkAddresses.h"
#include "tools/lcd-emulator/platform/UserDataFolder.h"

namespace {

// The code goes into the query unescaped, which works because a code is made only of the digits
// 0-9 and a-f.
std::string AddressToOpen(const std::string& host, uint16_t port, const std::string& code) {
  return "http://" + host + ":" + std::to_string(port) + "/?pair=" + code;
}

}  // namespace

// Call it once, before the other methods: it appends to the address lists without clearing them,
// so a second call would list every address twice.
bool WebPairing::Prepare(const EmulatorOptions& options, uint16_t port, std::string& error) {
  port_ = port;
  viewOnly_ = options.webLanViewOnly;
  // The addresses first: without one nothing is served, and no file is made for nothing.
  for (const NetworkAddress& a : MachineAddresses()) {
    // Both lists grow together, so that one index means the same interface in each; PhoneAddresses
    // relies on it.
    addresses_.push_back(a.address);
    adapters_.push_back(a.adapter);
  }
  if (addresses_.empty()) {
    error = "this machine has no network address to serve the web view on";
    return false;
  }
  // This user's kept code, when no file is named.
  const std::string path = options.pairingCodeFile.empty() ? UserDataFile("pairing-code", error)
                                                           : options.pairingCodeFile;
  // An empty path stops here, before LoadOrCreate could take it for a file name.
  if (path.empty() || !code_.LoadOrCreate(path, options.newPairingCode, error)) return false;
  // Encoded only now because the text contains the code, which LoadOrCreate has just set.
  if (!qr_.Encode(AddressToOpen(addresses_.front(), port_, code_.Text()))) {
    error = "the pairing address does not fit in a QR code";
    return false;
  }
  return true;
}

WebNetwork WebPairing::Network() {
  WebNetwork network;
  network.addresses = addresses_;
  network.pairingAddress = Address();
  // Points into this object, so a WebPairing must not be moved or destroyed while the result is in
  // use.
  network.code = &code_;
  network.qr = qr_;
  network.viewOnly = viewOnly_;
  return network;
}

std::vector<std::string> WebPairing::Announcement(bool qr) const {
  std::vector<std::string> lines;
  for (const std::string& a : addresses_) {
    lines.push_back("lcd-emulator: web view on the network" +
                    std::string(viewOnly_ ? " (view only)" : "") + ": " +
                    AddressToOpen(a, port_, code_.Text()));
  }
  // Without the QR code, two addresses give three lines: one for each, then this hint.
  if (!qr) {
    lines.push_back("lcd-emulator: open it on the phone (plain HTTP: use a network you trust)");
    return lines;
  }
  lines.push_back(
      "lcd-emulator: open it on the phone or scan this (plain HTTP: use a network "
      "you trust):");
  for (const std::string& line : qr_.TerminalLines()) lines.push_back(line);
  return lines;
}

// Needs a successful Prepare first, since front() on an empty list is undefined.
std::string WebPairing::Address() const {
  return AddressToOpen(addresses_.front(), port_, code_.Text());
}

std::vector<PhoneAddress> WebPairing::PhoneAddresses() const {
  std::vector<PhoneAddress> phone;
  for (size_t i = 0; i < addresses_.size(); ++i) {
    phone.push_back(
        {{addresses_[i], adapters_[i]}, AddressToOpen(addresses_[i], port_, code_.Text())});
  }
  return phone;
}

std::string WebPairing::Note() const { return "phone: " + Address(); }
