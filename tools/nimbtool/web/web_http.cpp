/*
 * Decides from plain strings whether a request's Host and Origin belong to the site, and picks its
 * token and client address out of the URL and headers. A SiteAddress is made once from a public
 * URL or from the listening address; HostAllowed compares against it, and OriginAllowed checks the
 * scheme and leaves the rest to HostAllowed. Names are kept and compared in lower case.
 */
#include "web/web_http.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace nimbtool::web {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Lower-case hex digits only, 1 to 128 of them; capitals are refused.
bool IsToken(std::string_view text) {
  return !text.empty() && text.size() <= 128 &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::optional<SiteAddress> SiteOfUrl(std::string_view url) {
  SiteAddress site;
  for (const std::string_view scheme : {"https", "http"}) {
    const std::string prefix = std::string(scheme) + "://";
    if (Lower(url.substr(0, prefix.size())) == prefix) {
      site.scheme = scheme;
      url.remove_prefix(prefix.size());
      break;
    }
  }
  if (site.scheme.empty()) return std::nullopt;
  if (url.ends_with('/')) url.remove_suffix(1);
  if (url.empty() || url.find_first_of("/?#@ \t") != std::string_view::npos) return std::nullopt;
  site.host = Lower(url);
  return site;
}

bool IsLoopback(const std::string& address) {
  in_addr v4{};
  // In host order the first octet is the top byte, so the shift leaves it alone: 0x7F000001 gives
  // 127, and the whole 127 block counts as loopback.
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

SiteAddress SiteOfListen(const std::string& address, unsigned short port, bool tls) {
  SiteAddress site;
  site.scheme = tls ? "https" : "http";
  const std::string suffix = ":" + std::to_string(port);
  // Only an IPv6 address holds a colon, and it needs brackets to keep its own colons apart from
  // the port's: "::1" with port 8023 becomes "[::1]:8023".
  const bool v6 = address.find(':') != std::string::npos;
  site.host = (v6 ? "[" + address + "]" : address) + suffix;
  // A browser on this machine may use any of these names for the same listener, and it sends the
  // one it used as Host.
  if (IsLoopback(address))
    site.aliases = {"localhost" + suffix, "127.0.0.1" + suffix, "[::1]" + suffix};
  return site;
}

bool HostAllowed(const SiteAddress& site, std::string_view host) {
  // The port is part of the comparison and no default is filled in: a site "board.example.org"
  // does not match "board.example.org:443".
  const std::string asked = Lower(Trimmed(host));
  if (asked == site.host) return true;
  return std::find(site.aliases.begin(), site.aliases.end(), asked) != site.aliases.end();
}

bool OriginAllowed(const SiteAddress& site, std::string_view origin) {
  const std::string prefix = site.scheme + "://";
  const std::string asked = Lower(Trimmed(origin));
  // An empty Origin, the "null" a browser sends for an opaque one, and the right host under the
  // other scheme all end here.
  if (!asked.starts_with(prefix)) return false;
  return HostAllowed(site, std::string_view(asked).substr(prefix.size()));
}

std::optional<std::string> LinkToken(std::string_view target) {
  const auto query = target.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    const auto end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    if (pair.starts_with("token=")) {
      const std::string_view token = pair.substr(6);
      return std::string(token);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::string> CookieToken(std::string_view cookies) {
  while (!cookies.empty()) {
    const auto end = cookies.find(';');
    // Browsers put a blank after each semicolon, which would otherwise become part of the next
    // cookie's name.
    const std::string_view pair = Trimmed(cookies.substr(0, end));
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == kCookieName) {
      const std::string_view token = pair.substr(equals + 1);
      // A value of the wrong form is passed over rather than ending the search, so a later cookie
      // of the same name can still count.
      if (IsToken(token)) return std::string(token);
    }
    if (end == std::string_view::npos) break;
    cookies.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::string TokenCookie(const std::string& token, bool secure) {
  // Without Expires or Max-Age the cookie lasts for the browser's session. Secure is left out on
  // plain HTTP, where a browser would commonly refuse to keep or return such a cookie.
  return std::string(kCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict" +
         (secure ? "; Secure" : "");
}

std::string ClientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::string& trustedProxy) {
  // The header counts only when the peer itself is the proxy; from anyone else it is the client's
  // own claim and could name any address.
  if (trustedProxy.empty() || peer != trustedProxy || Trimmed(forwardedFor).empty()) return peer;
  // A proxy appends at the end, so of "a, b" only "b" is its word; "a" may have come with the
  // request.
  const auto last = forwardedFor.rfind(',');
  const std::string_view added =
      Trimmed(last == std::string_view::npos ? forwardedFor : forwardedFor.substr(last + 1));
  // Only an address is taken: what else a header holds goes no further, not into the log.
  in6_addr any{};
  // inet_pton needs a terminated string, which a string_view does not promise. Its result in `any`
  // is not used; an in6_addr has room for both kinds of address.
  const std::string text(added);
  if (inet_pton(AF_INET, text.c_str(), &any) == 1 || inet_pton(AF_INET6, text.c_str(), &any) == 1) {
    return text;
  }
  return peer;
}

std::vector<std::pair<std::string, std::string>> SecurityHeaders(bool tls) {
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Security-Policy",
       "default-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Cache-Control", "no-store"},
      {"Referrer-Policy", "no-referrer"},
  };
  // The age is in seconds: 365 days of 86400.
  if (tls) headers.emplace_back("Strict-Transport-Security", "max-age=31536000");
  return headers;
}

std::string_view TargetPath(std::string_view target) {
  // Without a '?' find returns npos, and substr then takes the whole target.
  return target.substr(0, target.find('?'));
}

}  // namespace nimbtool::web
