// One connection of the web view: its requests read whole within the time limit and answered by
// the routes, until a page asks for the live events, which then follow on it until it ends.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/lcd-emulator/web/WebFeed.h"
#include "tools/lcd-emulator/web/WebPlaces.h"
#include "tools/lcd-emulator/web/WebRoutes.h"

class WebSession;

// What the sessions of one server share; it outlives them all. Used from the server's thread.
struct WebServerParts {
  WebRoutes& routes;
  WebPlaces& places;
  const WebFeed& feed;
  uint16_t port;
  std::chrono::steady_clock::duration requestTimeout;
  // The sessions that send live events, each offered every change of the feed.
  std::vector<std::weak_ptr<WebSession>>& streams;
  // The sessions with a place, by their ticket, so that one can be told to give way.
  std::map<WebPlaces::Ticket, std::weak_ptr<WebSession>>& placed;
  // Brings the feed up to date; the server leaves it behind while no stream reads it.
  std::function<void()> refreshFeed;
};

class WebSession : public std::enable_shared_from_this<WebSession> {
 public:
  using Socket = boost::asio::ip::tcp::socket;
  // A write that the peer does not take for this long ends the connection.
  static constexpr auto kStalledAnswer = std::chrono::seconds(60);
  // An event stream with nothing to send sends an "alive" event this often.
  static constexpr auto kKeepAlive = std::chrono::seconds(5);

  // ticket: the peer's place (WebPlaces::TakeConnection), which the session gives back when it
  // ends; a session without one (0) only says so and closes.
  WebSession(Socket socket, WebServerParts& parts, WebPlaces::Peer peer, WebPlaces::Ticket ticket);
  ~WebSession();
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  void Start();
  // Sends what the feed holds that this event stream has not sent yet; nothing for a session
  // that is no event stream, or while an earlier send is on its way (it offers again after).
  void Offer();
  // Ends the connection, whose place a newcomer took.
  void GiveWay() { Close(); }

 private:
  enum class Phase { kReading, kWriting, kIdleStream };
  using Duration = std::chrono::steady_clock::duration;

  void ReadRequest();
  void OnRequest(const boost::system::error_code& error);
  WebRequest Translate(const boost::beast::http::request<boost::beast::http::string_body>& r) const;
  void Answer(WebResponse answer, unsigned version, bool head, bool close);
  void StartStream(const WebResponse& answer, unsigned version);
  void Send(std::vector<boost::asio::const_buffer> buffers);
  // The peer's bytes on an event stream are read and dropped, so that its end is seen at once.
  void WatchPeer();
  // Arms the one timer of the session for phase: what its expiry does depends on it.
  void Expire(Duration after, Phase phase);
  void OnDeadline();
  void Close();

  Socket socket_;
  WebServerParts& parts_;
  const WebPlaces::Peer peer_;
  const WebPlaces::Ticket ticket_;
  boost::asio::steady_timer timer_;
  Phase phase_ = Phase::kReading;
  uint64_t deadlines_ = 0;  // the timer's arming, so that an earlier one that fired late is ignored
  bool timedOut_ = false;
  bool closed_ = false;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  bool streaming_ = false;
  bool writing_ = false;
  std::string streamHead_;  // the answer's head and the retry line, sent before the first event
  WebFeed::Event sentFrame_;
  WebFeed::Event sentState_;
  std::array<char, 512> dropped_{};
};
