/*
 * Connects the sysop's terminal to a running door through its console socket, or lists the doors
 * whose sockets lie in a directory. RunAttach picks between the two by what the path is. Both
 * greet a door through ConsoleClient and read its welcome; attaching then runs a session until it
 * ends, while listing only prints the welcome. Failures surface as ConsoleError, which the listing
 * catches for each door.
 */
#include "attach.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <vector>

#include "attach_session.h"
#include "console_client.h"
#include "errors.h"

namespace nimbtool {

namespace {

namespace fs = std::filesystem;

// How long a door may take to welcome a client: it answers at its next look at the keyboard.
constexpr int kWelcomeMs = 5000;
// The same for a door that is only asked what it does, in a list of many.
constexpr int kListingWelcomeMs = 2000;

// lstat does not follow links, so a symbolic link to a socket is not counted as one.
bool IsSocket(const fs::path& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void Attach(const std::string& path, std::ostream& out) {
  ConsoleClient door(path, getuid(), kWelcomeMs);
  const nimb::SysopTerminal terminal = nimb::SysopTerminal::Choose("tty", false);
  if (!terminal.Present()) {
    throw ConsoleError("nimbtool attach draws the door's screen on a terminal, and has none.");
  }
  AttachSession::End end;
  {
    // The inner block destroys the session before anything below prints or throws; only its result
    // outlives it.
    AttachSession session(door, terminal);
    end = session.Run();
  }
  const std::string node = std::to_string(door.Welcome().node);
  switch (end) {
    case AttachSession::End::Detached:
    case AttachSession::End::Signal:
      out << "Detached from node " << node << ".\n";
      break;
    case AttachSession::End::DoorEnded:
      out << "The door on node " << node << " has ended.\n";
      break;
    case AttachSession::End::Damaged:
      throw ConsoleError("the door on node " + node +
                         " sent a screen that does not fit; detached.");
  }
}

}  // namespace

void RunAttach(const std::string& path, std::ostream& out) {
  std::error_code error;
  // With the error code, a path that is missing gives false instead of throwing, and goes on to
  // Attach.
  if (fs::is_directory(path, error)) {
    ListConsoles(path, out);
  } else {
    Attach(path, out);
  }
}

void ListConsoles(const std::string& dir, std::ostream& out) {
  std::vector<fs::path> sockets;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (IsSocket(entry.path())) sockets.push_back(entry.path());
  }
  // A directory that cannot be opened yields an empty loop, so without this test it would be
  // reported as having no sockets.
  if (error) throw ConsoleError("the directory " + dir + " cannot be read: " + error.message());
  if (sockets.empty()) {
    out << "No door's console socket in " << dir << ".\n";
    return;
  }
  // Directory order is unspecified; sorting keeps the list stable between runs.
  std::sort(sockets.begin(), sockets.end());
  for (const fs::path& socket : sockets) {
    out << socket.filename().string() << "  ";
    // Caught per socket, so one door that fails to answer gets its reason on its own line and the
    // rest are still listed.
    try {
      const ConsoleClient door(socket.string(), getuid(), kListingWelcomeMs);
      const auto& welcome = door.Welcome();
      out << "node " << welcome.node << "  "
          << (welcome.activity.empty() ? std::string("(says nothing)") : welcome.activity) << "\n";
    } catch (const ConsoleError& e) {
      // The line names the socket already.
      std::string why = e.what();
      // Must match the start of ConsoleClient's messages; one that begins differently is printed
      // whole.
      const std::string named = "the console socket " + socket.string() + " ";
      if (why.starts_with(named)) why.erase(0, named.size());
      out << why << "\n";
    }
  }
}

}  // namespace nimbtool
