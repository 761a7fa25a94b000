// Counting the web view's places by kind of peer and by network address.
#include "tools/lcd-emulator/web/WebPlaces.h"

// Counts open connections and live pages in two separate tallies that share one mutex, locked
// before Take or Free runs. Each successful take needs exactly one free with the same peer,
// because Free lowers the counts without checking them.
bool WebPlaces::TakeConnection(const Peer& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Take(connections_, peer, limits_.loopbackConnections, limits_.networkConnections,
              limits_.connectionsPerAddress);
}

void WebPlaces::FreeConnection(const Peer& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  Free(connections_, peer);
}

bool WebPlaces::TakeStream(const Peer& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Take(streams_, peer, limits_.loopbackStreams, limits_.networkStreams,
              limits_.streamsPerAddress);
}

void WebPlaces::FreeStream(const Peer& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  Free(streams_, peer);
}

unsigned WebPlaces::Streams() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return streams_.loopback + streams_.network;
}

bool WebPlaces::Take(Count& count, const Peer& peer, unsigned loopbackLimit, unsigned networkLimit,
                     unsigned perAddressLimit) {
  if (peer.loopback) {
    if (count.loopback >= loopbackLimit) return false;
    ++count.loopback;
    return true;
  }
  // Looked up with find, since operator[] would leave an entry behind for an address that is then
  // refused.
  const auto it = count.perAddress.find(peer.address);
  const unsigned taken = it == count.perAddress.end() ? 0 : it->second;
  // Both limits are tested before anything is counted, so a refusal changes nothing. With a limit
  // of 2 per address, an address holding 2 is refused even while network places remain.
  if (count.network >= networkLimit || taken >= perAddressLimit) return false;
  ++count.network;
  ++count.perAddress[peer.address];
  return true;
}

void WebPlaces::Free(Count& count, const Peer& peer) {
  if (peer.loopback) {
    --count.loopback;
    return;
  }
  --count.network;
  // An address with nothing open is forgotten, so the map holds only those that are.
  const auto it = count.perAddress.find(peer.address);
  if (--it->second == 0) count.perAddress.erase(it);
}
