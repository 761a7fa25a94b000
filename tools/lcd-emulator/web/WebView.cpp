// The server's thread, its listening socket and its sessions, and the changes it passes on to
// the live pages.
#include "tools/lcd-emulator/web/WebView.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "tools/lcd-emulator/platform/ListenSocket.h"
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
  Server(EmulatorCore& core, uint16_t port, const std::optional<WebNetwork>& network,
         WebReels* reels, std::chrono::steady_clock::duration requestTimeout)
      : core(core), routes(core, port), parts{routes,         places,
                                              feed,           port,
                                              requestTimeout, streams,
                                              placed,         [this] { Refresh(); }} {
    if (network) routes.ServeNetwork(*network);
    routes.ServeReels(reels);
  }

  void Accept() {
    acceptor.async_accept([this](const ErrorCode& error, asio::ip::tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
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
      std::make_shared<WebSession>(std::move(socket), parts, std::move(peer), admission.ticket)
          ->Start();
      Accept();
    });
  }

  // On the server's thread: the feed read once, and offered to every live page; with none, it
  // is read when the next one comes.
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
  WebServerParts parts;
  std::atomic<bool> changed{false};  // a Deliver is on its way
  bool stale = true;                 // the feed is older than the core's latest change
  // Last, so that it goes first: its end ends the sessions, which use what is above.
  asio::io_context io{1};
  asio::ip::tcp::acceptor acceptor{io};
  asio::steady_timer pause{io};
  std::thread thread;
};

WebView::WebView(EmulatorCore& core, std::chrono::steady_clock::duration requestTimeout)
    : core_(core), requestTimeout_(requestTimeout) {}

WebView::~WebView() {
  Stop();
  if (listener_ != kInvalidSocket) CloseSocket(listener_);
}

bool WebView::Listen(uint16_t port, bool network, std::string& error) {
  listener_ = ListenOn(network ? INADDR_ANY : INADDR_LOOPBACK, port, kListenBacklog, port_, error);
  return listener_ != kInvalidSocket;
}

bool WebView::Start(std::string& error) {
  if (listener_ == kInvalidSocket || server_) {
    error = "nothing to serve";
    return false;
  }
  auto server = std::make_unique<Server>(core_, port_, network_, reels_, requestTimeout_);
  ErrorCode failed;
  server->acceptor.assign(asio::ip::tcp::v4(), listener_, failed);
  if (failed) {
    error = "the HTTP server does not start: " + failed.message();
    return false;
  }
  // The acceptor closes it from now on.
  listener_ = kInvalidSocket;
  server->Accept();
  server_ = std::move(server);
  core_.AddObserver(this);
  server_->thread = std::thread([server = server_.get()] { server->io.run(); });
  return true;
}

void WebView::Stop() {
  if (!server_) return;
  server_->io.stop();
  server_->thread.join();
  core_.RemoveObserver(this);
  // Its sessions end with it, each closing its connection.
  server_.reset();
}

std::string WebView::Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

unsigned WebView::EventStreams() const { return server_ ? server_->places.Streams() : 0; }

void WebView::OnEmulatorChanged(EmulatorChange) {
  // Changes that come while one is on its way are read with it.
  if (server_->changed.exchange(true)) return;
  asio::post(server_->io, [server = server_.get()] { server->Deliver(); });
}
