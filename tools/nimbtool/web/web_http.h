// The rules of `nimbtool web`'s HTTP side that need no network: which Host and Origin are the
// site's own, where a request's token and address come from, and the headers every answer
// carries.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbtool::web {

inline constexpr std::string_view kCookieName = "nimb_web";

// The site as browsers reach it: its scheme and its host with the port.
struct SiteAddress {
  std::string scheme;  // "http" or "https"
  std::string host;    // "board.example.org", "127.0.0.1:8023"
  // Loopback names of the same port are the site too ("localhost:8023", "[::1]:8023").
  std::vector<std::string> aliases;
};

// The site of a --public-url ("https://board.example.org/" or with a port); nullopt when it is
// no http(s) URL of a host alone.
std::optional<SiteAddress> SiteOfUrl(std::string_view url);
// The site of the address and port listened on, with its loopback names when it is loopback.
SiteAddress SiteOfListen(const std::string& address, unsigned short port, bool tls);
// The address is one of this machine's loopback addresses (127.0.0.0/8, ::1).
bool IsLoopback(const std::string& address);

bool HostAllowed(const SiteAddress& site, std::string_view host);
bool OriginAllowed(const SiteAddress& site, std::string_view origin);

// The token of a link ("/?token=..."), and the target without it.
std::optional<std::string> LinkToken(std::string_view target);
// The token of the site's cookie in a Cookie header.
std::optional<std::string> CookieToken(std::string_view cookies);
// The Set-Cookie value that keeps `token`: HttpOnly, SameSite=Strict, Secure when `secure`.
std::string TokenCookie(const std::string& token, bool secure);

// Who asked: the peer, or behind a trusted proxy (the peer is `trustedProxy`) the address the
// proxy added last to X-Forwarded-For.
std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::string& trustedProxy);

// The headers every answer carries; HSTS when `tls`.
std::vector<std::pair<std::string, std::string>> SecurityHeaders(bool tls);

// The path of a request's target, without its query.
std::string_view TargetPath(std::string_view target);

}  // namespace nimbtool::web
