// The listening socket, the HTTP server's callbacks, and event streams that wait for changes.
#include "tools/lcd-emulator/WebView.h"

#include <microhttpd.h>

#include <cstring>

#include "lcdsvc/SocketApi.h"
#include "tools/lcd-emulator/WebEvents.h"

namespace {

// Serves the LCD page over HTTP and pushes changes to open pages. Listen binds the socket, Start
// hands it to the HTTP server and observes the core, and Request then runs on connection threads,
// passing each request to the routes. An answer marked as an event stream gets an EventStream,
// whose Read sleeps in WaitForChange until the observer callback raises changes_. mutex_ guards
// that counter and stopping_, the two things a waiting stream looks at. Stop has to wake those
// streams before it shuts the server down.
constexpr unsigned kIdleTimeoutSeconds = 60;
constexpr size_t kStreamBlock = 4096;

// Bound here rather than by the server, so that a taken port gets a clear message.
SocketHandle ListenOnLoopback(uint16_t port, uint16_t& bound, std::string& error) {
  const SocketHandle s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == kInvalidSocket) {
    error = "cannot create a socket (error " + std::to_string(LastSocketError()) + ")";
    return kInvalidSocket;
  }
  PrepareListener(s);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname writes the address actually bound over the requested one, which is how port 0
  // turns into a real number below.
  SocketLength length = sizeof address;
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, 16) != 0 || SetNonBlocking(s) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Read before CloseSocket, which may itself change the last socket error.
    const int code = LastSocketError();
    error = code == kAddressInUse ? "port " + std::to_string(port) + " is already in use"
                                  : "cannot listen on port " + std::to_string(port) + " (error " +
                                        std::to_string(code) + ")";
    CloseSocket(s);
    return kInvalidSocket;
  }
  bound = ntohs(address.sin_port);
  return s;
}

}  // namespace

// One page's live events: the picture and the state whenever either differs from what this
// stream sent last, a keep-alive comment when nothing happens.
class WebView::EventStream {
 public:
  explicit EventStream(WebView& view) : view_(view) {}

  ssize_t Read(char* buffer, size_t max) {
    // Loops until there are bytes to hand over. A change that yields the same picture and state as
    // last sent leaves pending_ empty, and the stream waits again instead of returning 0.
    while (sent_ == pending_.size()) {
      pending_.clear();
      sent_ = 0;
      switch (view_.WaitForChange(seen_)) {
        case Wait::kStopping:
          return MHD_CONTENT_READER_END_OF_STREAM;
        case Wait::kQuiet:
          pending_ = ": keep-alive\n\n";
          break;
        case Wait::kChanged:
          Collect();
          break;
      }
    }
    // An event may be larger than the server's buffer, so sent_ keeps the place between calls:
    // with max at 4096, 10000 bytes go out as 4096, 4096 and 1808.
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

  // Runs after WaitForChange has updated seen_, so a change that arrives while the core is being
  // read raises changes_ again and causes another round. Nothing is missed, and AppendIfNew drops
  // what turns out equal.
  void Collect() {
    AppendIfNew(FrameEvent(view_.core_.ShownImage()), lastFrame_, pending_);
    AppendIfNew(StateEvent(view_.core_.State()), lastState_, pending_);
  }

  WebView& view_;
  // Lower than the 1 that changes_ starts at, so a new stream's first wait ends at once and the
  // page gets the current picture and state without waiting for a change.
  uint64_t seen_ = 0;
  std::string lastFrame_;
  std::string lastState_;
  // A page that lost the stream asks again after a second.
  std::string pending_ = "retry: 1000\n\n";
  size_t sent_ = 0;
};

struct WebView::Callbacks {
  // A key given twice keeps its last value, and a key without a value is stored as an empty
  // string.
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
    // The server keeps requestState for the length of one request and starts it as null. Only the
    // address of headersSeen matters, as a non-null mark; its value is never read, so all threads
    // can share it.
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
    const WebResponse answer = view.routes_->Handle(request);

    MHD_Response* response = nullptr;
    if (answer.eventStream) {
      auto* stream = new EventStream(view);
      response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, kStreamBlock, &ReadEvents,
                                                   stream, &FreeEvents);
      // Without a response the server never calls FreeEvents, so the stream is still owned here.
      if (!response) delete stream;
    } else {
      // The body is copied because answer is destroyed on return, while the response may be sent
      // later.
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
    // Gives up only this function's reference. A queued response lives on until it is sent, and an
    // event stream is freed through FreeEvents when the last reference goes.
    MHD_destroy_response(response);
    return queued;
  }

  // Runs on the connection's own thread, so it may wait for the next change.
  static ssize_t ReadEvents(void* stream, uint64_t, char* buffer, size_t max) {
    return static_cast<EventStream*>(stream)->Read(buffer, max);
  }

  static void FreeEvents(void* stream) { delete static_cast<EventStream*>(stream); }
};

WebView::WebView(EmulatorCore& core) : core_(core) {}

WebView::~WebView() {
  Stop();
  // Still valid only when Start never succeeded; otherwise the server owned the socket and closed
  // it.
  if (listener_ != kInvalidSocket) CloseSocket(listener_);
}

bool WebView::Listen(uint16_t port, std::string& error) {
  listener_ = ListenOnLoopback(port, port_, error);
  return listener_ != kInvalidSocket;
}

bool WebView::Start(std::string& error) {
  if (listener_ == kInvalidSocket || daemon_) {
    error = "nothing to serve";
    return false;
  }
  routes_ = std::make_unique<WebRoutes>(core_, port_);
  // Observes before the server starts, so that no change goes uncounted once a page can connect; a
  // failed start undoes it.
  core_.AddObserver(this);
  daemon_ = MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD, 0,
                             nullptr, nullptr, &Callbacks::Request, this, MHD_OPTION_LISTEN_SOCKET,
                             listener_, MHD_OPTION_CONNECTION_LIMIT, kMaxConnections,
                             MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds, MHD_OPTION_END);
  if (!daemon_) {
    core_.RemoveObserver(this);
    error = "the HTTP server does not start";
    return false;
  }
  // The server closes it when it stops.
  listener_ = kInvalidSocket;
  return true;
}

void WebView::Stop() {
  {
    // Set under the lock, so that a stream cannot check the flag, miss the change and then go to
    // sleep past the notification.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (!daemon_) return;
  // Waits for the connection threads to end, which is why the streams are woken first: one still
  // asleep could hold this up for as long as kKeepAlive.
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  core_.RemoveObserver(this);
}

std::string WebView::Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

// Only counts and wakes; the streams read the core later on their own threads, so whoever changed
// the core does not wait for a page.
void WebView::OnEmulatorChanged(EmulatorChange) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++changes_;
  }
  changed_.notify_all();
}

WebView::Wait WebView::WaitForChange(uint64_t& seen) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is checked before sleeping, so a change made between two waits returns at once.
  const bool woken =
      changed_.wait_for(lock, kKeepAlive, [&] { return stopping_ || changes_ != seen; });
  if (stopping_) return Wait::kStopping;
  if (!woken) return Wait::kQuiet;
  // Takes the newest count rather than adding one: a stream that saw 4 and finds 7 does one round
  // with the latest picture, not three.
  seen = changes_;
  return Wait::kChanged;
}
