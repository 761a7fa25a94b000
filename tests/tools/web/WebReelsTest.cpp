// Pages' reels through the web view's routes: recorded in memory, handed over once on stop, the
// oldest ended when too many record, refused from other sites.
#include <gtest/gtest.h>

#include "tests/tools/TestApplet.h"
#include "tools/lcd-emulator/web/WebRoutes.h"

namespace {

// Drives the reel routes through WebRoutes::Handle, with no socket. A POST to /reels answers with
// a token, and a POST to that token's stop address answers with the recording. The recorder
// watches the core from SetUp to TearDown, so what a TestApplet sends in between can reach the
// reels. Members are built in the order they are declared, and each is handed ones declared above
// it.
class WebReelsTest : public testing::Test {
 protected:
  void SetUp() override {
    observing = core.Observe(&recorder);
    routes.ServeReels(&reels);
  }
  void TearDown() override { observing.Reset(); }

  WebResponse Post(const std::string& path, const std::string& origin = "") {
    WebRequest request;
    request.method = "POST";
    request.path = path;
    request.host = "127.0.0.1:6063";
    request.origin = origin;
    return routes.Handle(request);
  }

  // A new reel's token, from the answer {"reel":"TOKEN"}.
  std::string Start() {
    const WebResponse answer = Post("/reels");
    EXPECT_EQ(200, answer.status) << answer.body;
    const size_t open = answer.body.find(":\"");
    // In {"reel":"TOKEN"} the colon is at 7, so the token's 32 digits start at 9. An answer
    // without one gives an empty string.
    return open == std::string::npos ? "" : answer.body.substr(open + 2, 32);
  }

  EmulatorCore core;
  ReelRecorder recorder{core};
  WebReels reels{recorder};
  EmulatorCore::ObserverToken observing;
  WebRoutes routes{core, 6063};
};

TEST_F(WebReelsTest, RecordsInMemoryAndHandsTheReelOverOnceOnStop) {
  TestApplet applet(core, "applet");
  const std::string token = Start();
  ASSERT_EQ(32u, token.size());
  applet.Send(128, 255);
  applet.Send(128, 0);
  const WebResponse reel = Post("/reels/" + token + "/stop");
  ASSERT_EQ(200, reel.status);
  EXPECT_EQ("image/png", reel.contentType);
  EXPECT_EQ(0u, reel.body.find("\x89PNG"));
  // acTL is the chunk that makes a PNG an animated one.
  EXPECT_NE(std::string::npos, reel.body.find("acTL"));
  // The first stop used the token up.
  EXPECT_EQ(404, Post("/reels/" + token + "/stop").status);
}

TEST_F(WebReelsTest, AFurtherReelEndsTheOldest) {
  std::vector<std::string> tokens;
  // The inclusive bound starts one reel more than kMaxReels, which pushes out the first.
  for (size_t i = 0; i <= WebReels::kMaxReels; ++i) tokens.push_back(Start());
  EXPECT_EQ(404, Post("/reels/" + tokens[0] + "/stop").status);
  for (size_t i = 1; i < tokens.size(); ++i) {
    EXPECT_EQ(200, Post("/reels/" + tokens[i] + "/stop").status) << i;
  }
}

TEST_F(WebReelsTest, TakesOnlyPostsFromItsOwnPage) {
  EXPECT_EQ(403, Post("/reels", "http://evil.example").status);
  EXPECT_EQ(404, Post("/reels/" + std::string(32, '0') + "/stop").status);
  WebRequest get;
  get.method = "GET";
  get.path = "/reels";
  get.host = "127.0.0.1:6063";
  EXPECT_EQ(405, routes.Handle(get).status);
  WebRoutes withoutReels(core, 6063);
  // Without ServeReels the address does not exist, so the same GET is 404 instead of 405.
  EXPECT_EQ(404, withoutReels.Handle(get).status);
}

}  // namespace
