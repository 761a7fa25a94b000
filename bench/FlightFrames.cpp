// Writes what the flight applet's page 0 shows for each datagram of a recorded flight, one
// DeviceBitmap after another, for the reel benchmark to encode as a reel would.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/DecodeDatagram.h"
#include "app/FlightPages.h"
#include "facade/LcdApplet.h"
#include "lcdsvc/LcdScriptedService.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: flight_frames FLIGHT FRAMES\n");
    return 2;
  }
  std::ifstream flight(argv[1], std::ios::binary);
  if (!flight) {
    std::fprintf(stderr, "flight_frames: cannot read '%s'\n", argv[1]);
    return 2;
  }
  LcdScriptedService service;
  service.Install();
  LcdApplet applet;
  FlightPages pages(applet);
  if (applet.Initialize(L"ZELQUA Mod by Tob_Wrenly", FALSE, FALSE, nullptr, kLcdWidth,
                        kLcdHeight) != S_OK) {
    std::fprintf(stderr, "flight_frames: the applet did not start\n");
    return 1;
  }
  pages.Build();
  applet.SelectPage(0);
  applet.Update();
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "flight_frames: cannot write '%s'\n", argv[2]);
    return 2;
  }
  // Values the flight never sends stay as they were, as in the applet's own record.
  TelemetryRecord record{};
  std::string line;
  int frames = 0;
  while (std::getline(flight, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    DecodeDatagram(line.c_str(), record);
    pages.Refresh(record);
    applet.Update();
    const DeviceBitmap* frame = service.LastBitmap();
    if (!frame || std::fwrite(frame, sizeof *frame, 1, out) != 1) {
      std::fprintf(stderr, "flight_frames: no frame %d to write\n", frames + 1);
      std::fclose(out);
      return 1;
    }
    ++frames;
  }
  const bool closed = std::fclose(out) == 0;
  std::printf("%d frames of page 0 from %s\n", frames, argv[1]);
  return closed && frames > 0 ? 0 : 1;
}
