// How many connections and live pages the web view takes from each kind of peer, so that no one
// peer on the network can take the places of the paired phone or of the machine's own page.
#pragma once

#include <map>
#include <mutex>
#include <string>

// Loopback has places of its own, which the network never takes; the network's places are
// shared, and each network address may take only a few of them. Thread-safe.
class WebPlaces {
 public:
  struct Limits {
    unsigned loopbackConnections;
    unsigned networkConnections;  // all network addresses together
    unsigned connectionsPerAddress;
    unsigned loopbackStreams;
    unsigned networkStreams;
    unsigned streamsPerAddress;
  };
  // A connection or a live page of one peer.
  struct Peer {
    std::string address;  // e.g. "198.51.100.2"
    bool loopback;
  };

  explicit WebPlaces(Limits limits) : limits_(limits) {}
  const Limits& limits() const { return limits_; }

  // Takes a place for a connection of peer; false when its share is taken.
  bool TakeConnection(const Peer& peer);
  void FreeConnection(const Peer& peer);
  // Takes a place for peer's live page (an event stream); false when its share is taken.
  bool TakeStream(const Peer& peer);
  void FreeStream(const Peer& peer);
  // Live pages now, of every peer.
  unsigned Streams() const;

 private:
  struct Count {
    unsigned loopback = 0;
    unsigned network = 0;
    std::map<std::string, unsigned> perAddress;
  };
  bool Take(Count& count, const Peer& peer, unsigned loopbackLimit, unsigned networkLimit,
            unsigned perAddressLimit);
  static void Free(Count& count, const Peer& peer);

  const Limits limits_;
  mutable std::mutex mutex_;
  Count connections_;
  Count streams_;
};
