// Counting the web view's places by kind of peer and by network address, and choosing the
// connection that gives way when they are full.
#include "tools/lcd-emulator/web/WebPlaces.h"

WebPlaces::Admission WebPlaces::TakeConnection(const Peer& peer) {
  std::lock_guard<std::mutex> lock(mutex_);
  Admission admission;
  if (!Take(connectionCount_, peer, limits_.loopbackConnections, limits_.networkConnections,
            limits_.connectionsPerAddress)) {
    const auto giving = Displaceable(peer);
    if (giving == connections_.end()) return admission;
    admission.displaced = giving->first;
    Free(connectionCount_, giving->second.peer);
    connections_.erase(giving);
    Take(connectionCount_, peer, limits_.loopbackConnections, limits_.networkConnections,
         limits_.connectionsPerAddress);
  }
  admission.ticket = nextTicket_++;
  connections_.emplace(admission.ticket, Connection{peer, false});
  return admission;
}

std::map<WebPlaces::Ticket, WebPlaces::Connection>::iterator WebPlaces::Displaceable(
    const Peer& peer) {
  if (peer.loopback) return connections_.end();
  const unsigned own = Held(connectionCount_, peer.address);
  const bool ownShareFull = own >= limits_.connectionsPerAddress;
  auto chosen = connections_.end();
  // Only an address that holds more than the newcomer's gives way: equals do not take turns.
  unsigned chosenHeld = own;
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    const Connection& c = it->second;
    if (c.answered || c.peer.loopback) continue;
    if (ownShareFull) {
      if (c.peer.address == peer.address) return it;
      continue;
    }
    // Strictly more: of addresses that hold as many, the oldest connection gives way.
    const unsigned held = Held(connectionCount_, c.peer.address);
    if (held > chosenHeld) {
      chosen = it;
      chosenHeld = held;
    }
  }
  return chosen;
}

void WebPlaces::Answered(Ticket ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = connections_.find(ticket);
  if (it != connections_.end()) it->second.answered = true;
}

void WebPlaces::FreeConnection(Ticket ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = connections_.find(ticket);
  if (it == connections_.end()) return;
  Free(connectionCount_, it->second.peer);
  connections_.erase(it);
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
  if (count.network >= networkLimit || Held(count, peer.address) >= perAddressLimit) return false;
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

unsigned WebPlaces::Held(const Count& count, const std::string& address) {
  const auto it = count.perAddress.find(address);
  return it == count.perAddress.end() ? 0 : it->second;
}
