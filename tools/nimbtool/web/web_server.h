// `nimbtool web`: the sysop's console of every node of one board in a browser. One connection
// per running node's console (NIMB_CONSOLE_SOCKET with *N for the node, nodes 1 to --nodes),
// which asks for the node's screen only while some browser shows that node; what the doors say
// is fanned out to the browsers over WebSockets, each with a bounded queue, so a slow browser
// never stops the server reading the doors. The page (HTML, CSS, JavaScript) is compiled in.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace nimbtool::web {

struct WebOptions {
  std::string listen = "127.0.0.1";
  unsigned short port = 8023;
  std::string socketPattern;  // empty: NIMB_CONSOLE_SOCKET
  int nodes = 1;
  std::string tokenFile;  // empty: $XDG_STATE_HOME/nimbtool/web.tokens
  std::string certificate;
  std::string key;
  std::string publicUrl;
  std::string trustedProxy;
  bool insecureHttp = false;
  bool newToken = false;
  std::size_t maxBrowsers = 16;
};

// The token file the options name, or the default one.
std::string TokenFileOf(const WebOptions& options);

// Serves until a termination signal (0) or fails to start (UsageError, FileError). The links
// go to `out` when the tokens are made; the journal's lines (attach, detach, refusal) to `log`.
// With newToken it renews the tokens, prints the links and returns.
int RunWeb(const WebOptions& options, std::ostream& out, std::ostream& log);

}  // namespace nimbtool::web
