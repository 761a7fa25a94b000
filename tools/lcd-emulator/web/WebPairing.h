// Getting the web view ready for the local network: the code, the addresses served, the address
// to open on a phone and its QR code, and what the emulator prints about them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lcd-emulator/core/EmulatorOptions.h"
#include "tools/lcd-emulator/platform/NetworkAddresses.h"
#include "tools/lcd-emulator/web/PairingCode.h"
#include "tools/lcd-emulator/web/WebRoutes.h"

class WebPairing {
 public:
  // Finds the addresses and loads the code (from --pairing-code-file, else this user's kept code
  // in the user's data folder), made when there is none or when a new one is asked for
  // (--new-pairing-code); false with a message when there is no address or no code.
  bool Prepare(const EmulatorOptions& options, uint16_t port, std::string& error);

  // Lives as long as the web view that serves it.
  WebNetwork Network();
  // The lines printed at start: the address (with the code) for each address served, how to
  // use it, and the QR code of the first one where the output shows it (qr).
  std::vector<std::string> Announcement(bool qr) const;
  // The address to open on a phone, with the code (of the first address served).
  std::string Address() const;
  // For each address served, in the order the system lists them: the address with its adapter,
  // and the address to open on a phone there.
  std::vector<PhoneAddress> PhoneAddresses() const;
  // One line of at most 80 columns for the terminal view's status area.
  std::string Note() const;
  // The QR code of the address, for a terminal.
  std::vector<std::string> QrLines() const { return qr_.TerminalLines(); }

 private:
  PairingCode code_;
  std::vector<std::string> addresses_;
  std::vector<std::string> adapters_;  // of each address
  uint16_t port_ = 0;
  bool viewOnly_ = false;
  QrCode qr_;
};
