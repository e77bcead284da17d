// The parts of `nimbtool web` that need no network: its tokens and their file, the limits that
// keep one browser from costing the others (failed tokens per address, keys paced and never
// dropped, a bounded queue), the Host, Origin, cookie and address rules, what a node's state
// is from the door's messages alone, and the JSON the page is sent and sends.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "harness/temp_dir.h"
#include "nimbtool/errors.h"
#include "nimbtool/web/web_guards.h"
#include "nimbtool/web/web_http.h"
#include "nimbtool/web/web_nodes.h"
#include "nimbtool/web/web_tokens.h"
#include "support/cp437.h"

namespace nimbtool::web {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// The mask drops the file type and keeps the permission and set-id bits. If stat fails, info stays
// zeroed and the result is 0, which does not pass for the 0600 the tests expect.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(WebTokens, NewTokensAreLongRandomAndKeptInAFileOnlyTheUserReads) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string token = NewToken();
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_TRUE(seen.insert(token).second) << "a token came twice";
  }
  nimb::test::TempDir dir;
  // Nothing here makes the state directory or the file, so Load has to create both, with fresh
  // tokens in them.
  TokenStore store(dir / "state" / "web.tokens");
  store.Load();
  EXPECT_EQ(ModeOf(store.File()), 0600u);
  EXPECT_NE(store.SysopToken(), store.ViewToken());
  EXPECT_EQ(store.Check(store.SysopToken()), Access::Sysop);
  EXPECT_EQ(store.Check(store.ViewToken()), Access::ViewOnly);

  // Loaded again, the same tokens; renewed, the old ones let nobody in.
  TokenStore again(store.File());
  again.Load();
  EXPECT_EQ(again.SysopToken(), store.SysopToken());
  const std::string old = store.SysopToken();
  // Renew has to change the file as well as this object, as the other store learns of the new
  // tokens from the file alone. Until it reloads, that store still holds the old ones.
  again.Renew();
  EXPECT_EQ(again.Check(old), Access::None);
  EXPECT_EQ(ModeOf(store.File()), 0600u);
  // The first store sees the renewal (a second nimbtool web --new-token) and lets it in force.
  EXPECT_TRUE(store.ReloadIfChanged());
  EXPECT_EQ(store.Check(old), Access::None);
  EXPECT_EQ(store.Check(again.SysopToken()), Access::Sysop);
  // A reload reports a change once; with the file untouched since, the second call has nothing to
  // do.
  EXPECT_FALSE(store.ReloadIfChanged());
}

TEST(WebTokens, OnlyTheWholeTokenLetsIn) {
  nimb::test::TempDir dir;
  TokenStore store(dir / "web.tokens");
  store.Load();
  const std::string sysop = store.SysopToken();
  std::string upper = sysop;
  // Tokens are compared as characters, so upper-case digits make a different token although they
  // spell the same number. The cast is needed because toupper is undefined for negative char
  // values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The replacement depends on the digit that is there, so the changed token differs from the real
  // one in its last place whatever was drawn.
  std::string lastDigit = sysop;
  lastDigit.back() = lastDigit.back() == '0' ? '1' : '0';
  const std::string cases[] = {"",        sysop.substr(0, 63), sysop + "0",         upper,
                               lastDigit, sysop.substr(0, 32), std::string(64, '0')};
  for (const std::string& presented : cases) {
    EXPECT_EQ(store.Check(presented), Access::None) << presented;
  }
  // Secrets of unequal length differ even where one begins with the other, and an empty one
  // matches no longer one.
  EXPECT_TRUE(SameSecret("abc", "abc"));
  EXPECT_FALSE(SameSecret("abc", "abd"));
  EXPECT_FALSE(SameSecret("abc", "abcd"));
  EXPECT_FALSE(SameSecret("", "a"));
}

TEST(WebTokens, AFileOthersMayReadOrThatHoldsNoTokensIsRefused) {
  nimb::test::TempDir dir;
  TokenStore store(dir / "web.tokens");
  store.Load();
  // The tokens in this file are good, so the mode by itself has to make Load refuse it.
  chmod(store.File().c_str(), 0644);
  TokenStore readable(store.File());
  EXPECT_THROW(readable.Load(), FileError);
  std::ofstream(dir / "garbage") << "sysop nothex\nview 12\n";
  // Here the mode is right, which leaves the contents as the reason for the refusal. The temporary
  // stream above is closed at the end of its statement, so the text is on file by now.
  chmod((dir / "garbage").c_str(), 0600);
  TokenStore garbage(dir / "garbage");
  EXPECT_THROW(garbage.Load(), FileError);
}

TEST(WebGuards, FailedTokensAreLimitedPerAddressWithOneLogLinePerBurst) {
  FailureLimiter limiter;
  // The limiter is told the time in each call, so the test moves through the window by adding to a
  // fixed start and does not sleep.
  const Clock::time_point start{};
  int logged = 0;
  // Each attempt is asked about before it fails, so the last of the kFailures attempts is still
  // allowed and the limit bites on the one after it. Failed returns true for just one failure of
  // the burst, the one to log.
  for (int i = 0; i < FailureLimiter::kFailures; ++i) {
    ASSERT_TRUE(limiter.Allowed("192.0.2.1", start + i * 1s));
    if (limiter.Failed("192.0.2.1", start + i * 1s)) ++logged;
  }
  EXPECT_EQ(logged, 1);
  EXPECT_FALSE(limiter.Allowed("192.0.2.1", start + 10s));
  EXPECT_TRUE(limiter.Allowed("192.0.2.2", start + 10s)) << "another address pays for it";
  // The window over, the address may try again, and a new burst is logged.
  EXPECT_TRUE(limiter.Allowed("192.0.2.1", start + FailureLimiter::kWindow));
  EXPECT_TRUE(limiter.Failed("192.0.2.1", start + FailureLimiter::kWindow + 1s));
}

TEST(WebGuards, TheLimiterRemembersABoundedNumberOfAddresses) {
  FailureLimiter limiter;
  const Clock::time_point start{};
  for (std::size_t i = 0; i < 3 * FailureLimiter::kAddresses; ++i) {
    limiter.Failed("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256), start);
  }
  EXPECT_LE(limiter.Remembered(), FailureLimiter::kAddresses);
}

TEST(WebGuards, KeysBeyondTheRateAreHeldBackAndNoneIsDropped) {
  const Clock::time_point start{};
  KeyPacer pacer(start);
  std::vector<wire::Key> keys;
  // Neighbouring keys differ, so the comparison at the end notices a swap as well as a loss. The
  // 200 keys have to outnumber kBurst and kPerSecond together, or the release a second later would
  // run out of keys before it reached the rate.
  for (int i = 0; i < 200; ++i) keys.push_back({static_cast<std::uint8_t>('a' + i % 26)});
  ASSERT_TRUE(pacer.Add(keys));
  std::vector<wire::Key> released = pacer.Release(start);
  EXPECT_EQ(released.size(), static_cast<std::size_t>(KeyPacer::kBurst));
  // While keys are held the pacer names the time of its next release, which lies after now, as the
  // burst is used up, and close enough that typing does not seem to stall.
  ASSERT_TRUE(pacer.NextRelease());
  EXPECT_GT(*pacer.NextRelease(), start);
  EXPECT_LE(*pacer.NextRelease() - start, 100ms);
  // A second later about a second's worth more; in the end every key, in its order.
  const auto later = pacer.Release(start + 1s);
  // The allowance grows with time and keys go out whole, so the number may be one off the rate.
  EXPECT_NEAR(static_cast<double>(later.size()), KeyPacer::kPerSecond, 1);
  released.insert(released.end(), later.begin(), later.end());
  for (auto at = start + 2s; pacer.Held() > 0; at += 1s) {
    const auto more = pacer.Release(at);
    released.insert(released.end(), more.begin(), more.end());
  }
  EXPECT_EQ(released, keys);
  // With nothing held there is no next release, so a caller that waits for one has no reason to
  // wake.
  EXPECT_FALSE(pacer.NextRelease());
}

TEST(WebGuards, MoreKeysWaitingThanABoundIsAFlood) {
  KeyPacer pacer(Clock::time_point{});
  EXPECT_TRUE(pacer.Add(std::vector<wire::Key>(KeyPacer::kMaxHeld, wire::Key{'x'})));
  // The bound itself still fits and one key more is refused. A refused Add leaves the queue as it
  // was, which the count below confirms.
  EXPECT_FALSE(pacer.Add({wire::Key{'y'}}));
  EXPECT_EQ(pacer.Held(), KeyPacer::kMaxHeld);
}

TEST(WebGuards, TheSendQueueIsBounded) {
  SendQueue queue;
  const std::string chunk(64 * 1024, 'x');
  std::size_t pushed = 0;
  while (queue.Push(chunk)) ++pushed;
  // Push refuses a chunk that would pass the limit, so the whole chunks that fit are the limit
  // divided by the chunk size, rounded down.
  EXPECT_EQ(pushed, SendQueue::kLimitBytes / chunk.size());
  while (!queue.Empty()) queue.Pop();
  EXPECT_EQ(queue.Bytes(), 0u);
  // A refusal is not final: once Pop has given the bytes back, the queue takes data again.
  EXPECT_TRUE(queue.Push("again"));
}

TEST(WebHttp, OnlyTheSitesOwnHostAndOriginAreTaken) {
  const SiteAddress local = SiteOfListen("127.0.0.1", 8023, false);
  // The capitals are deliberate: host names compare without regard to case, whether they come from
  // the configured URL or from the browser.
  const SiteAddress proxied = *SiteOfUrl("https://Board.Example.org/");
  const struct {
    const SiteAddress* site;
    const char* host;
    const char* origin;
    bool ok;
  } cases[] = {
      {&local, "127.0.0.1:8023", "http://127.0.0.1:8023", true},
      {&local, "localhost:8023", "http://localhost:8023", true},
      {&local, "[::1]:8023", "http://[::1]:8023", true},
      {&local, "127.0.0.1:8024", "http://127.0.0.1:8024", false},
      {&local, "evil.example:8023", "http://evil.example:8023", false},
      {&local, "127.0.0.1", "http://127.0.0.1", false},
      {&proxied, "board.example.org", "https://board.example.org", true},
      {&proxied, "BOARD.example.org", "https://board.EXAMPLE.org", true},
      {&proxied, "board.example.org.evil", "https://board.example.org.evil", false},
      {&proxied, "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(HostAllowed(*c.site, c.host), c.ok);
    EXPECT_EQ(OriginAllowed(*c.site, c.origin), c.ok);
  }
  // The scheme counts: an http page of the same host is another origin.
  EXPECT_FALSE(OriginAllowed(proxied, "http://board.example.org"));
  // Browsers send the word null as the origin of pages that have none of their own, such as
  // sandboxed frames, so it must not count as the site.
  EXPECT_FALSE(OriginAllowed(local, "null"));
  // A site is a scheme, a host and perhaps a port. Another scheme, a path beyond the slash or a
  // user name gives an empty result, which the caller has to test before using it.
  EXPECT_FALSE(SiteOfUrl("ftp://board.example.org/"));
  EXPECT_FALSE(SiteOfUrl("https://board.example.org/console"));
  EXPECT_FALSE(SiteOfUrl("https://user@board.example.org/"));
  // A port other than the scheme's default stays part of the host, because browsers send it in the
  // Host header too.
  EXPECT_EQ(SiteOfUrl("https://board.example.org:8443")->host, "board.example.org:8443");
}

TEST(WebHttp, TokensComeFromTheLinkOrTheCookieAndTheCookieIsStrict) {
  EXPECT_EQ(LinkToken("/?token=abc123"), "abc123");
  // The parameter may stand anywhere in the query, but its name has to match whole: tokens is not
  // token. The same holds for the cookie, where xnimb_web is another cookie.
  EXPECT_EQ(LinkToken("/x?a=1&token=ff&b=2"), "ff");
  EXPECT_FALSE(LinkToken("/"));
  EXPECT_FALSE(LinkToken("/?tokens=ab"));
  EXPECT_EQ(CookieToken("a=1; nimb_web=abc123; b=2"), "abc123");
  EXPECT_EQ(CookieToken("nimb_web=00ff"), "00ff");
  EXPECT_FALSE(CookieToken("nimb_web=not-hex"));
  EXPECT_FALSE(CookieToken("xnimb_web=abc"));
  EXPECT_FALSE(CookieToken(""));
  const std::string cookie = TokenCookie("abc", true);
  for (const char* part : {"nimb_web=abc", "HttpOnly", "SameSite=Strict", "Secure", "Path=/"}) {
    EXPECT_NE(cookie.find(part), std::string::npos) << part;
  }
  // Secure is left out without TLS, since a browser may not store or return such a cookie over
  // plain http and the login would be lost.
  EXPECT_EQ(TokenCookie("abc", false).find("Secure"), std::string::npos);
}

TEST(WebHttp, TheForwardedAddressIsBelievedOnlyFromTheTrustedProxy) {
  // The header counts when the peer is the trusted proxy, and then by its last entry, the one that
  // proxy added; entries before it come from the client. An empty trusted address turns the header
  // off, and a value that is no address falls back to the peer.
  const struct {
    const char* peer;
    const char* forwarded;
    const char* trusted;
    const char* address;
  } cases[] = {
      {"192.0.2.7", "198.51.100.1", "", "192.0.2.7"},
      {"192.0.2.7", "198.51.100.1", "127.0.0.1", "192.0.2.7"},
      {"127.0.0.1", "198.51.100.1", "127.0.0.1", "198.51.100.1"},
      {"127.0.0.1", "10.9.9.9, 198.51.100.1", "127.0.0.1", "198.51.100.1"},
      {"127.0.0.1", "2001:db8::5", "127.0.0.1", "2001:db8::5"},
      {"127.0.0.1", "evil\nline", "127.0.0.1", "127.0.0.1"},
      {"127.0.0.1", "", "127.0.0.1", "127.0.0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forwarded);
    EXPECT_EQ(ClientAddress(c.peer, c.forwarded, c.trusted), c.address);
  }
}

TEST(WebHttp, EveryAnswerCarriesTheSecurityHeadersAndHstsWithTls) {
  for (const bool tls : {false, true}) {
    std::map<std::string, std::string> headers;
    // In a map, a header that was not sent reads as an empty string, so the checks below fail on
    // it and do not crash.
    for (const auto& [name, value] : SecurityHeaders(tls)) headers[name] = value;
    EXPECT_TRUE(headers["Content-Security-Policy"].starts_with("default-src 'self'"));
    EXPECT_NE(headers["Content-Security-Policy"].find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(headers["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(headers["Cache-Control"], "no-store");
    EXPECT_EQ(headers["Referrer-Policy"], "no-referrer");
    // count is used here because the index operator would add the missing header and so hide its
    // absence.
    EXPECT_EQ(headers.count("Strict-Transport-Security"), tls ? 1u : 0u);
  }
  for (const char* loopback : {"127.0.0.1", "127.1.2.3", "::1"}) EXPECT_TRUE(IsLoopback(loopback));
  for (const char* other : {"0.0.0.0", "192.0.2.1", "::", "localhost", ""}) {
    EXPECT_FALSE(IsLoopback(other)) << other;
  }
}

// Take wants the bare payload, while the Encode functions put three bytes in front of it; the
// tests cut those off with substr(3).
wire::Message Door(wire::Type type, std::string payload) {
  return {type, std::move(payload)};
}

Json NodeOf(const NodeState& node) {
  return Json::parse(node.NodeJson());
}

TEST(WebNodes, TheStateOfANodeComesFromTheDoorsMessagesAlone) {
  NodeState node(3);
  EXPECT_EQ(NodeOf(node)["state"], "idle");
  wire::Welcome welcome;
  welcome.node = 3;
  welcome.activity = "in the door";
  node.Attached(welcome);
  bool screen = false;
  ASSERT_TRUE(node.Take(Door(wire::Type::Caller, wire::EncodeCaller({"<b>Ann</b>", 42}).substr(3)),
                        screen));
  Json json = NodeOf(node);
  EXPECT_EQ(json["state"], "door");
  // The name goes out with its markup as it came: NodeJson escapes for JSON and not for HTML, so
  // whoever displays it has to treat it as text.
  EXPECT_EQ(json["name"], "<b>Ann</b>");
  EXPECT_EQ(json["minutes"], 42);
  EXPECT_TRUE(json["page"].is_null());

  const wire::PageInfo page{wire::PageKind::Emergency, {2027, 1, 5, 3, 4, 5}, "help"};
  const std::string encoded = wire::EncodePage(page);
  ASSERT_TRUE(node.Take(Door(wire::Type::Page, encoded.substr(3)), screen));
  json = NodeOf(node);
  EXPECT_EQ(json["state"], "paging");
  EXPECT_EQ(json["page"]["kind"], "emergency");
  EXPECT_EQ(json["page"]["reason"], "help");
  EXPECT_TRUE(json["page"]["since"].is_number());

  // A default PageInfo means that no page is open. It withdraws the emergency page before the
  // activity moves the node on to chat.
  ASSERT_TRUE(node.Take(Door(wire::Type::Page, wire::EncodePage({}).substr(3)), screen));
  ASSERT_TRUE(node.Take(Door(wire::Type::Activity, "chatting"), screen));
  EXPECT_EQ(NodeOf(node)["state"], "chat");
  node.Idle();
  json = NodeOf(node);
  EXPECT_EQ(json["state"], "idle");
  // Idle clears the caller too, or the next one would appear under the old name until the door
  // sent a new one.
  EXPECT_TRUE(json["name"].is_null());
}

// A door that sends no caller, page or tone still shows paging, from its activity.
TEST(WebNodes, ADoorThatSendsNoneOfTheNewsStillShowsItsPage) {
  NodeState node(1);
  wire::Welcome welcome;
  welcome.activity = "waiting for a reason";
  node.Attached(welcome);
  EXPECT_EQ(NodeOf(node)["state"], "door");
  bool screen = false;
  ASSERT_TRUE(node.Take(Door(wire::Type::Activity, "paging (normal)"), screen));
  const Json json = NodeOf(node);
  EXPECT_EQ(json["state"], "paging");
  // The activity gives the state but no details, so the name and the time of the page stay null
  // and are not made up.
  EXPECT_TRUE(json["name"].is_null());
  EXPECT_TRUE(json["page"]["since"].is_null());
  // This text also begins with page, yet it means the paging is over, so a looser match on the
  // wording would leave the node paging.
  ASSERT_TRUE(node.Take(Door(wire::Type::Activity, "page refused"), screen));
  EXPECT_EQ(NodeOf(node)["state"], "door");
  // News that do not read end the connection.
  EXPECT_FALSE(node.Take(Door(wire::Type::Tone, "\x01"), screen));
  EXPECT_FALSE(node.Take(Door(wire::Type::Page, "\x09"), screen));
  // A message of an unknown type is passed over and does not end the connection, so a door that
  // sends more kinds of news can still be watched.
  EXPECT_TRUE(node.Take(Door(static_cast<wire::Type>('Z'), "a later door's"), screen));
}

TEST(WebNodes, TheScreenGoesAsGlyphsWholeAndThenByDifference) {
  NodeState node(2);
  node.Attached({});
  nimb::VideoBuffer screen;
  screen.At(0, 0) = {0xDB, 0x1E};
  screen.At(1, 0) = {0x01, 0x1E};
  screen.At(2, 0) = {0x00, 0x1E};
  screen.At(79, 24) = {'z', 0x8C};
  screen.SetCursor(5, 6);
  bool changed = false;
  ASSERT_TRUE(node.Take(Door(wire::Type::Screen, wire::EncodeScreen(screen).substr(3)), changed));
  EXPECT_TRUE(changed);
  const Json whole = Json::parse(node.ScreenJson(nullptr));
  EXPECT_TRUE(whole["full"]);
  EXPECT_EQ(whole["cursor"], Json::array({5, 6}));
  // Glyphs are counted and not bytes, as a block character takes three bytes in UTF-8. DecodeUtf8
  // moves at forward, and 80 * 25 glyphs show that the runs cover the screen with one glyph for
  // each cell.
  std::size_t cells = 0;
  for (const Json& run : whole["runs"]) {
    const std::string text = run[2];
    for (std::size_t at = 0; at < text.size();) {
      ASSERT_TRUE(nimb::DecodeUtf8(text, at));
      ++cells;
    }
  }
  EXPECT_EQ(cells, 80u * 25u);
  EXPECT_EQ(whole["runs"][0][1], 0x1E);
  // Byte 00 goes out as a space, so that it still fills its cell and the glyphs after it keep
  // their columns.
  EXPECT_TRUE(std::string(whole["runs"][0][2]).starts_with("\u2588\u263A "));
  EXPECT_EQ(whole["runs"].back()[1], 0x8C);
  EXPECT_TRUE(std::string(whole["runs"].back()[2]).ends_with("z"));

  // This copy has to be made before Take applies the changes: it is both the base they are encoded
  // against and the screen the browser is taken to show.
  const nimb::VideoBuffer before = node.Screen();
  screen.At(40, 12) = {'A', 0x07};
  screen.At(41, 12) = {'B', 0x07};
  ASSERT_TRUE(
      node.Take(Door(wire::Type::Changes, wire::EncodeFrame(before, screen).substr(3)), changed));
  const Json diff = Json::parse(node.ScreenJson(&before));
  EXPECT_FALSE(diff["full"]);
  ASSERT_EQ(diff["runs"].size(), 1u);
  // A run is its first cell, its attribute and its text. Cell 12 * 80 + 40 = 1000 is column 40 of
  // row 12, and the two neighbours of equal colour share one run.
  EXPECT_EQ(diff["runs"][0], Json::array({12 * 80 + 40, 0x07, "AB"}));
}

TEST(WebNodes, TheRequestsOfThePageReadAndGarbageDoesNot) {
  const auto view = ReadBrowserRequest(R"({"t":"view","node":2})");
  ASSERT_TRUE(view);
  EXPECT_EQ(std::get<ViewRequest>(*view).node, 2);
  const auto keys = ReadBrowserRequest(R"({"t":"keys","node":1,"keys":["hé\r",35]})");
  ASSERT_TRUE(keys);
  const auto& read = std::get<KeysRequest>(*keys);
  EXPECT_EQ(read.node, 1);
  // Typed text is turned into code page 437, which makes é the byte 82. The number 35 is a key
  // code and not the character of that value, which the flag in the expected key tells apart.
  const std::vector<wire::Key> expected = {{'h'}, {0x82}, {'\r'}, {35, true, false}};
  EXPECT_EQ(read.keys, expected);
  // Each of these has to give an empty result and not an exception, broken JSON included. 300 does
  // not fit a byte, 0 is no key, and the Japanese text has no place in code page 437.
  const char* garbage[] = {
      "",
      "not json",
      "[]",
      R"({"t":"keys","node":1})",
      R"({"t":"keys","node":1,"keys":[300]})",
      R"({"t":"keys","node":1,"keys":[0]})",
      R"({"t":"keys","node":1,"keys":[{"a":1}]})",
      R"({"t":"keys","node":1,"keys":["日本"]})",
      R"({"t":"keys","node":"1","keys":[]})",
      R"({"t":"view","node":-1})",
      R"({"t":"shell","node":1})",
      R"({"node":1})",
  };
  for (const char* text : garbage) EXPECT_FALSE(ReadBrowserRequest(text)) << text;
}

}  // namespace
}  // namespace nimbtool::web
