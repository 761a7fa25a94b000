// How many connections and live pages the web view takes from each kind of peer, so that no one
// peer on the network can take the places of the paired phone or of the machine's own page.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// Loopback has places of its own, which the network never takes; the network's places are
// shared, and each network address may take only a few of them. A network connection that has
// not yet sent a whole request gives way to a newcomer when the places are full, so that silent
// or trickling connections cannot keep anyone out. Thread-safe.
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
  // A connection's place; 0 for none.
  using Ticket = uint64_t;
  struct Admission {
    Ticket ticket = 0;     // 0: refused, its peer's share is taken by connections that keep theirs
    Ticket displaced = 0;  // a connection whose place this one took: its owner closes it
  };

  explicit WebPlaces(Limits limits) : limits_(limits) {}
  const Limits& limits() const { return limits_; }

  // Takes a place for a connection of peer. A network peer over its address's share takes the
  // place of that address's oldest connection without a whole request; one that finds the
  // network's places full takes that of the oldest such connection of the address holding the
  // most places, when that address holds more than peer's: a crowd of one stranger's addresses
  // displaces its own connections, never those of a peer that holds fewer.
  Admission TakeConnection(const Peer& peer);
  // The connection has sent a whole request: from now on it keeps its place until it ends.
  void Answered(Ticket ticket);
  // Gives the place back; harmless for a connection that was displaced.
  void FreeConnection(Ticket ticket);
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
  struct Connection {
    Peer peer;
    bool answered = false;
  };
  static bool Take(Count& count, const Peer& peer, unsigned loopbackLimit, unsigned networkLimit,
                   unsigned perAddressLimit);
  static void Free(Count& count, const Peer& peer);
  static unsigned Held(const Count& count, const std::string& address);
  // The connection that gives way to a newcomer of peer, or end() when none may.
  std::map<Ticket, Connection>::iterator Displaceable(const Peer& peer);

  const Limits limits_;
  mutable std::mutex mutex_;
  Count connectionCount_;
  std::map<Ticket, Connection> connections_;  // by ticket, which is by age: oldest first
  Ticket nextTicket_ = 1;
  Count streams_;
};
