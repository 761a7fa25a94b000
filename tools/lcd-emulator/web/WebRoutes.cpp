// The web view's addresses, the checks every request passes, and the answers.
#include "tools/lcd-emulator/web/WebRoutes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "lcdsvc/DeviceBitmapPng.h"
#include "tools/lcd-emulator/web/WebAssets.h"

namespace {

// The page loads only its own files and talks only to this server; no other site may frame it.
const std::pair<std::string, std::string> kCommonHeaders[] = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self'; "
     "frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
    {"X-Frame-Options", "DENY"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

WebResponse Answer(int status, std::string contentType, std::string body) {
  WebResponse response;
  response.status = status;
  response.contentType = std::move(contentType);
  response.body = std::move(body);
  return response;
}

WebResponse Text(int status, const std::string& message) {
  return Answer(status, "text/plain; charset=utf-8", message + "\n");
}

void AddCommonHeaders(WebResponse& response) {
  response.headers.insert(response.headers.end(), std::begin(kCommonHeaders),
                          std::end(kCommonHeaders));
}

WebResponse NoContent() { return Answer(204, "", ""); }

std::string Lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

const WebAsset* FindAsset(const std::string& path) {
  for (size_t i = 0; i < kWebAssetCount; ++i) {
    if (path == kWebAssets[i].path) return &kWebAssets[i];
  }
  return nullptr;
}

// "/buttons/B/down" or "/buttons/B/up" with B a soft button's number, from 0.
bool ParseButtonPath(const std::string& path, int& button, bool& down) {
  const std::string prefix = "/buttons/";
  if (path.compare(0, prefix.size(), prefix) != 0 || path.size() < prefix.size() + 2) return false;
  const char digit = path[prefix.size()];
  const std::string action = path.substr(prefix.size() + 1);
  if (digit < '0' || digit >= '0' + EmulatorCore::kSoftButtons ||
      (action != "/down" && action != "/up")) {
    return false;
  }
  button = digit - '0';
  down = action == "/down";
  return true;
}

// "/reels/TOKEN/stop".
bool ParseReelStopPath(const std::string& path, std::string& token) {
  const std::string prefix = "/reels/", suffix = "/stop";
  if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  token = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  return true;
}

enum class Route {
  kNone,
  kAsset,
  kEvents,
  kPng,
  kUnplug,
  kPlug,
  kButton,
  kPairing,
  kReelStart,
  kReelStop
};

Route RouteOf(const std::string& path, int& button, bool& down, std::string& token) {
  if (FindAsset(path)) return Route::kAsset;
  if (path == "/reels") return Route::kReelStart;
  if (ParseReelStopPath(path, token)) return Route::kReelStop;
  if (path == "/pairing") return Route::kPairing;
  if (path == "/events") return Route::kEvents;
  if (path == "/lcd.png") return Route::kPng;
  if (path == "/unplug") return Route::kUnplug;
  if (path == "/plug") return Route::kPlug;
  if (ParseButtonPath(path, button, down)) return Route::kButton;
  return Route::kNone;
}

// Says how to pair and nothing else: never what was presented.
WebResponse HowToPair() {
  return Text(403,
              "forbidden: this page needs the emulator's pairing code. Open the address that "
              "lcd-emulator printed when it started (it ends in ?pair= and the code), or scan "
              "its QR code, on this device; the emulator's page on its own machine shows both.");
}

// For a browser whose token this emulator does not keep: paired under an earlier code.
WebResponse NewCodeSince() {
  return Text(403,
              "forbidden: this emulator has a new pairing code since this browser paired: "
              "open the address that lcd-emulator printed, or scan its QR code, again");
}

}  // namespace

std::string WebRoutes::PairingCookieName(uint16_t port) {
  return "lcd-pairing-" + std::to_string(port);
}

WebRoutes::WebRoutes(EmulatorCore& core, uint16_t port) : core_(core), port_(port) {}

void WebRoutes::ServeNetwork(WebNetwork network) { network_ = std::move(network); }

std::optional<WebResponse> WebRoutes::CheckPairing(const WebRequest& request) {
  const auto now = PairingThrottle::Clock::now();
  PairingCode& code = *network_->code;
  // A code is a guess only at the address printed for pairing: elsewhere the argument is not
  // looked at, so that a page of another site cannot have a paired browser guess everywhere.
  const auto pair = request.path == "/" ? request.arguments.find("pair") : request.arguments.end();
  const bool presented = pair != request.arguments.end();
  // The code's 128 bits are what stop guessing: the right code or token is honoured at any
  // time, and only wrong ones wait, so that guesses charged to an address (by a page of another
  // site in the paired phone's browser, say) never refuse that address its own pages.
  if (presented && PairingCode::WellFormed(pair->second) && code.Matches(pair->second)) {
    throttle_.Succeeded(request.peer);
    // The browser gets a token of its own: a cookie goes to every port of the host, and so to
    // any program listening there, which must not learn the code from it.
    std::string error, warning;
    const std::string token = code.NewToken(error, warning);
    if (token.empty()) return Text(500, "cannot pair: " + error);
    if (!warning.empty()) std::fprintf(stderr, "lcd-emulator: %s\n", warning.c_str());
    // The address bar drops the code with the redirect (always to the page: a path given by the
    // client could lead elsewhere).
    WebResponse redirect = Answer(303, "", "");
    redirect.headers.emplace_back("Location", "/");
    redirect.headers.emplace_back("Set-Cookie", PairingCookieName(port_) + "=" + token +
                                                    "; Path=/; Max-Age=2592000; HttpOnly; "
                                                    "SameSite=Strict");
    return redirect;
  }
  const std::string& cookie = request.pairingCookie;
  const bool tokenLike = PairingCode::WellFormed(cookie);
  if (tokenLike && code.Admits(cookie)) return std::nullopt;
  if (!presented && cookie.empty()) return HowToPair();
  const auto wait = throttle_.WaitFor(request.peer, now);
  if (wait > PairingThrottle::Clock::duration::zero()) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    WebResponse slowed = Text(429, "too many wrong pairing codes from this address: wait " +
                                       std::to_string(seconds) + " s");
    slowed.headers.emplace_back("Retry-After", std::to_string(seconds));
    return slowed;
  }
  throttle_.Failed(request.peer, now);
  // A token of the right form that is not kept: most likely one this emulator made under a code
  // it has since replaced.
  if (!presented && tokenLike) return NewCodeSince();
  return HowToPair();
}

WebResponse WebRoutes::Pairing() const {
  const nlohmann::ordered_json json = {{"address", network_->pairingAddress},
                                       {"size", network_->qr.Size()},
                                       {"modules", network_->qr.Modules()}};
  return Answer(200, "application/json", json.dump());
}

WebResponse WebRoutes::Handle(const WebRequest& request) {
  WebResponse response = [&] {
    // Checked first, so that a page on another site that a name was turned to this address
    // learns nothing and drives nothing.
    if (!IsOwnAuthority(request.host)) {
      std::string names =
          "127.0.0.1:" + std::to_string(port_) + " or localhost:" + std::to_string(port_);
      for (const std::string& a : network_ ? network_->addresses : std::vector<std::string>()) {
        names += " or " + a + ":" + std::to_string(port_);
      }
      return Text(403, "forbidden: ask for " + names);
    }
    // A client on the network pairs first, whatever it asks for.
    const bool fromNetwork = network_ && !request.fromLoopback;
    if (fromNetwork) {
      if (std::optional<WebResponse> refused = CheckPairing(request)) return *refused;
    }
    const std::string& path = request.path;
    int button = 0;
    bool down = false;
    std::string token;
    const Route route = RouteOf(path, button, down, token);
    const bool reel = route == Route::kReelStart || route == Route::kReelStop;
    if (route == Route::kNone || (reel && !reels_)) {
      return Text(404, "not found: nothing is served at " + path.substr(0, 200));
    }

    const bool action =
        route == Route::kUnplug || route == Route::kPlug || route == Route::kButton || reel;
    // HEAD answers what GET would, without the body (the server leaves it out).
    const bool head = !action && request.method == "HEAD";
    if (request.method != (action ? "POST" : "GET") && !head) {
      const char* allowed = action ? "POST" : "GET, HEAD";
      WebResponse refused =
          Text(405, "method not allowed: " + path.substr(0, 200) + " takes " + allowed);
      refused.headers.emplace_back("Allow", allowed);
      return refused;
    }
    // A browser names the page that sends a POST; one from another site must not press buttons.
    if (action && !request.origin.empty() &&
        (Lowercase(request.origin.substr(0, 7)) != "http://" ||
         !IsOwnAuthority(request.origin.substr(7)))) {
      return Text(403, "forbidden: actions come only from this server's own page");
    }
    // A reel shows only what the page already sees: view-only pages may record.
    if (action && !reel && fromNetwork && network_->viewOnly) {
      return Text(403,
                  "forbidden: view only: this emulator shows its LCD to the network but "
                  "takes no actions from it (--web-lan-view-only)");
    }
    switch (route) {
      case Route::kAsset: {
        const WebAsset* asset = FindAsset(path);
        return Answer(200, asset->contentType,
                      std::string(reinterpret_cast<const char*>(asset->data), asset->size));
      }
      case Route::kEvents: {
        WebResponse events = Answer(200, "text/event-stream", "");
        events.eventStream = !head;
        return events;
      }
      case Route::kPng:
        return Png(request);
      case Route::kPairing:
        // Only the machine's own page shows the code, for pairing.
        return network_ && !fromNetwork ? Pairing() : NoContent();
      case Route::kUnplug:
        core_.Unplug();
        return NoContent();
      case Route::kPlug:
        core_.Plug();
        return NoContent();
      case Route::kReelStart:
        return StartReel();
      case Route::kReelStop:
        return StopReel(token);
      default:
        return Button(button, down);
    }
  }();
  AddCommonHeaders(response);
  // A refused network client is let go, so that it cannot keep a connection by asking again
  // and again without the code.
  if (network_ && !request.fromLoopback && response.status >= 400) response.closeAfter = true;
  return response;
}

WebResponse WebRoutes::Refusal(int status, const std::string& message) {
  WebResponse response = Text(status, message);
  AddCommonHeaders(response);
  return response;
}

bool WebRoutes::IsOwnAuthority(const std::string& authority) const {
  const std::string a = Lowercase(authority);
  const std::string port = ":" + std::to_string(port_);
  if (a == "127.0.0.1" + port || a == "localhost" + port) return true;
  if (network_) {
    for (const std::string& served : network_->addresses) {
      if (a == served + port || (port_ == 80 && a == served)) return true;
    }
  }
  // A client leaves the default port out.
  return port_ == 80 && (a == "127.0.0.1" || a == "localhost");
}

WebResponse WebRoutes::Png(const WebRequest& request) const {
  int scale = 1;
  const auto it = request.arguments.find("scale");
  if (it != request.arguments.end()) {
    const std::string& s = it->second;
    if (s.size() != 1 || s[0] < '1' || s[0] > '0' + kMaxPngScale) {
      return Text(400,
                  "bad request: scale is a whole number from 1 to " + std::to_string(kMaxPngScale));
    }
    scale = s[0] - '0';
  }
  const std::vector<uint8_t> png = EncodeDeviceBitmapPng(core_.ShownImage(), scale);
  return Answer(200, "image/png", std::string(png.begin(), png.end()));
}

WebResponse WebRoutes::StartReel() {
  std::string error;
  const std::optional<std::string> token = reels_->Start(error);
  if (!token) return Text(500, "cannot record: " + error);
  return Answer(200, "application/json", nlohmann::json{{"reel", *token}}.dump());
}

WebResponse WebRoutes::StopReel(const std::string& token) {
  std::optional<std::vector<uint8_t>> reel = reels_->Stop(token);
  if (!reel) {
    return Text(404, "not found: no such reel (more than " + std::to_string(WebReels::kMaxReels) +
                         " pages recording at once end the oldest reel)");
  }
  WebResponse answer = Answer(200, "image/png", std::string(reel->begin(), reel->end()));
  answer.headers.emplace_back("Content-Disposition", "attachment; filename=\"reel.png\"");
  return answer;
}

WebResponse WebRoutes::Button(int button, bool down) {
  if (down) {
    core_.HoldButton(button, EmulatorCore::Clock::now());
  } else {
    core_.LetGoButton(button);
  }
  return NoContent();
}
