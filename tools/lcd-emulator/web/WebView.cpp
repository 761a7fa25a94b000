// The listening socket, the HTTP server's callbacks, and event streams that wait for changes.
#include "tools/lcd-emulator/web/WebView.h"

#include <microhttpd.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

#include "lcdsvc/SocketApi.h"
#include "tools/lcd-emulator/platform/ListenSocket.h"
#include "tools/lcd-emulator/web/WebEvents.h"

namespace {

constexpr size_t kStreamBlock = 4096;
constexpr int kListenBacklog = 16;

int SocketOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  return info ? info->connect_fd : -1;
}

}  // namespace

// One page's live events: the picture and the state whenever either differs from what this
// stream sent last, a keep-alive comment when nothing happens.
// One page's live events: the picture and the state whenever either differs from what this
// stream sent last, a keep-alive comment when nothing happens. It holds one of the
// kMaxEventStreams places from its making (by TakeStreamPlace) to its end.
class WebView::EventStream {
 public:
  EventStream(WebView& view, int peerFd)
      : view_(view), peerFd_(peerFd), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    std::lock_guard<std::mutex> lock(view_.mutex_);
    if (wakeFd_ >= 0) view_.wakeFds_.insert(wakeFd_);
  }

  ~EventStream() {
    {
      std::lock_guard<std::mutex> lock(view_.mutex_);
      view_.wakeFds_.erase(wakeFd_);
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    view_.connections_->FreeStreamPlace();
  }

  EventStream(const EventStream&) = delete;
  EventStream& operator=(const EventStream&) = delete;

  ssize_t Read(char* buffer, size_t max) {
    if (wakeFd_ < 0) return MHD_CONTENT_READER_END_WITH_ERROR;
    while (sent_ == pending_.size()) {
      pending_.clear();
      sent_ = 0;
      switch (view_.WaitForChange(seen_, wakeFd_, peerFd_)) {
        case Wait::kStopping:
          return MHD_CONTENT_READER_END_OF_STREAM;
        case Wait::kPeerGone:
          return MHD_CONTENT_READER_END_WITH_ERROR;
        case Wait::kQuiet:
          pending_ = ": keep-alive\n\n";
          break;
        case Wait::kChanged:
          Collect();
          break;
      }
    }
    const size_t n = std::min(max, pending_.size() - sent_);
    std::memcpy(buffer, pending_.data() + sent_, n);
    sent_ += n;
    return static_cast<ssize_t>(n);
  }

 private:
  static void AppendIfNew(std::string event, std::string& last, std::string& out) {
    if (event == last) return;
    out += event;
    last = std::move(event);
  }

  void Collect() {
    AppendIfNew(FrameEvent(view_.core_.ShownImage()), lastFrame_, pending_);
    AppendIfNew(StateEvent(view_.core_.State()), lastState_, pending_);
  }

  WebView& view_;
  const int peerFd_;
  const int wakeFd_;
  uint64_t seen_ = 0;
  std::string lastFrame_;
  std::string lastState_;
  // A page that lost the stream asks again after a second.
  std::string pending_ = "retry: 1000\n\n";
  size_t sent_ = 0;
};

struct WebView::Callbacks {
  static MHD_Result AddArgument(void* arguments, MHD_ValueKind, const char* key,
                                const char* value) {
    (*static_cast<std::map<std::string, std::string>*>(arguments))[key] = value ? value : "";
    return MHD_YES;
  }

  static std::string Header(MHD_Connection* connection, const char* name) {
    const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
    return value ? value : "";
  }

  static MHD_Result Request(void* self, MHD_Connection* connection, const char* url,
                            const char* method, const char*, const char*, size_t* uploadSize,
                            void** requestState) {
    // The first call brings only the headers; the answer goes with a later one.
    static int headersSeen;
    if (!*requestState) {
      *requestState = &headersSeen;
      return MHD_YES;
    }
    // No address takes a body: whatever comes is read and dropped.
    if (*uploadSize != 0) {
      *uploadSize = 0;
      return MHD_YES;
    }
    WebView& view = *static_cast<WebView*>(self);
    WebRequest request;
    request.method = method;
    request.path = url;
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &AddArgument, &request.arguments);
    request.host = Header(connection, MHD_HTTP_HEADER_HOST);
    request.origin = Header(connection, MHD_HTTP_HEADER_ORIGIN);
    const MHD_ConnectionInfo* client =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (client && client->client_addr && client->client_addr->sa_family == AF_INET) {
      const auto* peer = reinterpret_cast<const sockaddr_in*>(client->client_addr);
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &peer->sin_addr, text, sizeof text);
      request.peer = text;
      request.fromLoopback = (ntohl(peer->sin_addr.s_addr) >> 24) == 127;
    } else {
      request.fromLoopback = false;
    }
    const char* cookie = MHD_lookup_connection_value(
        connection, MHD_COOKIE_KIND, WebRoutes::PairingCookieName(view.port_).c_str());
    request.pairingCookie = cookie ? cookie : "";
    WebResponse answer = view.routes_->Handle(request);

    view.connections_->Answering(connection);
    MHD_Response* response = nullptr;
    if (answer.eventStream && !view.connections_->TakeStreamPlace(kMaxEventStreams)) {
      answer = WebRoutes::Refusal(
          503, "service unavailable: " + std::to_string(kMaxEventStreams) +
                   " pages already show this emulator live; close one and reload");
    }
    if (answer.eventStream) {
      auto* stream = new EventStream(view, SocketOf(connection));
      response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, &ReadEvents,
                                                   stream, &FreeEvents);
      if (!response) delete stream;
    } else {
      response = MHD_create_response_from_buffer(
          answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    if (!answer.contentType.empty()) {
      MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    }
    for (const auto& [name, value] : answer.headers) {
      MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
    return queued;
  }

  // Runs on the connection's own thread, so it may wait for the next change.
  static ssize_t ReadEvents(void* stream, uint64_t, char* buffer, size_t max) {
    return static_cast<EventStream*>(stream)->Read(buffer, max);
  }

  static void FreeEvents(void* stream) { delete static_cast<EventStream*>(stream); }

  static void Connection(void* self, MHD_Connection* connection, void**,
                         MHD_ConnectionNotificationCode code) {
    WebConnections& connections = *static_cast<WebView*>(self)->connections_;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      connections.Opened(connection, SocketOf(connection));
    } else {
      connections.Closed(connection);
    }
  }

  static void Completed(void* self, MHD_Connection* connection, void**,
                        MHD_RequestTerminationCode) {
    static_cast<WebView*>(self)->connections_->Answered(connection);
  }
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
  if (listener_ == kInvalidSocket || daemon_) {
    error = "nothing to serve";
    return false;
  }
  routes_ = std::make_unique<WebRoutes>(core_, port_);
  if (network_) routes_->ServeNetwork(*network_);
  routes_->ServeReels(reels_);
  connections_ = std::make_unique<WebConnections>(requestTimeout_);
  core_.AddObserver(this);
  daemon_ = MHD_start_daemon(
      MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr, nullptr,
      &Callbacks::Request, this, MHD_OPTION_LISTEN_SOCKET, listener_, MHD_OPTION_CONNECTION_LIMIT,
      kMaxConnections, MHD_OPTION_CONNECTION_TIMEOUT, kStalledAnswerSeconds,
      MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::Connection, this, MHD_OPTION_NOTIFY_COMPLETED,
      &Callbacks::Completed, this, MHD_OPTION_END);
  if (!daemon_) {
    core_.RemoveObserver(this);
    connections_.reset();
    error = "the HTTP server does not start";
    return false;
  }
  // The server closes it when it stops.
  listener_ = kInvalidSocket;
  return true;
}

void WebView::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    Wake();
  }
  if (!daemon_) return;
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  connections_.reset();
  core_.RemoveObserver(this);
}

std::string WebView::Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

unsigned WebView::EventStreams() const { return connections_ ? connections_->Streams() : 0; }

void WebView::OnEmulatorChanged(EmulatorChange) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++changes_;
  Wake();
}

void WebView::Wake() {
  for (const int fd : wakeFds_) {
    const uint64_t one = 1;
    // A full counter is already readable: nothing is lost when this write fails.
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
  }
}

WebView::Wait WebView::WaitForChange(uint64_t& seen, int wakeFd, int peerFd) {
  const auto quietAt = std::chrono::steady_clock::now() + kKeepAlive;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return Wait::kStopping;
      if (changes_ != seen) {
        seen = changes_;
        return Wait::kChanged;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        quietAt - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Wait::kQuiet;
    // The peer's end is watched too, so that a closed page frees its place at once rather than
    // at the next keep-alive.
    pollfd watched[2] = {{wakeFd, POLLIN, 0}, {peerFd, POLLRDHUP, 0}};
    poll(watched, 2, static_cast<int>(left.count()) + 1);
    if (watched[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) return Wait::kPeerGone;
    uint64_t count = 0;
    if (watched[0].revents & POLLIN) {
      [[maybe_unused]] const ssize_t n = read(wakeFd, &count, sizeof count);
    }
  }
}
