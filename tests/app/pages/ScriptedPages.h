// The applet's pages over the scripted service, built as WinMain builds them, and the shipped page
// files read for them: what the page-file tests drive.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "app/FlightPages.h"
#include "app/PageFileReader.h"
#include "lcdsvc/LcdScriptedService.h"

class ScriptedPages {
 public:
  ScriptedPages() {
    service.Install();
    EXPECT_EQ(S_OK, applet.Initialize(L"flight", FALSE, FALSE, nullptr, kLcdWidth, kLcdHeight));
    pages.Build();
    applet.SelectPage(0);
    applet.Update();
  }
  // One pass of the run loop, with the buttons as the service reports them.
  DeviceBitmap Pass(const TelemetryRecord& record, uint32_t buttons = 0) {
    service.SetButtons(buttons);
    pages.Refresh(record);
    pages.FollowButtons();
    applet.Update();
    return *service.LastBitmap();
  }
  // Soft button 1 held for a pass, then the pass that switches.
  void ShowPageOne(const TelemetryRecord& record) {
    Pass(record, kSoftButton1);
    Pass(record);
  }

  LcdScriptedService service;
  LcdApplet applet;
  FlightPages pages{applet};
};

inline std::string ReadSourceFile(const std::string& relative) {
  std::ifstream file(std::string(FLIGHTLCD_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// pages/<name>, which must read clean.
inline PageLayout ShippedLayout(const std::string& name) {
  const PageFileReading reading = ReadPageFile(ReadSourceFile("pages/" + name));
  for (const PageFileError& error : reading.errors)
    ADD_FAILURE() << DescribePageFileError(name, error);
  return reading.layout;
}
