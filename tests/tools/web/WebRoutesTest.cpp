// The web view's request handling: addresses, methods, the Host and Origin checks, the actions.
#include <gtest/gtest.h>

#include "tests/tools/TestApplet.h"

#include "tools/lcd-emulator/web/WebRoutes.h"

namespace {

using namespace std::chrono_literals;

// Builds WebRequest values by hand and checks what WebRoutes::Handle answers and what it does to
// the EmulatorCore behind it, with no socket involved. WebRoutesTest covers a server for the
// machine itself, where a request needs no code. WebRoutesNetworkTest adds ServeNetwork and a
// pairing code, and marks its requests as coming from other addresses. Each test gets a fixture of
// its own, so buttons, plug state and counted failures do not carry over from one test to the
// next.
constexpr uint16_t kPort = 6063;
// Spells out the port of kPort, so the two have to change together: a Host with another port is
// refused.
const std::string kOwnHost = "127.0.0.1:6063";

// Sets nothing about where the request comes from, so it counts as the machine's own. FromNetwork
// builds on this and changes that.
WebRequest Request(const std::string& method, const std::string& path,
                   const std::string& host = kOwnHost, const std::string& origin = "") {
  WebRequest request;
  request.method = method;
  request.path = path;
  request.host = host;
  request.origin = origin;
  return request;
}

// Gives the first header of exactly this name, case included. A missing header gives an empty
// string, so expecting "" in these tests means that the header is absent.
std::string HeaderOf(const WebResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "";
}

// Width and height from a PNG's IHDR chunk.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  // PNG stores its numbers with the highest byte first, so the first byte moves up by 24 bits. The
  // casts to uint8_t keep a byte above 0x7F from being extended as a negative number where char is
  // signed.
  auto word = [&](size_t at) {
    return static_cast<uint32_t>(
        static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
        static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
  };
  EXPECT_GE(png.size(), 24u);
  // The 8 bytes of signature, 4 of chunk length and 4 of chunk type put the width at 16 and the
  // height at 20, so 24 bytes are the least that can be read. Anything shorter gives 0 by 0
  // instead of a read past the end.
  return png.size() < 24 ? std::make_pair(0u, 0u) : std::make_pair(word(16), word(20));
}

class WebRoutesTest : public testing::Test {
 protected:
  EmulatorCore core;
  WebRoutes routes{core, kPort};
};

TEST_F(WebRoutesTest, ServesWhatItHasAndRefusesTheRest) {
  // The path is looked up before the method: DELETE on an unknown path is 404, while a known path
  // with the wrong method is 405 and names the right ones in Allow. Buttons run from 0 to 3, and
  // 10 must not be read as button 1 with something after it.
  const struct {
    const char* method;
    const char* path;
    int status;
    const char* contentType;
    const char* allow;
  } cases[] = {
      {"GET", "/", 200, "text/html; charset=utf-8", ""},
      {"GET", "/lcd.css", 200, "text/css; charset=utf-8", ""},
      {"GET", "/lcd.js", 200, "text/javascript; charset=utf-8", ""},
      {"GET", "/events", 200, "text/event-stream", ""},
      {"GET", "/lcd.png", 200, "image/png", ""},
      {"POST", "/buttons/0/down", 204, "", ""},
      {"POST", "/buttons/3/up", 204, "", ""},
      {"GET", "/missing", 404, "text/plain; charset=utf-8", ""},
      {"GET", "/index.html", 404, "text/plain; charset=utf-8", ""},
      {"GET", "/lcd.js/", 404, "text/plain; charset=utf-8", ""},
      {"POST", "/buttons/4/down", 404, "text/plain; charset=utf-8", ""},
      {"POST", "/buttons/1/sideways", 404, "text/plain; charset=utf-8", ""},
      {"POST", "/buttons/1", 404, "text/plain; charset=utf-8", ""},
      {"POST", "/buttons/10/up", 404, "text/plain; charset=utf-8", ""},
      {"DELETE", "/missing", 404, "text/plain; charset=utf-8", ""},
      {"HEAD", "/", 200, "text/html; charset=utf-8", ""},
      {"HEAD", "/lcd.png", 200, "image/png", ""},
      {"HEAD", "/missing", 404, "text/plain; charset=utf-8", ""},
      {"POST", "/", 405, "text/plain; charset=utf-8", "GET, HEAD"},
      {"HEAD", "/unplug", 405, "text/plain; charset=utf-8", "POST"},
      {"GET", "/unplug", 405, "text/plain; charset=utf-8", "POST"},
      {"GET", "/buttons/1/down", 405, "text/plain; charset=utf-8", "POST"},
      {"PUT", "/plug", 405, "text/plain; charset=utf-8", "POST"},
  };
  for (const auto& c : cases) {
    const WebResponse response = routes.Handle(Request(c.method, c.path));
    const std::string what = std::string(c.method) + " " + c.path;
    EXPECT_EQ(c.status, response.status) << what;
    EXPECT_EQ(c.contentType, response.contentType) << what;
    EXPECT_EQ(c.allow, HeaderOf(response, "Allow")) << what;
    // eventStream marks the one answer that goes on after its head, so in this table it may be set
    // for /events alone.
    EXPECT_EQ(std::string(c.path) == "/events", response.eventStream) << what;
  }
  // The head of the live events, with nothing after it.
  const WebResponse head = routes.Handle(Request("HEAD", "/events"));
  EXPECT_EQ(200, head.status);
  EXPECT_EQ("text/event-stream", head.contentType);
  EXPECT_FALSE(head.eventStream);
  EXPECT_EQ("not found: nothing is served at /missing\n",
            routes.Handle(Request("GET", "/missing")).body);
}

TEST_F(WebRoutesTest, AnswersOnlyToItsOwnHost) {
  const struct {
    const char* host;
    bool served;
  } cases[] = {
      {"127.0.0.1:6063", true},       {"localhost:6063", true},
      {"LocalHost:6063", true},       {"", false},
      {"127.0.0.1", false},           {"localhost", false},
      {"127.0.0.1:6064", false},      {"127.0.0.1:60630", false},
      {"127.0.0.2:6063", false},      {"[::1]:6063", false},
      {"evil.example", false},        {"evil.example:6063", false},
      {"localhost.evil:6063", false}, {"127.0.0.1:6063.evil", false},
      {"127.0.0.1:6063 ", false},
  };
  for (const auto& c : cases) {
    // The unknown path shows that the Host check comes first: a foreign Host gets 403 there too,
    // not the 404 that would tell it what exists.
    for (const char* path : {"/", "/missing"}) {
      const WebResponse response = routes.Handle(Request("GET", path, c.host));
      if (c.served) {
        // Not 200, because the known Host gets 404 for /missing.
        EXPECT_NE(403, response.status) << c.host << path;
      } else {
        EXPECT_EQ(403, response.status) << c.host << path;
        EXPECT_EQ("forbidden: ask for 127.0.0.1:6063 or localhost:6063\n", response.body);
      }
    }
  }
  // A refused request does nothing.
  EXPECT_EQ(403, routes.Handle(Request("POST", "/unplug", "evil.example:6063")).status);
  EXPECT_TRUE(core.IsPlugged());
}

TEST(WebRoutes, LeavesTheDefaultPortOutOnlyOnPort80) {
  EmulatorCore core;
  WebRoutes routes(core, 80);
  // Browsers leave the port out of Host when it is the scheme's default, which is 80 for http. On
  // port 6063 the same bare name is refused.
  EXPECT_EQ(200, routes.Handle(Request("GET", "/", "localhost")).status);
  EXPECT_EQ(200, routes.Handle(Request("GET", "/", "127.0.0.1:80")).status);
  EXPECT_EQ(403, routes.Handle(Request("GET", "/", "localhost:6063")).status);
}

TEST_F(WebRoutesTest, TakesActionsOnlyFromItsOwnPage) {
  // A request with no Origin is taken, while one that is sent must match in scheme, name and port.
  // "null" is what browsers send for a page without an origin of its own, such as a sandboxed
  // frame, and it is refused like a foreign site.
  const struct {
    const char* origin;
    bool taken;
  } cases[] = {
      {"", true},
      {"http://127.0.0.1:6063", true},
      {"http://localhost:6063", true},
      {"HTTP://LOCALHOST:6063", true},
      {"https://127.0.0.1:6063", false},
      {"http://127.0.0.1:6064", false},
      {"http://evil.example", false},
      {"http://evil.example:6063", false},
      {"null", false},
      {"http://", false},
  };
  for (const auto& c : cases) {
    // The round before may have unplugged the core. Without this a refused request would find it
    // unplugged already, and the check below would fail for the wrong reason.
    core.Plug();
    const WebResponse response = routes.Handle(Request("POST", "/unplug", kOwnHost, c.origin));
    EXPECT_EQ(c.taken ? 204 : 403, response.status) << c.origin;
    // The status alone would not show that a refused action was left undone, so the core is asked
    // as well.
    EXPECT_EQ(!c.taken, core.IsPlugged()) << c.origin;
  }
}

TEST_F(WebRoutesTest, EveryAnswerKeepsOtherSitesOut) {
  // One request for each kind of answer: a page, a 404, a refused Host and an action without a
  // body. The headers have to be on all four, since an error page can be framed or cached just as
  // well.
  for (const WebRequest& request :
       {Request("GET", "/"), Request("GET", "/missing"), Request("GET", "/", "evil.example"),
        Request("POST", "/plug")}) {
    const WebResponse response = routes.Handle(request);
    EXPECT_NE(std::string::npos,
              HeaderOf(response, "Content-Security-Policy").find("frame-ancestors 'none'"))
        << request.path;
    EXPECT_EQ("DENY", HeaderOf(response, "X-Frame-Options"));
    EXPECT_EQ("nosniff", HeaderOf(response, "X-Content-Type-Options"));
    EXPECT_EQ("no-store", HeaderOf(response, "Cache-Control"));
  }
}

TEST_F(WebRoutesTest, ServesThePageWithItsCanvas) {
  const std::string page = routes.Handle(Request("GET", "/")).body;
  // The canvas has the LCD's own size in pixels, one canvas pixel for each of the 160 by 43.
  EXPECT_NE(std::string::npos, page.find("<canvas id=\"lcd\" width=\"160\" height=\"43\""));
  EXPECT_NE(std::string::npos, page.find("src=\"/lcd.js\""));
  EXPECT_NE(std::string::npos, page.find("href=\"/lcd.css\""));
}

TEST_F(WebRoutesTest, ServesTheImageAsPngAtAScale) {
  // A null scale sends no argument and gets the picture at 1, while an empty one is an argument
  // that is no number and gets 400. "44" starts with a good digit, which shows that the whole text
  // is read.
  const struct {
    const char* scale;
    int status;
    uint32_t width;
  } cases[] = {
      {nullptr, 200, 160}, {"1", 200, 160}, {"4", 200, 640}, {"8", 200, 1280}, {"0", 400, 0},
      {"9", 400, 0},       {"", 400, 0},    {"x", 400, 0},   {"44", 400, 0},   {"-1", 400, 0},
  };
  for (const auto& c : cases) {
    WebRequest request = Request("GET", "/lcd.png");
    if (c.scale) request.arguments["scale"] = c.scale;
    const WebResponse response = routes.Handle(request);
    const std::string what = c.scale ? c.scale : "none";
    EXPECT_EQ(c.status, response.status) << what;
    if (c.status != 200) {
      EXPECT_EQ("bad request: scale is a whole number from 1 to 8\n", response.body) << what;
      continue;
    }
    EXPECT_EQ("\x89PNG", response.body.substr(0, 4)) << what;
    // The height follows from the LCD's 160 by 43: a scale of 4 gives 640 wide and 640 * 43 / 160
    // = 172 high.
    EXPECT_EQ(std::make_pair(c.width, c.width * 43 / 160), PngSize(response.body)) << what;
  }
}

TEST_F(WebRoutesTest, UnplugsAndPlugs) {
  EXPECT_EQ(204, routes.Handle(Request("POST", "/unplug")).status);
  EXPECT_FALSE(core.IsPlugged());
  EXPECT_EQ(204, routes.Handle(Request("POST", "/plug")).status);
  EXPECT_TRUE(core.IsPlugged());
}

TEST_F(WebRoutesTest, HoldsAButtonFromPressToRelease) {
  TestApplet applet(core, "applet");
  applet.Send(128);
  routes.Handle(Request("POST", "/buttons/1/down"));
  const auto now = EmulatorCore::Clock::now();
  // Ten seconds on, a button that was pressed and not yet released must still be down: time alone
  // does not end a hold.
  core.ReleaseDueTaps(now + 10s);
  // Buttons are bits, so button 1 reads as 1 << 1 = 2. Reading it twice shows that a read does not
  // use up a button still held.
  EXPECT_EQ(2u, applet.Buttons());
  EXPECT_EQ(2u, applet.Buttons());
  routes.Handle(Request("POST", "/buttons/1/up"));
  // The read after the release still sees it; the one after the next tick does not.
  EXPECT_EQ(2u, applet.Buttons());
  core.ReleaseDueTaps(now + 1s);
  EXPECT_EQ(0u, applet.Buttons());
}

TEST_F(WebRoutesTest, AShortClickReachesTheApplet) {
  TestApplet applet(core, "applet");
  applet.Send(128);
  routes.Handle(Request("POST", "/buttons/2/down"));
  routes.Handle(Request("POST", "/buttons/2/up"));
  const auto now = EmulatorCore::Clock::now();
  core.ReleaseDueTaps(now + 1s);
  // Up came before the applet had read the press, so the release is put off, and a tick does not
  // end it either. Button 2 is 1 << 2 = 4. Asking core.State() does not count as the applet's
  // read.
  EXPECT_EQ(4u, core.State().buttons) << "released before the applet read it";
  EXPECT_EQ(4u, applet.Buttons());
  // Now that the applet has read the press, the next tick may let go.
  core.ReleaseDueTaps(now + 1s);
  EXPECT_EQ(0u, applet.Buttons());
}

TEST_F(WebRoutesTest, AReleaseWithoutAPressLetsGoAtOnce) {
  // Pressed on the core itself, so the routes have seen no down for this button. The up must then
  // clear it without waiting for an applet's read or a tick, unlike the release of a click that
  // came through the routes.
  core.PressButton(3);
  routes.Handle(Request("POST", "/buttons/3/up"));
  EXPECT_EQ(0u, core.State().buttons);
}

}  // namespace

namespace {

// The routes serving the network too, as with --web-lan on a machine at 198.51.100.1.
class WebRoutesNetworkTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(code.Generate(error)) << error;
    Serve(false);
    token = Pair("198.51.100.20");
    ASSERT_TRUE(PairingCode::WellFormed(token)) << token;
  }

  // The token that pairing from peer sets as the cookie.
  std::string Pair(const std::string& peer) {
    const std::string cookie = HeaderOf(
        routes.Handle(FromNetwork("GET", "/", "", code.Text().c_str(), peer)), "Set-Cookie");
    // The cookie's name carries the port.
    const std::string name = "lcd-pairing-6063=";
    return cookie.compare(0, name.size(), name) == 0 ? cookie.substr(name.size(), 32) : "";
  }

  // May be called again in a test, and the routes then go by the newer settings. Tokens live in
  // the code, which stays the same object, so a browser paired before is still let in.
  void Serve(bool viewOnly) {
    WebNetwork network;
    network.addresses = {"198.51.100.1"};
    network.pairingAddress = "http://198.51.100.1:6063/?pair=" + code.Text();
    // A pointer to the fixture's code and not a copy, so a token made through the routes is known
    // to the same object that the tests ask.
    network.code = &code;
    network.qr.Encode(network.pairingAddress);
    network.viewOnly = viewOnly;
    routes.ServeNetwork(network);
  }

  // From the phone at peer, with the cookie (or none) and the pair argument (or none).
  WebRequest FromNetwork(const std::string& method, const std::string& path,
                         const std::string& cookie, const char* pair = nullptr,
                         const std::string& peer = "198.51.100.2") {
    WebRequest request = Request(method, path, "198.51.100.1:6063");
    request.peer = peer;
    request.fromLoopback = false;
    request.pairingCookie = cookie;
    if (pair) request.arguments["pair"] = pair;
    return request;
  }

  // Whatever a network client gets must not hold the code, except the pairing redirect.
  void ExpectNoCode(const WebResponse& response, const std::string& what) {
    EXPECT_EQ(std::string::npos, response.body.find(code.Text())) << what;
    // Goes through the header values too, since a Location or a Set-Cookie could carry the code as
    // easily as the body.
    for (const auto& [name, value] : response.headers) {
      EXPECT_EQ(std::string::npos, value.find(code.Text())) << what << " " << name;
    }
  }

  EmulatorCore core;
  WebRoutes routes{core, kPort};
  PairingCode code;
  std::string token;  // a paired browser's cookie
};

TEST_F(WebRoutesNetworkTest, AnswersTheNetworkOnlyWithTheCode) {
  std::string wrong = code.Text();
  wrong[5] = wrong[5] == 'a' ? 'b' : 'a';
  const std::string overLong(5000, 'a');
  // Without a token even /missing is 403, so an unpaired client cannot tell which addresses exist.
  // With one, the answers are those the machine itself gets, except for /pairing.
  const struct {
    const char* method;
    const char* path;
    std::string cookie;
    int status;
  } cases[] = {
      {"GET", "/", "", 403},
      {"GET", "/lcd.png", "", 403},
      {"GET", "/events", "", 403},
      {"GET", "/missing", "", 403},
      {"GET", "/pairing", "", 403},
      {"POST", "/buttons/1/down", "", 403},
      {"POST", "/unplug", "", 403},
      {"GET", "/", "<script>alert(1)</script>", 403},
      {"GET", "/", overLong, 403},
      // The code is no token: a cookie that holds it is refused.
      {"GET", "/", code.Text(), 403},
      {"GET", "/", token, 200},
      {"GET", "/events", token, 200},
      {"GET", "/missing", token, 404},
      {"POST", "/buttons/1/down", token, 204},
      {"POST", "/buttons/1/up", token, 204},
      // Paired, a network page gets nothing to show where the machine's own shows the code.
      {"GET", "/pairing", token, 204},
  };
  for (const auto& c : cases) {
    const WebResponse response = routes.Handle(FromNetwork(c.method, c.path, c.cookie));
    // Cuts the cookie to 40 characters so that the one of 5000 does not fill a failure's message.
    const std::string what = std::string(c.method) + " " + c.path + " " + c.cookie.substr(0, 40);
    EXPECT_EQ(c.status, response.status) << what;
    ExpectNoCode(response, what);
    if (c.status == 403) {
      EXPECT_EQ(0u, response.body.find("forbidden: this ")) << what;
      // The cookie with a script tag must not come back in the body, where it would become part of
      // the answer.
      EXPECT_EQ(std::string::npos, response.body.find("script")) << what;
    }
  }
  EXPECT_TRUE(core.IsPlugged());
}

TEST_F(WebRoutesNetworkTest, PairsWithTheCodeAndDropsItFromTheAddress) {
  const WebResponse paired = routes.Handle(FromNetwork("GET", "/", "", code.Text().c_str()));
  // A 303 makes the browser fetch / anew with a GET, this time with the cookie and without the
  // pair argument, so the code does not stay in the address bar.
  EXPECT_EQ(303, paired.status);
  EXPECT_EQ("/", HeaderOf(paired, "Location"));
  const std::string cookie = HeaderOf(paired, "Set-Cookie");
  // The cookie's name and its equals sign take 17 characters, and the 32 digits of the token
  // follow.
  const std::string own = cookie.substr(17, 32);
  // The cookie lasts 30 days: 30 * 24 * 60 * 60 = 2592000 seconds. HttpOnly hides it from the
  // page's scripts, and SameSite=Strict keeps the browser from sending it with requests that other
  // sites start.
  EXPECT_EQ("lcd-pairing-6063=" + own + "; Path=/; Max-Age=2592000; HttpOnly; SameSite=Strict",
            cookie);
  ExpectNoCode(paired, "the pairing's answer");
  // Each pairing makes a token of its own, and each lets its browser in.
  EXPECT_TRUE(PairingCode::WellFormed(own));
  EXPECT_NE(token, own);
  EXPECT_EQ(200, routes.Handle(FromNetwork("GET", "/lcd.png", own)).status);
  EXPECT_EQ(200, routes.Handle(FromNetwork("GET", "/lcd.png", token)).status);
  std::string wrong = code.Text();
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  for (const std::string& bad : {wrong, std::string("x"), std::string(600, 'f'), std::string()}) {
    const WebResponse refused =
        routes.Handle(FromNetwork("GET", "/", "", bad.c_str(), "198.51.100.7"));
    EXPECT_EQ(403, refused.status) << bad;
    // An empty string is found in any text, so searching for the empty guess itself would always
    // fail the check; a blank line is looked for in its place.
    EXPECT_EQ(std::string::npos, refused.body.find(bad.empty() ? "\n\n" : bad)) << "echoed";
    EXPECT_EQ("", HeaderOf(refused, "Set-Cookie"));
    routes.Handle(FromNetwork("GET", "/", "", "", "198.51.100.8"));
  }
}

TEST_F(WebRoutesNetworkTest, ABrowserPairedUnderAnEarlierCodeIsToldOfTheNewOne) {
  PairingCode renewed;
  std::string error;
  ASSERT_TRUE(renewed.Generate(error)) << error;
  WebNetwork network;
  network.addresses = {"198.51.100.1"};
  network.code = &renewed;
  // Replaces the code that SetUp served, as a start with a new code would. The token is still well
  // formed but belongs to the code before, and that is the case told apart here: the message says
  // why a browser that used to work is refused, and what to do.
  routes.ServeNetwork(network);
  const WebResponse refused = routes.Handle(FromNetwork("GET", "/events", token));
  EXPECT_EQ(403, refused.status);
  EXPECT_EQ(0u, refused.body.find("forbidden: this emulator has a new pairing code since this "
                                  "browser paired: open the address that lcd-emulator printed, "
                                  "or scan its QR code, again"))
      << refused.body;
  EXPECT_TRUE(refused.closeAfter);
}

TEST_F(WebRoutesNetworkTest, SlowsRepeatedWrongCodesFromOneAddressAndNeverTheRightOnes) {
  std::string wrong = code.Text();
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  // Wrong cookies count as failures just as wrong codes do. The inclusive bound makes one more
  // than the free ones, and that last one sets a wait of 1 s, the value expected in Retry-After.
  // The request that sets the wait is itself still answered with 403.
  for (int i = 0; i <= PairingThrottle::kFreeFailures; ++i) {
    EXPECT_EQ(403, routes.Handle(FromNetwork("GET", "/", wrong, nullptr, "198.51.100.9")).status);
  }
  // Wrong codes wait now, from that address only.
  const WebResponse slowed =
      routes.Handle(FromNetwork("GET", "/", "", wrong.c_str(), "198.51.100.9"));
  EXPECT_EQ(429, slowed.status);
  EXPECT_EQ("1", HeaderOf(slowed, "Retry-After"));
  EXPECT_EQ(0u, slowed.body.find("too many wrong pairing codes from this address: wait 1 s"));
  EXPECT_EQ(403, routes.Handle(FromNetwork("GET", "/", wrong)).status);
  // The right cookie and the right code are answered at once, however long the wait.
  EXPECT_EQ(200, routes.Handle(FromNetwork("GET", "/", token, nullptr, "198.51.100.9")).status);
  EXPECT_EQ(200,
            routes.Handle(FromNetwork("GET", "/events", token, nullptr, "198.51.100.9")).status);
  EXPECT_EQ(303,
            routes.Handle(FromNetwork("GET", "/", "", code.Text().c_str(), "198.51.100.9")).status);
}

TEST_F(WebRoutesNetworkTest, ACodeAnywhereButThePairingAddressIsNoGuess) {
  std::string wrong = code.Text();
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  // A page of another site in the paired phone's browser asks with guesses: they are not
  // charged to the phone, which keeps its pages and can still pair.
  for (int i = 0; i < 10 * PairingThrottle::kFreeFailures; ++i) {
    for (const char* path : {"/lcd.png", "/events", "/lcd.js", "/missing"}) {
      routes.Handle(FromNetwork("GET", path, "", wrong.c_str()));
    }
    // The token decides here, and a wrong pair argument next to it changes nothing.
    EXPECT_EQ(200, routes.Handle(FromNetwork("GET", "/lcd.png", token, wrong.c_str())).status);
  }
  EXPECT_EQ(303, routes.Handle(FromNetwork("GET", "/", "", code.Text().c_str())).status);
  // Even the right code is ignored on this path: pairing happens at / alone, which is why a guess
  // on another path tells a page nothing.
  EXPECT_EQ(403, routes.Handle(FromNetwork("GET", "/lcd.png", "", code.Text().c_str())).status)
      << "a code at another address paired";
}

TEST_F(WebRoutesNetworkTest, LetsARefusedNetworkClientGo) {
  EXPECT_TRUE(routes.Handle(FromNetwork("GET", "/", "")).closeAfter);
  EXPECT_TRUE(routes.Handle(FromNetwork("GET", "/", "f")).closeAfter);
  // The token is right, so the foreign Host alone ends this connection.
  WebRequest foreign = FromNetwork("GET", "/", token);
  foreign.host = "evil.example";
  EXPECT_TRUE(routes.Handle(foreign).closeAfter);
  EXPECT_FALSE(routes.Handle(FromNetwork("GET", "/", token)).closeAfter);
  // The machine's own connection stays open after an error, so closing is for network clients that
  // were refused and not for every failed request.
  EXPECT_FALSE(routes.Handle(Request("GET", "/missing")).closeAfter) << "loopback";
}

TEST_F(WebRoutesNetworkTest, ChecksHostAndOriginForTheServedAddresses) {
  // Host and Origin are each compared with the list of served addresses and not with each other,
  // so a loopback Host with the network address as Origin passes. The token is right in each case,
  // which leaves these two as the cause of a 403.
  const struct {
    const char* host;
    const char* origin;
    int status;
  } cases[] = {
      {"198.51.100.1:6063", "", 204},
      {"198.51.100.1:6063", "http://198.51.100.1:6063", 204},
      {"127.0.0.1:6063", "http://198.51.100.1:6063", 204},
      {"198.51.100.1:6063", "http://evil.example", 403},
      {"198.51.100.1:6063", "http://198.51.100.1:6064", 403},
      {"198.51.100.1:6063", "null", 403},
      {"evil.example:6063", "", 403},
      {"198.51.100.5:6063", "", 403},
      {"198.51.100.1", "", 403},
  };
  for (const auto& c : cases) {
    WebRequest request = FromNetwork("POST", "/buttons/2/down", token);
    request.host = c.host;
    request.origin = c.origin;
    EXPECT_EQ(c.status, routes.Handle(request).status) << c.host << " " << c.origin;
    // Lets go directly on the core, so that a press taken in this round is not still down in the
    // next.
    core.ReleaseButton(2);
  }
  const WebResponse foreign = routes.Handle(Request("GET", "/", "evil.example"));
  // The message lists the addresses now served: ServeNetwork has added the network's to the two
  // loopback names.
  EXPECT_EQ("forbidden: ask for 127.0.0.1:6063 or localhost:6063 or 198.51.100.1:6063\n",
            foreign.body);
}

TEST_F(WebRoutesNetworkTest, ViewOnlyShowsThePictureAndRefusesTheActions) {
  // Replaces the settings from SetUp. The token stays good because the code behind it is the same.
  Serve(true);
  for (const char* path : {"/", "/lcd.png", "/events"}) {
    EXPECT_EQ(200, routes.Handle(FromNetwork("GET", path, token)).status) << path;
  }
  for (const char* path : {"/buttons/1/down", "/unplug", "/plug"}) {
    const WebResponse refused = routes.Handle(FromNetwork("POST", path, token));
    EXPECT_EQ(403, refused.status) << path;
    EXPECT_EQ(0u, refused.body.find("forbidden: view only: this emulator shows its LCD to the "
                                    "network but takes no actions from it (--web-lan-view-only)"));
  }
  // Checked before the machine's own press below, which does set a button.
  EXPECT_EQ(0u, core.State().buttons);
  EXPECT_TRUE(core.IsPlugged());
  // A reel shows only what the page sees: the phone may record.
  ReelRecorder recorder(core);
  WebReels reels(recorder);
  routes.ServeReels(&reels);
  // A POST like the refused ones, so view only goes by what an address does and not by its method.
  EXPECT_EQ(200, routes.Handle(FromNetwork("POST", "/reels", token)).status);
  // The machine itself still may.
  EXPECT_EQ(204, routes.Handle(Request("POST", "/buttons/1/down")).status);
}

TEST_F(WebRoutesNetworkTest, LoopbackIsAsBeforeAndShowsTheCodeForPairing) {
  EXPECT_EQ(200, routes.Handle(Request("GET", "/")).status);
  EXPECT_EQ(204, routes.Handle(Request("POST", "/unplug")).status);
  const WebResponse pairing = routes.Handle(Request("GET", "/pairing"));
  EXPECT_EQ(200, pairing.status);
  EXPECT_EQ("application/json", pairing.contentType);
  // Compares just the start of the JSON, up to the size, since the rest depends on how the address
  // is encoded as a QR code.
  EXPECT_EQ(0u, pairing.body.find("{\"address\":\"http://198.51.100.1:6063/?pair=" + code.Text() +
                                  "\",\"size\":"));
  EmulatorCore other;
  WebRoutes loopbackOnly(other, kPort);
  // Routes that were never given a network have no code to show, and say so with an empty 204
  // instead of an error.
  EXPECT_EQ(204, loopbackOnly.Handle(Request("GET", "/pairing")).status);
}

}  // namespace
