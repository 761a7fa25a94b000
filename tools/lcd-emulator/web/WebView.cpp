// The server's listening socket and its sessions, and the changes it passes on to the live pages.
#include "tools/lcd-emulator/web/WebView.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <map>
#include <vector>

#include "tools/lcd-emulator/platform/Acceptor.h"
#include "tools/lcd-emulator/web/WebFeed.h"
#include "tools/lcd-emulator/web/WebSession.h"

namespace asio = boost::asio;
using ErrorCode = boost::system::error_code;

namespace {

// Room for a crowd's connections between two accepts: a full queue drops new ones, the phone's
// too, which its system tries again only a second later.
constexpr int kListenBacklog = 512;
// After a failed accept (no descriptors left, say) the server waits this long before the next,
// rather than trying again at once for as long as the cause lasts.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

}  // namespace

struct WebView::Server {
  Server(asio::io_context& io, EmulatorCore& core, asio::ip::tcp::acceptor listener, uint16_t port,
         std::chrono::steady_clock::duration requestTimeout)
      : core(core),
        routes(core, port),
        parts{routes, places, feed, port, requestTimeout, streams, placed, [this] { Refresh(); }},
        acceptor(std::move(listener)),
        pause(io) {}

  void Accept() {
    acceptor.async_accept([this](const ErrorCode& error, asio::ip::tcp::socket socket) {
      if (error == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (error) {
        pause.expires_after(kAcceptPause);
        pause.async_wait([this](const ErrorCode& e) {
          if (!e) Accept();
        });
        return;
      }
      ErrorCode ignored;
      const asio::ip::tcp::endpoint from = socket.remote_endpoint(ignored);
      socket.set_option(asio::ip::tcp::no_delay(true), ignored);
      const asio::ip::address address = from.address();
      WebPlaces::Peer peer{address.to_string(), address.is_loopback()};
      const WebPlaces::Admission admission = places.TakeConnection(peer);
      if (admission.displaced) {
        const auto giving = placed.find(admission.displaced);
        if (giving != placed.end()) {
          if (const auto session = giving->second.lock()) session->GiveWay();
        }
      }
      auto session =
          std::make_shared<WebSession>(std::move(socket), parts, std::move(peer), admission.ticket);
      sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                    [](const std::weak_ptr<WebSession>& s) { return s.expired(); }),
                     sessions.end());
      sessions.push_back(session);
      session->Start();
      Accept();
    });
  }

  void StopListening() {
    ErrorCode ignored;
    acceptor.close(ignored);
    pause.cancel();
  }

  // The feed read once, and offered to every live page; with none, it is read when the next one
  // comes.
  void Deliver() {
    changed = false;
    stale = true;
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                                 [](const std::weak_ptr<WebSession>& s) { return s.expired(); }),
                  streams.end());
    if (streams.empty()) return;
    Refresh();
    // A copy: a stream that fails while offered leaves the list as it is.
    for (const auto& page : std::vector<std::weak_ptr<WebSession>>(streams)) {
      if (const auto stream = page.lock()) stream->Offer();
    }
  }

  void Refresh() {
    if (!stale) return;
    feed.Refresh(core);
    stale = false;
  }

  EmulatorCore& core;
  WebRoutes routes;
  WebPlaces places{kLimits};
  WebFeed feed;
  std::vector<std::weak_ptr<WebSession>> streams;
  std::map<WebPlaces::Ticket, std::weak_ptr<WebSession>> placed;
  std::vector<std::weak_ptr<WebSession>> sessions;  // every connection's, to end them at Stop
  WebServerParts parts;
  bool changed = false;  // a Deliver is on its way
  bool stale = true;     // the feed is older than the core's latest change
  asio::ip::tcp::acceptor acceptor;
  asio::steady_timer pause;
};

WebView::WebView(asio::io_context& io, EmulatorCore& core,
                 std::chrono::steady_clock::duration requestTimeout)
    : io_(io), core_(core), requestTimeout_(requestTimeout) {}

WebView::~WebView() { Stop(); }

bool WebView::Listen(uint16_t port, bool network, std::string& error) {
  asio::ip::tcp::acceptor listener(io_);
  const asio::ip::address address =
      network ? asio::ip::address(asio::ip::address_v4::any()) : asio::ip::address_v4::loopback();
  if (!OpenAcceptor(listener, address, port, kListenBacklog, error)) return false;
  port_ = listener.local_endpoint().port();
  server_ = std::make_unique<Server>(io_, core_, std::move(listener), port_, requestTimeout_);
  return true;
}

bool WebView::Start(std::string& error) {
  if (!server_ || started_) {
    error = "nothing to serve";
    return false;
  }
  if (network_) server_->routes.ServeNetwork(*network_);
  server_->routes.ServeReels(reels_);
  started_ = true;
  server_->Accept();
  observing_ = core_.Observe(this);
  return true;
}

void WebView::StopListening() {
  if (server_) server_->StopListening();
}

void WebView::Stop() {
  if (!server_) return;
  server_->StopListening();
  observing_.Reset();
  for (const auto& session : server_->sessions) {
    if (const auto s = session.lock()) s->GiveWay();
  }
}

std::string WebView::Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

unsigned WebView::EventStreams() const { return server_ ? server_->places.Streams() : 0; }

void WebView::OnEmulatorChanged(EmulatorChange) {
  // Changes that come while one is on its way are read with it.
  if (server_->changed) return;
  server_->changed = true;
  asio::post(io_, [server = server_.get()] { server->Deliver(); });
}
