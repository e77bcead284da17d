// The sysop's console in a real browser: the built zombrel on node 2 with the sysop's terminal
// under tmux and the caller on a pty (libvterm), `nimbtool web` for the board, and Debian's
// headless Chromium driven by chromedriver (tests/e2e/browser_driver.py, python3-selenium).
// The node list shows the page within a second, the browser's cells are the sysop's at every
// settled frame, the page's beeps are the door's tones, the Answer button opens the chat and
// text crosses both ways, a phone's window holds the whole screen and the bar, and a key from
// the browser starts no program. Without a browser, a plain client shows what the server
// refuses (wrong, missing, revoked or another board's token, a foreign Origin or Host) and that
// a view-only browser's keys never reach the door.
//
// Skipped, with the reason, under the sanitizers (Chromium under ASan is another test) and where
// chromium, chromedriver or python3-selenium are missing (NIMB_CHROMIUM names a browser).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "e2e/main_screen.h"
#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/page_frames.h"
#include "harness/process.h"
#include "harness/tmux_session.h"
#include "harness/web_client.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kNode = 2;

std::string Chromium() {
  if (const char* set = std::getenv("NIMB_CHROMIUM"); set && *set) return set;
  for (const char* name : {"chromium", "chromium-browser"}) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', at), dirs.size());
      const fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
      at = end + 1;
    }
  }
  return {};
}

std::string Chromedriver() {
  if (const char* set = std::getenv("NIMB_CHROMEDRIVER"); set && *set) return set;
  return "/usr/bin/chromedriver";
}

// Why the browser tests cannot run here; empty when they can.
std::string WhyNoBrowser() {
  if (kSanitized) return "the browser tests do not run under the sanitizers";
  if (Chromium().empty()) return "chromium is not installed (or NIMB_CHROMIUM not set)";
  if (access(Chromedriver().c_str(), X_OK) != 0) return "chromedriver is not installed";
  if (RunProcess({kPython, "-c", "import selenium"}).code != 0) {
    return "python3-selenium is not installed";
  }
  return {};
}

// The headless browser, a request a line (tests/e2e/browser_driver.py).
class Browser {
 public:
  Browser() {
    int toDriver[2];
    int fromDriver[2];
    if (pipe2(toDriver, O_CLOEXEC) != 0 || pipe2(fromDriver, O_CLOEXEC) != 0) return;
    ProcessOptions options;
    options.standardInput = toDriver[0];
    options.standardOutput = fromDriver[1];
    options.env["TMPDIR"] = dir_.Path().string();
    driver_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{kPython, SOURCE_ROOT "/tests/e2e/browser_driver.py", Chromium(),
                                 Chromedriver()},
        options);
    close(toDriver[0]);
    close(fromDriver[1]);
    in_ = toDriver[1];
    out_ = fromDriver[0];
    const Json ready = Answer(60s);
    ready_ = ready.value("ok", false);
    if (!ready_) why_ = ready.dump();
  }
  ~Browser() {
    if (ready_) Call({{"cmd", "quit"}});
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (driver_) driver_->Wait(Deadline(30s));
  }

  bool Ready() const { return ready_; }
  const std::string& Why() const { return why_; }

  Json Call(const Json& request) {
    const std::string line = request.dump() + "\n";
    if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
    const Json answer = Answer(kPatience);
    EXPECT_TRUE(answer.value("ok", false)) << request.dump() << ": " << answer.dump();
    return answer.contains("value") ? answer["value"] : Json();
  }
  Json Js(const std::string& script, const Json& args = Json::array()) {
    return Call({{"cmd", "js"}, {"script", script}, {"args", args}});
  }
  void Get(const std::string& url) { Call({{"cmd", "get"}, {"url", url}}); }
  void Click(const std::string& css) { Call({{"cmd", "click"}, {"css", css}}); }
  void Keys(const std::string& css, const Json& keys) {
    Call({{"cmd", "keys"}, {"css", css}, {"keys", keys}});
  }
  std::string Attribute(const std::string& name) {
    const Json value = Js("return document.body.dataset[arguments[0]] || '';", {name});
    return value.is_string() ? value.get<std::string>() : std::string();
  }
  // Waits until the page's script says `condition` holds.
  bool Until(const std::string& condition, const Deadline& deadline = Deadline()) {
    return Eventually([&] { return Js("return !!(" + condition + ");") == true; }, deadline);
  }

  // The node's screen as the page draws it, cell by cell with its colours.
  ScreenCells Cells() {
    const Json cells = Js(R"(
      return Array.from(document.querySelectorAll('#screen span')).map((cell) => {
        const f = /\bf(\d+)\b/.exec(cell.className), b = /\bb(\d+)\b/.exec(cell.className);
        return [cell.textContent.codePointAt(0), f ? +f[1] : 7, b ? +b[1] : 0,
                cell.classList.contains('blink')];
      });)");
    // The page's colours are the PC's (1 blue, 4 red); a terminal's are ANSI's (1 red, 4 blue).
    static constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    auto ansi = [](int pc) { return kAnsiOfPc[pc & 7] + (pc & 8); };
    ScreenCells screen;
    if (!cells.is_array()) return screen;
    for (const Json& cell : cells) {
      screen.push_back({static_cast<char32_t>(cell[0].get<int>()), ansi(cell[1].get<int>()),
                        ansi(cell[2].get<int>()), cell[3].get<bool>()});
    }
    return screen;
  }

 private:
  Json Answer(std::chrono::milliseconds patience) {
    const Deadline deadline(patience);
    for (;;) {
      const auto newline = pending_.find('\n');
      if (newline != std::string::npos) {
        const std::string line = pending_.substr(0, newline);
        pending_.erase(0, newline + 1);
        return Json::parse(line, nullptr, false);
      }
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, deadline.MillisecondsLeft()) <= 0) return {{"ok", false}};
      char bytes[65536];
      const ssize_t got = read(out_, bytes, sizeof bytes);
      if (got <= 0) return {{"ok", false}, {"error", "the driver ended"}};
      pending_.append(bytes, static_cast<std::size_t>(got));
    }
  }

  TempDir dir_;
  std::unique_ptr<ChildProcess> driver_;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
  bool ready_ = false;
  std::string why_;
};

std::string FrameOn(const ScreenRows& rows) {
  if (rows.size() < 2 || !rows[1].starts_with("[S")) return {};
  return rows[1].substr(0, rows[1].find(']') + 1);
}

// The two tokens of a token file: the sysop's and the view-only one.
std::pair<std::string, std::string> TokensIn(const fs::path& file) {
  std::ifstream in(file);
  std::string sysop;
  std::string view;
  std::getline(in, sysop);
  std::getline(in, view);
  return {sysop.substr(sysop.find(' ') + 1), view.substr(view.find(' ') + 1)};
}

// Reads a client's messages until one says node 2 is in `state`; false when none did in time.
bool NodeShows(WebClient& client, const std::string& state) {
  const Deadline deadline;
  while (!deadline.Passed()) {
    const auto text = client.ReadText(std::chrono::milliseconds(deadline.MillisecondsLeft()));
    if (!text) return false;
    const Json message = Json::parse(*text, nullptr, false);
    if (message.value("t", "") == "node" && message.value("node", 0) == kNode &&
        message.value("state", "") == state) {
      return true;
    }
  }
  return false;
}

class WebConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed");
    site.InstallDoor();
    site.InstallPageScreens();
    site.MakeBoard(R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "ChatTitle": "Sysop's Chat"},
      "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "Location": "Springfield",
                   "BaudRate": 19200, "Attribute1": 8, "StatusLineMode": 1},
      "dorinfo": {"ComPort": 1},
      "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
    })");
    // The sysop may be paged at any hour.
    WriteFile(site.Board() / "PAGESTAT.RA", "3\r\n");
    Configure(150);
    fs::create_directories(SocketDir());
    fs::permissions(SocketDir(), fs::perms::owner_all);
    port = FreePort();
  }

  void TearDown() override {
    if (server) {
      server->Signal(SIGTERM);
      const ProcessResult ended = server->Wait();
      EXPECT_EQ(ended.code, 0) << ended.err;
      serverLog = ended.err;
      // The journal has the addresses, never a token.
      if (fs::exists(TokenFile())) {
        const auto [currentSysop, currentView] = TokensIn(TokenFile());
        EXPECT_EQ(serverLog.find(currentSysop), std::string::npos) << serverLog;
        EXPECT_EQ(serverLog.find(currentView), std::string::npos) << serverLog;
      }
    }
  }

  void Configure(int frameDelayMs) {
    WriteFile(site.Door() / "DIE_ZOMB.CFG",
              PageConfig({.emergency = 'N', .frameDelayMs = frameDelayMs}));
  }
  fs::path SocketDir() const { return site.Door() / "console"; }
  std::string SocketPattern() const { return (SocketDir() / "node*N.sock").string(); }
  fs::path TokenFile() const { return site.Door() / "web" / "web.tokens"; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port); }

  // nimbtool web for the board, once it answers; its links are in the token file.
  void StartServer(const std::vector<std::string>& more = {}) {
    const ProcessResult made = RunProcess({NIMBTOOL_BINARY, "web", "--new-token", "--token-file",
                                           TokenFile().string(), "--port", std::to_string(port)});
    ASSERT_EQ(made.code, 0) << made.err;
    std::tie(sysopToken, viewToken) = TokensIn(TokenFile());
    EXPECT_NE(made.out.find(Base() + "/?token=" + sysopToken), std::string::npos) << made.out;
    std::vector<std::string> argv{NIMBTOOL_BINARY, "web",
                                  "--socket",      SocketPattern(),
                                  "--nodes",       "3",
                                  "--port",        std::to_string(port),
                                  "--token-file",  TokenFile().string()};
    argv.insert(argv.end(), more.begin(), more.end());
    server = std::make_unique<ChildProcess>(argv, ProcessOptions{});
    ASSERT_TRUE(Eventually([&] {
      WebClient probe(port);
      return probe.Connected();
    })) << "nimbtool web does not listen";
  }

  // The door at the sysop's terminal, its caller on the pty, its console on the socket.
  void StartDoor() {
    site.StartDoorIn(
        sysop, {{"NIMB_COM1", caller.DoorSetting()}, {"NIMB_CONSOLE_SOCKET", SocketPattern()}});
    ASSERT_TRUE(WaitForField(caller, kPageReasonField)) << "no reason field";
  }

  // A browser with the sysop's (or the view-only) link taken, on the node list.
  std::unique_ptr<Browser> OpenBrowser(bool phone = false, bool viewOnly = false) {
    auto browser = std::make_unique<Browser>();
    if (!browser->Ready()) {
      ADD_FAILURE() << "the browser did not start: " << browser->Why();
      return browser;
    }
    if (phone) browser->Call({{"cmd", "phone"}, {"width", 390}, {"height", 844}});
    browser->Get(Base() + "/?token=" + (viewOnly ? viewToken : sysopToken));
    // The token went into a cookie, and out of the address.
    EXPECT_EQ(browser->Call({{"cmd", "url"}}), Base() + "/");
    EXPECT_TRUE(browser->Until("document.body.dataset.connected === '1'"))
        << "the page's WebSocket did not open";
    return browser;
  }

  std::string NodeItem() const {
    return "document.querySelector('#nodes li[data-node=\"" + std::to_string(kNode) + "\"]')";
  }

  DoorSite site;
  CallerLine caller;
  TmuxSession sysop;
  int port = 0;
  std::string sysopToken;
  std::string viewToken;
  std::unique_ptr<ChildProcess> server;
  std::string serverLog;
};

// The node list shows the caller paging with the reason within a second of the sysop's screen;
// at every settled frame the browser's cells are the sysop's; the beeps are the door's tones,
// one per stored frame and none in the final set.
TEST_F(WebConsole, TheBrowserFollowsThePageFrameByFrameAndBeepsWithTheDoor) {
  const std::string why = WhyNoBrowser();
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  auto browser = OpenBrowser();
  ASSERT_TRUE(browser->Ready());
  const Json cookies = browser->Call({{"cmd", "cookies"}});
  ASSERT_EQ(cookies.size(), 1u) << cookies.dump();
  EXPECT_EQ(cookies[0]["name"], "nimb_web");
  EXPECT_EQ(cookies[0]["httpOnly"], true);
  EXPECT_EQ(cookies[0]["sameSite"], "Strict");
  ASSERT_TRUE(browser->Until(NodeItem() + " && " + NodeItem() + ".dataset.state === 'door'"))
      << "the node list does not show the caller in the door";
  EXPECT_TRUE(browser->Until(NodeItem() + ".textContent.includes('Jane Caller')"));
  // The sysop touches the page, which lets it sound.
  browser->Click("header h1");

  caller.Type("help me\r");
  ASSERT_TRUE(sysop.WaitForText(FrameMarker(10, 1), 1)) << "no page on the sysop's screen";
  EXPECT_TRUE(browser->Until(NodeItem() + ".dataset.state === 'paging' && " + NodeItem() +
                                 ".querySelector('.reason').textContent.includes('help me')",
                             Deadline(1s)))
      << "the node list did not show the page within a second";
  EXPECT_TRUE(
      browser->Until("!document.getElementById('banner').hidden && "
                     "document.getElementById('banner-text').textContent.includes("
                     "'help me')"));

  browser->Click("#nodes li[data-node=\"2\"]");
  std::set<std::string> framesSeen;
  std::set<std::string> framesCompared;
  const bool reachedSet7 = Eventually(
      [&] {
        const ScreenCells shown = sysop.Cells();
        const std::string frame = FrameOn(RowsOf(shown));
        if (frame.starts_with("[S7F")) return true;
        if (frame.empty()) return false;
        framesSeen.insert(frame);
        const ScreenCells drawn = browser->Cells();
        // Both settled on the same frame: neither changed while the other was read.
        if (FrameOn(RowsOf(drawn)) != frame || sysop.Cells() != shown ||
            browser->Cells() != drawn) {
          return false;
        }
        framesCompared.insert(frame);
        EXPECT_PRED_FORMAT2(SameCells, shown, drawn);
        return false;
      },
      Deadline(60s));
  EXPECT_TRUE(reachedSet7);
  EXPECT_GT(framesSeen.size(), 20u);
  EXPECT_GT(framesCompared.size(), 10u) << "of " << framesSeen.size() << " frames seen";

  // Nobody answers: NOTHERE, the wave (the caller's Enter) and the door's end.
  ASSERT_TRUE(caller.WaitForText(kWave, Deadline(60s)));
  const std::string beepsAtTheWave = browser->Attribute("beeps");
  caller.Type("\r");
  EXPECT_EQ(sysop.WaitForExit(), 0);
  EXPECT_TRUE(browser->Until(NodeItem() + ".dataset.state === 'idle'"));
  EXPECT_EQ(beepsAtTheWave, std::to_string(kPageStoredFrames));
  EXPECT_EQ(browser->Attribute("beeps"), std::to_string(kPageStoredFrames));
  EXPECT_EQ(browser->Attribute("tones"), std::to_string(kPageStoredFrames));
  EXPECT_NE(site.DoorFile("ZOMB.LOG").find("sYSOP wAS pAGED bUT dID nOT rEPLY"), std::string::npos);
}

// On a phone's window the whole screen and the button bar show; Answer opens the chat, text
// typed on the phone reaches the caller and the caller's reaches the phone; ALT-J from the
// browser opens no shell; Hang up ends the door.
TEST_F(WebConsole, FromAPhoneTheSysopAnswersChatsAndHangsUp) {
  const std::string why = WhyNoBrowser();
  if (!why.empty()) GTEST_SKIP() << why;
  Configure(200);
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  auto browser = OpenBrowser(true);
  ASSERT_TRUE(browser->Ready());
  ASSERT_TRUE(browser->Until(NodeItem()));
  browser->Click("#nodes li[data-node=\"2\"]");
  ASSERT_TRUE(browser->Until("document.body.dataset.screenNode === '2'"));
  const Json layout = browser->Js(R"(
    const inside = (element) => { const r = element.getBoundingClientRect();
      return r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= window.innerWidth + 0.5 &&
             r.bottom <= window.innerHeight + 0.5; };
    const rows = document.querySelectorAll('#screen .row');
    return { width: window.innerWidth, height: window.innerHeight,
             screen: inside(document.getElementById('screen')),
             firstCell: inside(rows[0].firstChild), lastCell: inside(rows[24].lastChild),
             bar: Array.from(document.querySelectorAll('#bar > *')).every(inside) };)");
  EXPECT_EQ(layout["width"], 390) << layout.dump();
  EXPECT_EQ(layout["screen"], true) << layout.dump();
  EXPECT_EQ(layout["firstCell"], true) << layout.dump();
  EXPECT_EQ(layout["lastCell"], true) << layout.dump();
  EXPECT_EQ(layout["bar"], true) << layout.dump();

  // ALT-J from the browser: the door refuses it for a key of an attached console.
  browser->Keys("#screen", Json::array({{{"alt", "j"}}}));
  EXPECT_TRUE(Eventually([&] {
    return site.BoardFile("RA.LOG").find("Shell not run: the key came from an attached console.") !=
           std::string::npos;
  })) << site.BoardFile("RA.LOG");
  EXPECT_TRUE(sysop.WaitForText("A console's key starts no program"));

  caller.Type("help me\r");
  ASSERT_TRUE(sysop.WaitForText(FrameMarker(10, 2), 1)) << "no page";
  browser->Click("#bar button[data-send=\"answer\"]");
  ASSERT_TRUE(sysop.WaitForText("Sysop's Chat", 0)) << "Answer did not open the chat";
  ASSERT_TRUE(caller.WaitForScreen(
      [](const CallerScreen& screen) { return screen.RowText(11) == "Jane Caller"; }));
  browser->Keys("#typing", Json::array({{{"text", "hello from the phone"}}}));
  EXPECT_TRUE(caller.WaitForScreen([](const CallerScreen& screen) {
    return screen.RowText(1) == "hello from the phone";
  })) << "the phone's text did not reach the caller";
  caller.Type("hi sysop");
  EXPECT_TRUE(
      browser->Until("Array.from(document.querySelectorAll('#screen .row')).some((row) => "
                     "row.textContent.startsWith('hi sysop'))"))
      << "the caller's text did not reach the phone";
  if (const char* look = std::getenv("NIMB_WEB_SCREENSHOT")) {
    browser->Call({{"cmd", "screenshot"}, {"path", look}});
  }

  // Hang up (ALT-H) ends the chat and the door.
  browser->Click("#bar button[data-send=\"hangup\"]");
  EXPECT_EQ(sysop.WaitForExit(), 0);
}

// What the server refuses, with nothing reaching the door: no token, a wrong one, a revoked
// one, a second board's, a foreign Origin or Host; a view-only connection's keys never reach
// the door while the sysop's do. Each refusal comes from an address of its own, as a failed
// token is counted per address.
TEST_F(WebConsole, RefusedRequestsAndViewOnlyKeysReachNothing) {
  ASSERT_NO_FATAL_FAILURE(StartServer());
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  const std::string sysopCookie = "nimb_web=" + sysopToken;
  const std::string origin = Base();
  // A second board's server and its token.
  const fs::path otherTokens = site.Door() / "web" / "other.tokens";
  ASSERT_EQ(
      RunProcess({NIMBTOOL_BINARY, "web", "--new-token", "--token-file", otherTokens.string()})
          .code,
      0);
  const std::string otherCookie = "nimb_web=" + TokensIn(otherTokens).first;

  const struct {
    const char* what;
    const char* from;
    std::string host, origin, cookie;
    int status;
  } upgrades[] = {
      {"no token", "127.0.0.11", Host(), origin, "", 403},
      {"a wrong token", "127.0.0.12", Host(), origin, "nimb_web=" + std::string(64, '0'), 403},
      {"a second board's token", "127.0.0.13", Host(), origin, otherCookie, 403},
      {"a foreign Origin", "127.0.0.14", Host(), "http://evil.example", sysopCookie, 403},
      {"no Origin", "127.0.0.15", Host(), "", sysopCookie, 403},
      {"a foreign Host", "127.0.0.16", "evil.example", origin, sysopCookie, 421},
  };
  for (const auto& c : upgrades) {
    SCOPED_TRACE(c.what);
    WebClient client(port, c.from);
    ASSERT_TRUE(client.Connected());
    const HttpAnswer answer = client.Upgrade(c.host, c.origin, c.cookie);
    EXPECT_EQ(answer.status, c.status) << answer.head;
    EXPECT_TRUE(answer.Has("Content-Security-Policy: default-src 'self'")) << answer.head;
  }
  // A link with a wrong token, and a page without a cookie.
  for (const std::string& target : {"/?token=" + std::string(64, 'f'), std::string("/")}) {
    WebClient client(port, "127.0.0.17");
    const HttpAnswer answer =
        client.Request("GET " + target + " HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", 10s);
    EXPECT_EQ(answer.status, 403) << target;
    EXPECT_EQ(answer.body.find("<html"), std::string::npos);
  }
  // The page itself, with the cookie, carries the headers.
  {
    WebClient client(port, "127.0.0.18");
    const HttpAnswer page = client.Request(
        "GET / HTTP/1.1\r\nHost: " + Host() + "\r\nCookie: " + sysopCookie + "\r\n\r\n", 10s);
    EXPECT_EQ(page.status, 200);
    for (const char* header :
         {"Content-Security-Policy: default-src 'self'; frame-ancestors 'none'",
          "X-Content-Type-Options: nosniff", "Cache-Control: no-store",
          "Referrer-Policy: no-referrer"}) {
      EXPECT_TRUE(page.Has(header)) << header << "\n" << page.head;
    }
    EXPECT_FALSE(page.Has("Strict-Transport-Security"));
    EXPECT_EQ(page.body.find("<script>"), std::string::npos) << "an inline script";
    EXPECT_EQ(page.body.find("style="), std::string::npos) << "an inline style";
  }

  // The view-only connection types "yyy", the sysop's "zzz" after it, both at the reason
  // prompt: the caller's field shows the sysop's alone.
  const auto attach = [&](const std::string& cookie, const char* from) {
    auto client = std::make_unique<WebClient>(port, from);
    EXPECT_EQ(client->Upgrade(Host(), origin, cookie).status, 101);
    EXPECT_TRUE(client->SendText(R"({"t":"view","node":2})"));
    return client;
  };
  auto watcher = attach("nimb_web=" + viewToken, "127.0.0.19");
  auto sysopClient = attach(sysopCookie, "127.0.0.20");
  // Both know the door is there: the server holds its console.
  for (WebClient* client : {watcher.get(), sysopClient.get()}) {
    EXPECT_TRUE(NodeShows(*client, "door")) << "the server never saw the door";
  }
  EXPECT_TRUE(watcher->SendText(R"({"t":"keys","node":2,"keys":["yyy"]})"));
  EXPECT_TRUE(sysopClient->SendText(R"({"t":"keys","node":2,"keys":["zzz"]})"));
  EXPECT_TRUE(caller.WaitForText("zzz")) << "the sysop's keys did not reach the door";
  EXPECT_EQ(caller.Received().find("yyy"), std::string::npos) << "a view-only key reached it";

  // Revoked: new tokens close the old ones' sockets, and the old cookie is refused.
  ASSERT_EQ(
      RunProcess({NIMBTOOL_BINARY, "web", "--new-token", "--token-file", TokenFile().string()})
          .code,
      0);
  EXPECT_TRUE(sysopClient->ClosedByServer(10s)) << "the revoked token's socket stayed open";
  EXPECT_TRUE(watcher->ClosedByServer(10s));
  WebClient revoked(port, "127.0.0.21");
  EXPECT_EQ(revoked.Upgrade(Host(), origin, sysopCookie).status, 403);
  WebClient renewed(port, "127.0.0.22");
  EXPECT_EQ(renewed.Upgrade(Host(), origin, "nimb_web=" + TokensIn(TokenFile()).first).status, 101);

  // Wrong tokens from one address: after five, that address is refused without a look.
  std::vector<int> statuses;
  for (int i = 0; i < 7; ++i) {
    WebClient client(port, "127.0.0.23");
    statuses.push_back(client
                           .Request("GET /?token=" + std::string(64, 'e') +
                                        " HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n",
                                    10s)
                           .status);
  }
  EXPECT_EQ(statuses, (std::vector<int>{403, 403, 403, 403, 403, 429, 429}));
  WebClient elsewhere(port, "127.0.0.24");
  EXPECT_EQ(elsewhere.Upgrade(Host(), origin, "nimb_web=" + TokensIn(TokenFile()).first).status,
            101);

  renewed.SendText(R"({"t":"view","node":2})");
  renewed.SendText(R"({"t":"keys","node":2,"keys":[35]})");  // ALT-H
  EXPECT_EQ(sysop.WaitForExit(), 0);
  server->Signal(SIGTERM);
  const ProcessResult ended = server->Wait();
  server.reset();
  EXPECT_EQ(ended.code, 0);
  // One line per burst of refusals of an address, never the token.
  std::size_t lines = 0;
  for (std::size_t at = ended.err.find("127.0.0.23: refused"); at != std::string::npos;
       at = ended.err.find("127.0.0.23: refused", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << ended.err;
  EXPECT_NE(ended.err.find("127.0.0.19: keys of a view-only browser not sent"), std::string::npos)
      << ended.err;
  EXPECT_EQ(ended.err.find(sysopToken), std::string::npos);
}

// Browsers beyond the cap are refused; one that sends garbage, a message longer than any
// request or more keys than a sysop types is dropped; one that stops reading is dropped once
// it falls behind; none of them holds the door or the other browsers.
TEST_F(WebConsole, BrowsersThatMisbehaveAreDroppedAndTheOthersGoOn) {
  ASSERT_NO_FATAL_FAILURE(StartServer({"--max-browsers", "3"}));
  ASSERT_NO_FATAL_FAILURE(StartDoor());
  const std::string cookie = "nimb_web=" + sysopToken;
  auto open = [&](const char* from) {
    auto client = std::make_unique<WebClient>(port, from);
    EXPECT_EQ(client->Upgrade(Host(), Base(), cookie).status, 101) << from;
    return client;
  };
  auto good = open("127.0.0.31");
  ASSERT_TRUE(good->SendText(R"({"t":"view","node":2})"));
  ASSERT_TRUE(NodeShows(*good, "door"));
  const struct {
    const char* what;
    std::string sent;
  } misdeeds[] = {
      {"garbage", "GET / HTTP/1.0"},
      {"a request of no kind", R"({"t":"shell","node":2})"},
      {"a message longer than any request",
       R"({"t":"keys","node":2,"keys":[")" + std::string(5000, 'x') + R"("]})"},
      {"a flood of keys (F2), refused whole",
       [] {
         std::string keys = R"({"t":"keys","node":2,"keys":[)";
         for (int i = 0; i < 1100; ++i) keys += std::string(i ? "," : "") + "60";
         return keys + "]}";
       }()},
  };
  for (const auto& c : misdeeds) {
    SCOPED_TRACE(c.what);
    auto bad = open("127.0.0.32");
    bad->SendText(R"({"t":"view","node":2})");
    ASSERT_TRUE(bad->SendText(c.sent));
    EXPECT_TRUE(bad->ClosedByServer(10s)) << "kept";
  }
  // Full: the fourth browser is refused.
  auto second = open("127.0.0.33");
  auto third = open("127.0.0.34");
  WebClient fourth(port, "127.0.0.35");
  EXPECT_EQ(fourth.Upgrade(Host(), Base(), cookie).status, 503);
  third.reset();

  // One that asks for the screen again and again and reads nothing falls behind and goes: its
  // next request meets a closed socket.
  {
    WebClient sluggard(port, "127.0.0.36", 4096);
    ASSERT_EQ(sluggard.Upgrade(Host(), Base(), cookie).status, 101);
    bool dropped = false;
    const Deadline deadline;
    for (int i = 0; !dropped && !deadline.Passed(); ++i) {
      dropped = !sluggard.SendText(i % 2 ? R"({"t":"view","node":0})" : R"({"t":"view","node":2})");
    }
    EXPECT_TRUE(dropped) << "the browser that reads nothing stayed";
  }
  // The good one still follows the door: its keys reach the caller.
  EXPECT_TRUE(good->SendText(R"({"t":"keys","node":2,"keys":["ok"]})"));
  EXPECT_TRUE(caller.WaitForText("ok")) << "a misbehaving browser held the others";
  // Not one F2 of the refused flood reached the door: status page 2 never showed.
  EXPECT_EQ(sysop.Rows().at(23).find("Voice#:"), std::string::npos) << sysop.Rows().at(23);
  good->SendText(R"({"t":"keys","node":2,"keys":[35]})");
  EXPECT_EQ(sysop.WaitForExit(), 0);
}

// With the sysop's certificate the server speaks TLS only: its answers carry HSTS, the cookie
// is Secure, and the WebSocket opens over TLS; plain HTTP gets nothing.
TEST_F(WebConsole, WithACertificateItSpeaksTlsWithHstsAndASecureCookie) {
  const fs::path certificate = site.Door() / "web" / "cert.pem";
  const fs::path key = site.Door() / "web" / "key.pem";
  fs::create_directories(certificate.parent_path());
  const ProcessResult made =
      RunProcess({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                  "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                  key.string(), "-out", certificate.string()});
  NIMB_REQUIRE_OR_SKIP(made.code == 0, "openssl cannot make a certificate: " + made.err);
  ASSERT_NO_FATAL_FAILURE(
      StartServer({"--certificate", certificate.string(), "--key", key.string()}));
  const std::string client = R"(
import http.client, socket, ssl, sys
port, token, cafile = int(sys.argv[1]), sys.argv[2], sys.argv[3]
context = ssl.create_default_context(cafile=cafile)
link = http.client.HTTPSConnection("127.0.0.1", port, context=context)
link.request("GET", "/?token=" + token)
answer = link.getresponse()
print("status", answer.status)
print("hsts", answer.getheader("Strict-Transport-Security"))
print("cookie", answer.getheader("Set-Cookie"))
raw = context.wrap_socket(socket.create_connection(("127.0.0.1", port)), server_hostname="127.0.0.1")
host = "127.0.0.1:%d" % port
request = ["GET /ws HTTP/1.1", "Host: " + host, "Upgrade: websocket", "Connection: Upgrade",
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==", "Sec-WebSocket-Version: 13",
           "Origin: https://" + host, "Cookie: nimb_web=" + token, "", ""]
raw.sendall("\r\n".join(request).encode())
print("upgrade", raw.recv(12).decode())
)";
  const ProcessResult tls =
      RunProcess({kPython, "-c", client, std::to_string(port), sysopToken, certificate.string()});
  EXPECT_EQ(tls.code, 0) << tls.err;
  EXPECT_NE(tls.out.find("status 303"), std::string::npos) << tls.out;
  EXPECT_NE(tls.out.find("hsts max-age="), std::string::npos) << tls.out;
  EXPECT_NE(tls.out.find("; Secure"), std::string::npos) << tls.out;
  EXPECT_NE(tls.out.find("HttpOnly"), std::string::npos) << tls.out;
  EXPECT_NE(tls.out.find("upgrade HTTP/1.1 101"), std::string::npos) << tls.out;
  WebClient plain(port);
  EXPECT_EQ(plain.Request("GET / HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", 5s).status, 0);
}

// Behind a reverse proxy: only the public URL's Host and Origin are the site's, the cookie is
// Secure for an https URL, and the address logged is the one the trusted proxy forwarded.
TEST_F(WebConsole, BehindAProxyThePublicHostIsTheSiteAndTheForwardedAddressIsLogged) {
  ASSERT_NO_FATAL_FAILURE(
      StartServer({"--public-url", "https://board.example.org/", "--trusted-proxy", "127.0.0.1"}));
  const std::string proxied = "Host: board.example.org\r\nX-Forwarded-For: 198.51.100.7\r\n";
  WebClient link(port);
  const HttpAnswer taken =
      link.Request("GET /?token=" + sysopToken + " HTTP/1.1\r\n" + proxied + "\r\n", 10s);
  EXPECT_EQ(taken.status, 303);
  EXPECT_TRUE(taken.Has("; Secure")) << taken.head;
  WebClient direct(port, "127.0.0.41");
  EXPECT_EQ(direct.Request("GET / HTTP/1.1\r\nHost: " + Host() + "\r\n\r\n", 10s).status, 421);
  WebClient socket(port);
  EXPECT_EQ(
      socket.Upgrade("board.example.org", "https://board.example.org", "nimb_web=" + sysopToken)
          .status,
      101);
  WebClient wrongOrigin(port, "127.0.0.42");
  EXPECT_EQ(
      wrongOrigin.Upgrade("board.example.org", "http://board.example.org", "nimb_web=" + sysopToken)
          .status,
      403);
  // A forwarded address is believed from the trusted proxy only.
  WebClient other(port, "127.0.0.43");
  other.Request("GET /?token=" + std::string(64, 'a') +
                    " HTTP/1.1\r\nHost: board.example.org\r\nX-Forwarded-For: 203.0.113.9\r\n\r\n",
                10s);
  server->Signal(SIGTERM);
  const ProcessResult ended = server->Wait();
  server.reset();
  EXPECT_NE(ended.err.find("198.51.100.7: took the sysop's link"), std::string::npos) << ended.err;
  EXPECT_NE(ended.err.find("127.0.0.43: refused (a wrong token)"), std::string::npos) << ended.err;
  EXPECT_EQ(ended.err.find("203.0.113.9"), std::string::npos) << ended.err;
}

// An address other machines reach is refused without TLS, and the reason says what to do.
TEST_F(WebConsole, AnAddressOthersReachNeedsTls) {
  const ProcessResult refused =
      RunProcess({NIMBTOOL_BINARY, "web", "--socket", SocketPattern(), "--listen", "0.0.0.0",
                  "--token-file", TokenFile().string()});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("--certificate and --key"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--insecure-http"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(TokenFile())) << "tokens made for a server that never ran";
}

}  // namespace
}  // namespace nimb::test
