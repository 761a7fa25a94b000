// The web view's places: loopback's own, a share of the network's for each address, and which
// connection gives way when they are full.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "tools/lcd-emulator/web/WebPlaces.h"
#include "tools/lcd-emulator/web/WebView.h"

namespace {

const WebPlaces::Limits kSmall = {
    /*loopbackConnections=*/2,   /*networkConnections=*/5,
    /*connectionsPerAddress=*/3, /*loopbackStreams=*/1,
    /*networkStreams=*/2,        /*streamsPerAddress=*/1};
const WebPlaces::Peer kLoopback{"127.0.0.1", true};
const WebPlaces::Peer kStranger{"198.51.100.3", false};
const WebPlaces::Peer kOtherStranger{"198.51.100.4", false};
const WebPlaces::Peer kPhone{"198.51.100.2", false};

TEST(WebPlaces, AnAddressOverItsShareDisplacesOnlyItsOwnConnectionsWithoutARequest) {
  WebPlaces places(kSmall);
  std::vector<WebPlaces::Ticket> own;
  for (int i = 0; i < 3; ++i) own.push_back(places.TakeConnection(kStranger).ticket);
  const WebPlaces::Ticket phone = places.TakeConnection(kPhone).ticket;
  ASSERT_NE(0u, phone);
  // Over its share, the stranger's newest takes the place of its oldest, again and again.
  for (int i = 0; i < 10; ++i) {
    const WebPlaces::Admission next = places.TakeConnection(kStranger);
    ASSERT_NE(0u, next.ticket);
    EXPECT_EQ(own.front(), next.displaced);
    own.erase(own.begin());
    own.push_back(next.ticket);
  }
  // Once each has had a request, the stranger's newcomer is refused.
  for (WebPlaces::Ticket t : own) places.Answered(t);
  EXPECT_EQ(0u, places.TakeConnection(kStranger).ticket);
  // A displaced connection's end is harmless; a freed place goes to whoever asks next.
  places.FreeConnection(own.front());
  EXPECT_NE(0u, places.TakeConnection(kStranger).ticket);
  // Loopback keeps its own, and never displaces anyone.
  EXPECT_NE(0u, places.TakeConnection(kLoopback).ticket);
  EXPECT_NE(0u, places.TakeConnection(kLoopback).ticket);
  EXPECT_EQ(0u, places.TakeConnection(kLoopback).ticket);
}

TEST(WebPlaces, WhenFullTheAddressHoldingMostGivesWayNeverOneHoldingFewer) {
  WebPlaces places(kSmall);
  std::vector<WebPlaces::Ticket> stranger, other;
  for (int i = 0; i < 3; ++i) stranger.push_back(places.TakeConnection(kStranger).ticket);
  for (int i = 0; i < 2; ++i) other.push_back(places.TakeConnection(kOtherStranger).ticket);
  // Full: the phone takes the place of the oldest of the address that holds the most.
  const WebPlaces::Admission phone = places.TakeConnection(kPhone);
  ASSERT_NE(0u, phone.ticket);
  EXPECT_EQ(stranger[0], phone.displaced);
  // Now each stranger holds 2 and the phone 1: a stranger's newcomer takes no one's place.
  EXPECT_EQ(0u, places.TakeConnection(kStranger).ticket);
  EXPECT_EQ(0u, places.TakeConnection(kOtherStranger).ticket);
  // A second connection of the phone's takes the oldest place of those holding most.
  EXPECT_EQ(stranger[1], places.TakeConnection(kPhone).displaced);
}

TEST(WebPlaces, AStrangersReconnectingCrowdNeverDisplacesThePhone) {
  // Four addresses of one stranger, twelve silent connections each, every one opened again the
  // moment it is closed: the phone's connection, which has not sent its request yet, stays.
  WebPlaces places(WebView::kLimits);
  const std::vector<WebPlaces::Peer> crowd = {{"198.51.100.3", false},
                                              {"198.51.100.4", false},
                                              {"198.51.100.5", false},
                                              {"198.51.100.6", false}};
  std::map<WebPlaces::Ticket, size_t> owner;  // ticket -> which of the crowd's addresses
  for (size_t a = 0; a < crowd.size(); ++a) {
    for (unsigned i = 0; i < WebView::kLimits.connectionsPerAddress; ++i) {
      const WebPlaces::Admission taken = places.TakeConnection(crowd[a]);
      ASSERT_NE(0u, taken.ticket);
      owner[taken.ticket] = a;
    }
  }
  const WebPlaces::Admission phone = places.TakeConnection(kPhone);
  ASSERT_NE(0u, phone.ticket);
  std::deque<size_t> reconnecting = {owner.at(phone.displaced)};
  owner.erase(phone.displaced);
  for (int round = 0; round < 1000 && !reconnecting.empty(); ++round) {
    const size_t a = reconnecting.front();
    reconnecting.pop_front();
    const WebPlaces::Admission again = places.TakeConnection(crowd[a]);
    if (!again.ticket) {
      reconnecting.push_back(a);
      continue;
    }
    ASSERT_NE(phone.ticket, again.displaced) << "round " << round;
    owner[again.ticket] = a;
    if (again.displaced) {
      reconnecting.push_back(owner.at(again.displaced));
      owner.erase(again.displaced);
    }
  }
  // A new phone with the right code is let in as well.
  const WebPlaces::Admission newPhone = places.TakeConnection({"198.51.100.7", false});
  EXPECT_NE(0u, newPhone.ticket);
  EXPECT_NE(phone.ticket, newPhone.displaced);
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
  EXPECT_NE(0u, places.TakeConnection(kPhone).ticket);
}

}  // namespace
