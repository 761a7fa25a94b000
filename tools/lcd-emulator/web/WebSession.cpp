// Reading requests with their time limit, writing answers, and the live events on a stream.
#include "tools/lcd-emulator/web/WebSession.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <sstream>

namespace asio = boost::asio;
namespace http = boost::beast::http;
using ErrorCode = boost::system::error_code;

namespace {

// Larger than any browser's request for this page; a bigger one is refused, not buffered.
constexpr uint32_t kHeaderLimit = 16 * 1024;
// No address takes a body: one that comes is read (up to this) and dropped.
constexpr uint64_t kBodyLimit = 64 * 1024;

// An event, not a comment, so that the page sees it and knows a silent stream for a dead one.
const std::string kAliveEvent = "event: alive\ndata: 1\n\n";
// A page that lost the stream asks again after a second.
const std::string kRetry = "retry: 1000\n\n";
// How soon a read that a timeout's cancel missed is cancelled again: a read that completed just
// before the cancel, its handler still queued, goes on to read once more.
constexpr auto kCancelAgain = std::chrono::milliseconds(50);

// Answers -1 for anything that is no hex digit, since 0 is a valid result; Unescape therefore
// tests for >= 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded (and '+' as a space in a query); a malformed escape stays as it is.
std::string Unescape(std::string_view text, bool query) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: "%41" gives 4 and 1, so 65 or 'A', while a "%4" at the
    // very end is copied unchanged.
    const int high = i + 2 < text.size() && text[i] == '%' ? HexDigit(text[i + 1]) : -1;
    const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
    if (low >= 0) {
      // The decoded character is not looked at again: "%2B" in a query gives '+', not a space, and
      // "%2541" gives "%41".
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += query && text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// Splits at '&' and '=' before decoding, so that an escaped one stays part of its name or value.
// "a=1&&b" gives a as "1" and b as empty; of a repeated name the last value stays.
std::map<std::string, std::string> Arguments(std::string_view query) {
  std::map<std::string, std::string> arguments;
  while (!query.empty()) {
    const size_t end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const size_t equals = pair.find('=');
    if (!pair.empty()) {
      arguments[Unescape(pair.substr(0, equals), true)] =
          equals == std::string_view::npos ? "" : Unescape(pair.substr(equals + 1), true);
    }
    query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
  }
  return arguments;
}

// The value of the cookie called name among the request's Cookie headers; empty when none.
std::string CookieValue(const http::request<http::string_body>& request, const std::string& name) {
  // A request may carry several Cookie headers, and the first cookie of that name in any of them
  // wins.
  for (auto [field, end] = request.equal_range(http::field::cookie); field != end; ++field) {
    std::string_view rest(field->value().data(), field->value().size());
    while (!rest.empty()) {
      const size_t stop = rest.find(';');
      std::string_view pair = rest.substr(0, stop);
      while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
      const size_t equals = pair.find('=');
      // The whole name must match, and the value runs from the first '=' to the ';' just as sent,
      // without decoding: "k=a=b" gives "a=b".
      if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
        return std::string(pair.substr(equals + 1));
      }
      rest = stop == std::string_view::npos ? std::string_view() : rest.substr(stop + 1);
    }
  }
  return "";
}

// A header that is absent reads as an empty string, as WebRequest promises for host and origin.
std::string Field(const http::request<http::string_body>& request, http::field name) {
  const auto value = request[name];
  return std::string(value.data(), value.size());
}

// The refusal for a request that could not be read.
WebResponse Unreadable(const ErrorCode& error) {
  if (error == http::error::header_limit) {
    return WebRoutes::Refusal(431, "request header fields too large");
  }
  if (error == http::error::body_limit) {
    return WebRoutes::Refusal(413, "payload too large: no address here takes a body");
  }
  return WebRoutes::Refusal(400, "bad request: not a request of HTTP/1.1");
}

// The content type replaces any already set, while the other headers are inserted, so that a name
// given twice is sent twice.
template <typename Message>
void AddHeaders(Message& message, const WebResponse& answer) {
  if (!answer.contentType.empty()) message.set(http::field::content_type, answer.contentType);
  for (const auto& [name, value] : answer.headers) message.insert(name, value);
}

}  // namespace

WebSession::WebSession(Socket socket, WebServerParts& parts, WebPlaces::Peer peer,
                       WebPlaces::Ticket ticket)
    : socket_(std::move(socket)),
      parts_(parts),
      peer_(std::move(peer)),
      ticket_(ticket),
      timer_(socket_.get_executor()) {}

WebSession::~WebSession() {
  if (ticket_) {
    parts_.places.FreeConnection(ticket_);
    parts_.placed.erase(ticket_);
  }
  if (streaming_) parts_.places.FreeStream(peer_);
}

void WebSession::Start() {
  if (ticket_) {
    parts_.placed[ticket_] = weak_from_this();
    return ReadRequest();
  }
  Answer(WebRoutes::Refusal(503, std::string("service unavailable: too many connections from ") +
                                     (peer_.loopback ? "this machine" : "this address") +
                                     "; close some pages and reload"),
         11, false, true);
}

void WebSession::ReadRequest() {
  // A parser serves a single message, hence a new one each time. The buffer stays, as it may
  // already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(kBodyLimit);
  Expire(parts_.requestTimeout, Phase::kReading);
  http::async_read(
      socket_, buffer_, *parser_,
      [self = shared_from_this()](const ErrorCode& error, size_t) { self->OnRequest(error); });
}

void WebSession::OnRequest(const ErrorCode& error) {
  if (closed_) return;
  if (timedOut_) {
    return Answer(
        WebRoutes::Refusal(408, "request timeout: a request must come whole within a few seconds"),
        11, false, true);
  }
  if (error == http::error::end_of_stream) return Close();
  if (error) {
    // A peer that broke off gets nothing; one that sent what is no request is told so.
    if (error.category() != make_error_code(http::error::bad_version).category() ||
        error == http::error::partial_message) {
      return Close();
    }
    return Answer(Unreadable(error), 11, false, true);
  }
  parts_.places.Answered(ticket_);
  const auto& request = parser_->get();
  Answer(parts_.routes.Handle(Translate(request)), request.version(),
         request.method() == http::verb::head, !request.keep_alive());
}

WebRequest WebSession::Translate(const http::request<http::string_body>& r) const {
  WebRequest request;
  request.method = std::string(r.method_string());
  // The target is split at '?' before decoding: "/a%3Fb?x=1+2" gives the path "/a?b" and x as "1
  // 2".
  const std::string_view target(r.target().data(), r.target().size());
  const size_t query = target.find('?');
  request.path = Unescape(target.substr(0, query), false);
  if (query != std::string_view::npos) request.arguments = Arguments(target.substr(query + 1));
  request.host = Field(r, http::field::host);
  request.origin = Field(r, http::field::origin);
  request.peer = peer_.address;
  request.fromLoopback = peer_.loopback;
  request.pairingCookie = CookieValue(r, WebRoutes::PairingCookieName(parts_.port));
  return request;
}

void WebSession::Answer(WebResponse answer, unsigned version, bool head, bool close) {
  if (answer.eventStream) {
    // A stream place taken here is given back by the destructor, through streaming_. Without one,
    // the 503 goes on below as an ordinary answer.
    if (parts_.places.TakeStream(peer_)) return StartStream(answer, version);
    answer = WebRoutes::Refusal(
        503, "service unavailable: " +
                 (peer_.loopback ? std::to_string(parts_.places.limits().loopbackStreams) +
                                       " pages already show this emulator live"
                                 : std::string("too many pages show this emulator live")) +
                 "; close one and reload");
  }
  close = close || answer.closeAfter;
  // Shared with the handler, because the write refers to the message until it has finished.
  auto response = std::make_shared<http::response<http::string_body>>(
      static_cast<http::status>(answer.status), version);
  AddHeaders(*response, answer);
  response->keep_alive(!close);
  if (head) {
    // What GET would answer, without the body.
    response->content_length(answer.body.size());
  } else {
    response->body() = std::move(answer.body);
    response->prepare_payload();
  }
  Expire(kStalledAnswer, Phase::kWriting);
  http::async_write(socket_, *response,
                    [self = shared_from_this(), response, close](const ErrorCode& error, size_t) {
                      // An answer after which the connection ends says so as end_of_stream.
                      if (close || (error && error != http::error::end_of_stream)) {
                        return self->Close();
                      }
                      self->ReadRequest();
                    });
}

void WebSession::StartStream(const WebResponse& answer, unsigned version) {
  streaming_ = true;
  // The stream ends with the connection, so its answer has no length and closes it.
  http::response<http::empty_body> head(static_cast<http::status>(answer.status), version);
  AddHeaders(head, answer);
  head.keep_alive(false);
  std::ostringstream text;
  text << head.base();
  streamHead_ = text.str() + kRetry;
  // Only a weak reference, so that the list does not keep an ended session and its places alive.
  parts_.streams.push_back(weak_from_this());
  // Must come before Offer: while no stream was listed, the server let the feed fall behind, and
  // the page would start with an old picture.
  parts_.refreshFeed();
  WatchPeer();
  Offer();
}

void WebSession::Offer() {
  if (!streaming_ || writing_ || closed_) return;
  std::vector<asio::const_buffer> buffers;
  if (!streamHead_.empty()) buffers.push_back(asio::buffer(streamHead_));
  // The feed's events are shared by every stream: held here until sent, never copied.
  const WebFeed::Event& frame = parts_.feed.Frame();
  // What was sent last is both the mark for what is new and the owner of the bytes being written;
  // writing_ keeps it from being replaced meanwhile. A slow page skips what changed in between and
  // gets the latest.
  if (frame && frame != sentFrame_) {
    sentFrame_ = frame;
    buffers.push_back(asio::buffer(*frame));
  }
  const WebFeed::Event& state = parts_.feed.State();
  if (state && state != sentState_) {
    sentState_ = state;
    buffers.push_back(asio::buffer(*state));
  }
  if (buffers.empty()) return Expire(kKeepAlive, Phase::kIdleStream);
  Send(std::move(buffers));
}

void WebSession::Send(std::vector<asio::const_buffer> buffers) {
  // Writes on one socket must not overlap, so Offer holds back until the handler clears this and
  // offers again.
  writing_ = true;
  Expire(kStalledAnswer, Phase::kWriting);
  asio::async_write(socket_, buffers, [self = shared_from_this()](const ErrorCode& error, size_t) {
    self->writing_ = false;
    self->streamHead_.clear();
    if (error) return self->Close();
    self->Offer();
  });
}

void WebSession::WatchPeer() {
  socket_.async_read_some(asio::buffer(dropped_),
                          [self = shared_from_this()](const ErrorCode& error, size_t) {
                            if (error) return self->Close();
                            self->WatchPeer();
                          });
}

void WebSession::Expire(Duration after, Phase phase) {
  phase_ = phase;
  // Rearming cancels the earlier wait, but a handler already queued still runs without an error.
  // If it was armed as 7 and the count is now 8, it does nothing.
  const uint64_t arming = ++deadlines_;
  timer_.expires_after(after);
  timer_.async_wait([self = shared_from_this(), arming](const ErrorCode& error) {
    if (!error && arming == self->deadlines_) self->OnDeadline();
  });
}

void WebSession::OnDeadline() {
  if (closed_) return;
  switch (phase_) {
    case Phase::kReading: {
      // The read ends with operation_aborted, and OnRequest answers 408; until it does, the
      // cancel is repeated.
      timedOut_ = true;
      ErrorCode ignored;
      socket_.cancel(ignored);
      Expire(kCancelAgain, Phase::kReading);
      break;
    }
    case Phase::kWriting:
      Close();
      break;
    case Phase::kIdleStream:
      Send({asio::buffer(kAliveEvent)});
      break;
  }
}

// Several handlers may end up here, and only the first call acts. Closing makes the pending
// operations finish with an error, which releases their hold on the session.
void WebSession::Close() {
  if (closed_) return;
  closed_ = true;
  timer_.cancel();
  ErrorCode ignored;
  socket_.shutdown(Socket::shutdown_both, ignored);
  socket_.close(ignored);
}
