// The web view's places: loopback's own, and a share of the network's for each address.
#include <gtest/gtest.h>

#include "tools/lcd-emulator/web/WebPlaces.h"

namespace {

const WebPlaces::Limits kSmall = {
    /*loopbackConnections=*/2,   /*networkConnections=*/5,
    /*connectionsPerAddress=*/3, /*loopbackStreams=*/1,
    /*networkStreams=*/2,        /*streamsPerAddress=*/1};
const WebPlaces::Peer kLoopback{"127.0.0.1", true};
const WebPlaces::Peer kStranger{"198.51.100.3", false};
const WebPlaces::Peer kOtherStranger{"198.51.100.4", false};
const WebPlaces::Peer kPhone{"198.51.100.2", false};

TEST(WebPlaces, AStrangerTakesOnlyItsShareAndNeverLoopbacks) {
  WebPlaces places(kSmall);
  int taken = 0;
  for (int i = 0; i < 100; ++i) taken += places.TakeConnection(kStranger);
  EXPECT_EQ(3, taken);
  // A second address of the same stranger takes what is left of the network's.
  taken = 0;
  for (int i = 0; i < 100; ++i) taken += places.TakeConnection(kOtherStranger);
  EXPECT_EQ(2, taken);
  EXPECT_FALSE(places.TakeConnection(kPhone));
  // Loopback keeps its own.
  EXPECT_TRUE(places.TakeConnection(kLoopback));
  EXPECT_TRUE(places.TakeConnection(kLoopback));
  EXPECT_FALSE(places.TakeConnection(kLoopback));
  // A place freed goes to whoever asks next.
  places.FreeConnection(kStranger);
  EXPECT_TRUE(places.TakeConnection(kPhone));
  EXPECT_FALSE(places.TakeConnection(kStranger));
}

TEST(WebPlaces, CountsLivePagesApartFromConnections) {
  WebPlaces places(kSmall);
  EXPECT_TRUE(places.TakeStream(kPhone));
  EXPECT_FALSE(places.TakeStream(kPhone));
  EXPECT_TRUE(places.TakeStream(kStranger));
  EXPECT_FALSE(places.TakeStream(kOtherStranger));
  EXPECT_TRUE(places.TakeStream(kLoopback));
  EXPECT_FALSE(places.TakeStream(kLoopback));
  EXPECT_EQ(3u, places.Streams());
  places.FreeStream(kPhone);
  EXPECT_EQ(2u, places.Streams());
  EXPECT_TRUE(places.TakeStream(kOtherStranger));
  EXPECT_TRUE(places.TakeConnection(kPhone));
}

}  // namespace
