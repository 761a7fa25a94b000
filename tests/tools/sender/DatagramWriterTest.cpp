// The written datagram: its exact text for known values, and that the decoder reads it back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/DecodeDatagram.h"
#include "tools/telemetry-sender/DatagramWriter.h"

namespace {

// Every number distinct, so a field written under the wrong key shows.
TelemetryRecord KnownRecord() {
  TelemetryRecord record;
  float value = 0.5f;
  for (const TelemetryField& field : kTelemetryFields) {
    // Text fields have a null number pointer and are skipped. The values run 0.5, 1.5, 2.5 and so
    // on; halves are exact in a float, so their six decimals print without rounding.
    if (field.number) record.*field.number = value++;
  }
  // These replace values the loop has already counted, so the neighbours keep theirs: dis would
  // have been 34.5, and bea after it is still 35.5. They add a negative, a fraction and a large
  // number.
  record.asl = 1523.25f;
  record.vvi = -2.5f;
  record.hdg = 4.712389f;
  record.dis = 12500000.0f;
  std::strcpy(record.mod, "NAV");
  std::strcpy(record.sub, "ROUTE");
  std::strcpy(record.acs, "OFF");
  return record;
}

TEST(DatagramWriter, WritesEveryFieldInOrderAsTheExportScriptDoes) {
  EXPECT_EQ(WriteDatagram(KnownRecord()),
            "src=export.lua;asl=1523.250000;agl=1.500000;mbr=2.500000;vvi=-2.500000;aoa=4.500000;"
            "bal=5.500000;pit=6.500000;bnk=7.500000;yaw=8.500000;rpi=9.500000;rbk=10.500000;"
            "mch=11.500000;ias=12.500000;tas=13.500000;ras=14.500000;glo=15.500000;"
            "noz=16.500000;tki=17.500000;tke=18.500000;flw=19.500000;rpl=20.500000;"
            "rpr=21.500000;egl=22.500000;egr=23.500000;lnd=24.500000;brk=25.500000;"
            "epu=26.500000;oil=27.500000;chf=28.500000;flr=29.500000;loc=30.500000;"
            "gds=31.500000;crs=32.500000;rmi=33.500000;dis=12500000.000000;bea=35.500000;"
            "hdg=4.712389;ded=37.500000;mod=NAV;sub=ROUTE;acs=OFF\n");
}

TEST(DatagramWriter, ZeroRecordHasZeroesAndEmptyTexts) {
  std::string text = WriteDatagram(TelemetryRecord());
  EXPECT_EQ(text.rfind("src=export.lua;asl=0.000000;agl=0.000000;", 0), 0u) << text;
  // An empty text still writes its key and separator, so the number of fields does not depend on
  // the contents.
  EXPECT_NE(text.find(";ded=0.000000;mod=;sub=;acs=\n"), std::string::npos) << text;
}

TEST(DatagramWriter, LargestFloatsAreWrittenWhole) {
  TelemetryRecord record = KnownRecord();
  // This is the lowest finite float. Written out it takes 47 characters: a sign, 39 digits, the
  // point and six decimals. Finding agl= right after it shows that nothing was cut off.
  record.asl = -3.4028235e38f;
  std::string text = WriteDatagram(record);
  EXPECT_EQ(
      text.rfind("src=export.lua;asl=-340282346638528859811704183484516925440.000000;agl=", 0), 0u)
      << text;
}

TEST(DatagramWriter, DecoderReadsEveryFieldBackToSixDecimals) {
  TelemetryRecord written = KnownRecord();
  written.pit = 0.0523599f;
  written.mch = 0.8512345f;
  written.bnk = -0.2617994f;
  TelemetryRecord read;
  ASSERT_EQ(DecodeDatagram(WriteDatagram(written).c_str(), read), kTelemetryFieldCount);
  for (const TelemetryField& field : kTelemetryFields) {
    if (!field.number) continue;
    float expected = written.*field.number;
    // Six decimals lose up to 5e-7, and the relative part allows for float rounding. For dis,
    // 12500000, the tolerance is about 1.25; for pit it stays near 5e-7.
    EXPECT_NEAR(read.*field.number, expected, 5e-7 + std::fabs(expected) * 1e-7) << field.key;
  }
  EXPECT_STREQ(read.mod, "NAV");
  EXPECT_STREQ(read.sub, "ROUTE");
  EXPECT_STREQ(read.acs, "OFF");
}

}  // namespace
