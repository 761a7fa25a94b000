// The scripted service through the LcdSvc calls: records, queued statuses, handles, buttons.
#include "lcdsvc/LcdScriptedService.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Call = LcdScriptedService::Call;

// googletest builds a new fixture for each test, so the transcript starts empty and handles count
// from the first again. The service is a member: its destruction after the test takes it out from
// behind the LcdSvc calls.
class ScriptedServiceTest : public testing::Test {
 protected:
  void SetUp() override { service.Install(); }

  // Returns the device handle alone; tests that need the connection use kFirstConnection, since
  // this is the first connect of the test. The checks are EXPECT because googletest's ASSERT needs
  // a void function. After a failure the -1 in the context travels on as the handle.
  int32_t ConnectAndOpen() {
    EXPECT_EQ(kLcdSuccess, LcdSvcInit());
    LcdConnectContext connect{L"ZELQUA Mod by Tob_Wrenly", 0, 1, nullptr, nullptr, -1};
    EXPECT_EQ(kLcdSuccess, LcdSvcConnectW(&connect));
    LcdOpenContext open{connect.connection, 0, nullptr, nullptr, -1};
    EXPECT_EQ(kLcdSuccess, LcdSvcOpen(&open));
    return open.device;
  }

  LcdScriptedService service;
};

TEST_F(ScriptedServiceTest, RecordsEveryCallWithItsArguments) {
  const int32_t device = ConnectAndOpen();
  DeviceBitmap image{};
  image.format = kDeviceBitmapFormat;
  // One lit pixel tells this image from a blank one in the memcmp below.
  image.pixels[5] = 200;
  EXPECT_EQ(kLcdSuccess, LcdSvcUpdateBitmap(device, &image, 128));
  uint32_t buttons = 0;
  EXPECT_EQ(kLcdSuccess, LcdSvcReadSoftButtons(device, &buttons));
  EXPECT_EQ(kLcdSuccess, LcdSvcSetAsForeground(device, 1));
  LcdDeviceDescription description{};
  EXPECT_EQ(kLcdSuccess, LcdSvcEnumerate(LcdScriptedService::kFirstConnection, 0, &description));
  EXPECT_EQ(kLcdSuccess, LcdSvcClose(device));
  EXPECT_EQ(kLcdSuccess, LcdSvcDisconnect(LcdScriptedService::kFirstConnection));
  EXPECT_EQ(kLcdSuccess, LcdSvcDeInit());
  // The whole transcript is compared as one string, so the order of calls, their arguments and
  // their statuses are all pinned. Connection 1 and device 1001 lie far apart, which lets a
  // mixed-up handle show.
  EXPECT_EQ(
      "Init() -> 0\n"
      "Connect(name=\"ZELQUA Mod by Tob_Wrenly\", connection=1) -> 0\n"
      "Open(connection=1, index=0, device=1001) -> 0\n"
      "UpdateBitmap(device=1001, priority=128) -> 0\n"
      "ReadSoftButtons(device=1001) -> 0\n"
      "SetAsForeground(device=1001, foreground=1) -> 0\n"
      "Enumerate(connection=1, index=0) -> 0\n"
      "Close(device=1001) -> 0\n"
      "Disconnect(connection=1) -> 0\n"
      "DeInit() -> 0\n",
      service.Transcript());
  ASSERT_NE(nullptr, service.LastBitmap());
  EXPECT_EQ(0, std::memcmp(&image, service.LastBitmap(), sizeof image));
  // The transcript line for Connect leaves autostart out, so it is read from the recorded call.
  EXPECT_EQ(1, service.LastCall(Call::kConnect)->autostart);
  EXPECT_EQ(160u, description.width);
  EXPECT_EQ(4u, description.softButtonCount);
}

TEST_F(ScriptedServiceTest, QueuedStatusesAnswerInTurnThenSuccess) {
  const int32_t device = ConnectAndOpen();
  // Statuses queue up per kind of call: the two for UpdateBitmap come back in the order queued,
  // and the third UpdateBitmap finds its queue empty and succeeds. The Enumerate entry is not used
  // up by them.
  service.QueueStatus(Call::kUpdateBitmap, kLcdDeviceNotConnected);
  service.QueueStatus(Call::kUpdateBitmap, kLcdBrokenConnection);
  // The last argument repeats the status, so two Enumerate calls fail and the third succeeds.
  service.QueueStatus(Call::kEnumerate, kLcdNoMoreItems, 2);
  DeviceBitmap image{};
  EXPECT_EQ(kLcdDeviceNotConnected, LcdSvcUpdateBitmap(device, &image, 128));
  EXPECT_EQ(kLcdBrokenConnection, LcdSvcUpdateBitmap(device, &image, 128));
  EXPECT_EQ(kLcdSuccess, LcdSvcUpdateBitmap(device, &image, 128));
  LcdDeviceDescription description{};
  EXPECT_EQ(kLcdNoMoreItems, LcdSvcEnumerate(1, 0, &description));
  EXPECT_EQ(kLcdNoMoreItems, LcdSvcEnumerate(1, 0, &description));
  EXPECT_EQ(kLcdSuccess, LcdSvcEnumerate(1, 0, &description));
  EXPECT_EQ(3, service.CountCalls(Call::kUpdateBitmap));
  // Nine calls are recorded: Init, Connect, Open, three updates and three enumerates. Index 9 - 2
  // = 7 is the second Enumerate, the last one to get the queued status.
  EXPECT_EQ(kLcdNoMoreItems, service.Calls()[service.Calls().size() - 2].status);
  // A status has no side effect: the device is still open after the failures.
  EXPECT_TRUE(service.IsDeviceOpen(device));
}

TEST_F(ScriptedServiceTest, FailedConnectAndOpenHandOutNothing) {
  ASSERT_EQ(kLcdSuccess, LcdSvcInit());
  service.QueueStatus(Call::kConnect, kLcdConnectionRefused);
  LcdConnectContext connect{L"x", 0, 0, nullptr, nullptr, -1};
  EXPECT_EQ(kLcdConnectionRefused, LcdSvcConnectW(&connect));
  EXPECT_EQ(-1, connect.connection);
  EXPECT_EQ(0, service.OpenConnectionCount());
  ASSERT_EQ(kLcdSuccess, LcdSvcConnectW(&connect));
  // The refused connect used up no handle: the first one that succeeds still gets the first
  // number.
  EXPECT_EQ(LcdScriptedService::kFirstConnection, connect.connection);
  ASSERT_EQ(kLcdSuccess, LcdSvcDisconnect(connect.connection));
  // The context still holds the old handle from the connect before; a successful call overwrites
  // it.
  ASSERT_EQ(kLcdSuccess, LcdSvcConnectW(&connect));
  EXPECT_EQ(LcdScriptedService::kFirstConnection + 1, connect.connection);  // never reused
  service.QueueStatus(Call::kOpen, kLcdTimeout);
  LcdOpenContext open{connect.connection, 0, nullptr, nullptr, -1};
  EXPECT_EQ(kLcdTimeout, LcdSvcOpen(&open));
  EXPECT_EQ(-1, open.device);
  EXPECT_EQ(0, service.OpenDeviceCount());
}

TEST_F(ScriptedServiceTest, ButtonsAreWhatTheTestSets) {
  const int32_t device = ConnectAndOpen();
  // Starting from 99 proves that the call writes a zero when no button is down, rather than
  // leaving the variable alone.
  uint32_t buttons = 99;
  EXPECT_EQ(kLcdSuccess, LcdSvcReadSoftButtons(device, &buttons));
  EXPECT_EQ(0u, buttons);
  // Buttons are bits: button 0 gives 1 and button 3 gives 8, together 9. The set stays down until
  // changed, so the failing read below would show 9 if it wrote anything.
  service.SetButtons(kSoftButton0 | kSoftButton3);
  EXPECT_EQ(kLcdSuccess, LcdSvcReadSoftButtons(device, &buttons));
  EXPECT_EQ(9u, buttons);
  service.QueueStatus(Call::kReadSoftButtons, kLcdDeviceNotConnected);
  buttons = 0;
  EXPECT_EQ(kLcdDeviceNotConnected, LcdSvcReadSoftButtons(device, &buttons));
  EXPECT_EQ(0u, buttons);  // not written on failure
}

TEST_F(ScriptedServiceTest, HandlesThatAreNotOpenAnswerInvalidHandle) {
  const int32_t device = ConnectAndOpen();
  DeviceBitmap image{};
  uint32_t buttons = 0;
  LcdDeviceDescription description{};
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcUpdateBitmap(-1, &image, 128));
  // Only one device was opened, so the next number up has not been handed out.
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcReadSoftButtons(device + 1, &buttons));
  EXPECT_EQ(kLcdInvalidHandle,
            LcdSvcEnumerate(device, 0, &description));  // a device is no connection
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcDisconnect(-1));
  // A queued status waits for a call that passes the handle check.
  service.QueueStatus(Call::kClose, kLcdBrokenConnection);
  // The unknown handle is refused without using up the queued status, which is why the next Close,
  // on the open device, receives it. That Close fails and leaves the device open for Disconnect to
  // release.
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcClose(12345));
  EXPECT_EQ(kLcdBrokenConnection, LcdSvcClose(device));
  // Disconnect releases the devices opened on the connection.
  ASSERT_EQ(kLcdSuccess, LcdSvcDisconnect(LcdScriptedService::kFirstConnection));
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcSetAsForeground(device, 0));
  EXPECT_EQ(kLcdInvalidHandle, LcdSvcDisconnect(LcdScriptedService::kFirstConnection));
}

TEST_F(ScriptedServiceTest, NothingButInitBeforeInit) {
  LcdConnectContext connect{L"x", 0, 0, nullptr, nullptr, -1};
  EXPECT_EQ(kLcdNotInitialized, LcdSvcConnectW(&connect));
  EXPECT_EQ(kLcdNotInitialized, LcdSvcDeInit());
  // A failed Init does not count towards the nesting. The two successful ones after it bring the
  // depth to 2, so the first DeInit leaves 1 and the second 0.
  service.QueueStatus(Call::kInit, kLcdBadAddress);
  EXPECT_EQ(kLcdBadAddress, LcdSvcInit());
  EXPECT_FALSE(service.IsInitialized());
  EXPECT_EQ(kLcdSuccess, LcdSvcInit());
  EXPECT_EQ(kLcdSuccess, LcdSvcInit());
  EXPECT_EQ(kLcdSuccess, LcdSvcDeInit());
  EXPECT_TRUE(service.IsInitialized());  // nested: one DeInit per Init
  EXPECT_EQ(kLcdSuccess, LcdSvcDeInit());
  EXPECT_FALSE(service.IsInitialized());
  // The count is of calls made, not of successes: one failed Init and two good ones.
  EXPECT_EQ(3, service.CountCalls(Call::kInit));
}

TEST_F(ScriptedServiceTest, NullPointersNeverReachTheService) {
  ASSERT_EQ(kLcdSuccess, LcdSvcInit());
  EXPECT_EQ(kLcdInvalidParameter, LcdSvcConnectW(nullptr));
  LcdConnectContext unnamed{nullptr, 0, 0, nullptr, nullptr, -1};
  EXPECT_EQ(kLcdInvalidParameter, LcdSvcConnectW(&unnamed));
  EXPECT_EQ(kLcdInvalidParameter, LcdSvcOpen(nullptr));
  // Connection 1 is not open here, yet the answer is invalid parameter and not invalid handle: the
  // pointer is checked first. The same holds for device 1 in the two calls below.
  EXPECT_EQ(kLcdInvalidParameter, LcdSvcEnumerate(1, 0, nullptr));
  EXPECT_EQ(kLcdInvalidParameter, LcdSvcReadSoftButtons(1, nullptr));
  EXPECT_EQ(kLcdInvalidParameter, LcdSvcUpdateBitmap(1, nullptr, 128));
  // The one recorded call is the Init; the six refused calls left no record.
  EXPECT_EQ(1u, service.Calls().size());
}

// A plain TEST, because the fixture's service would stay installed until the end of the test,
// while here it has to go away halfway.
TEST(ScriptedServiceRemoval, RemovingRestoresTheWireClient) {
  {
    LcdScriptedService service;
    service.Install();
    // This Init is counted by the scripted service and vanishes with it, so the DeInit after the
    // block finds nothing to undo.
    ASSERT_EQ(kLcdSuccess, LcdSvcInit());
  }
  // The wire client was never initialised, so it refuses.
  EXPECT_EQ(kLcdNotInitialized, LcdSvcDeInit());
}

}  // namespace
