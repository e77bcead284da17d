/*
 * Words file errors for the sysop, naming the host path and adding the DOS path where a drive
 * letter makes it informative. SysopPath gives the path alone, the FileProblem overloads add the
 * reason, and the FailOnFile overloads throw that text as a RuntimeFailure. Each text checks for
 * an unmapped drive before asking Os for the host path.
 */
#include "platform/file_problem.h"

#include <cctype>

#include "platform/os.h"
#include "support/failures.h"

namespace nimb {

namespace {

// A path on a drive that has no NIMB_DRIVE_<X>: the host path cannot be known.
bool OnUnmappedDrive(Os& os, std::string_view dosPath) {
  if (dosPath.size() < 2 || dosPath[1] != ':') return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
  const auto root = os.GetEnv(std::string("NIMB_DRIVE_") + letter);
  return !root || root->empty();
}

// Reads the first character unchecked, so call it only once OnUnmappedDrive has answered true. For
// d:\x.dat the text names drive D and NIMB_DRIVE_D.
std::string UnmappedDrive(std::string_view dosPath) {
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
  return std::string(dosPath) + " (drive " + letter + ": is not mapped: set NIMB_DRIVE_" + letter +
         " to its directory)";
}

// The DOS form tells the sysop something only where a drive mapping stands behind it; a path
// off the drives is the host path in capitals.
bool WorthShowing(std::string_view dosPath, const std::string& host) {
  return dosPath.size() >= 2 && dosPath[1] == ':' && host != dosPath;
}

}  // namespace

std::string DosErrorText(int error) {
  switch (error) {
    case kDosFileNotFound:
      return "no such file";
    case kDosPathNotFound:
      return "no such directory";
    case kDosAccessDenied:
      return "permission denied, a directory, or locked by another node";
    case kDosReadError:
      return "read error";
    case kDosWriteError:
      return "write error (disk full or not writable)";
    case kDosFileNotOpen:
      return "not open";
    case kDosInvalidNumber:
      return "not a number";
    default:
      return "error " + std::to_string(error);
  }
}

std::string SysopPath(Os& os, std::string_view dosPath) {
  // Without a mapping there is no host path to show, so the advice to set one takes its place.
  if (OnUnmappedDrive(os, dosPath)) return UnmappedDrive(dosPath);
  const std::string host = os.HostPath(dosPath);
  if (!WorthShowing(dosPath, host)) return host;
  return host + " [" + std::string(dosPath) + "]";
}

std::string FileProblem(Os& os, std::string_view dosPath, std::string_view why) {
  if (OnUnmappedDrive(os, dosPath)) return UnmappedDrive(dosPath) + ": " + std::string(why);
  const std::string host = os.HostPath(dosPath);
  const auto slash = host.find_last_of('/');
  // /srv/doors/x.dat reads "x.dat in /srv/doors". For a file directly under the root the slash is
  // at 0, and one character is kept so that the directory reads "/".
  std::string line = slash == std::string::npos
                         ? host
                         : host.substr(slash + 1) + " in " + host.substr(0, slash ? slash : 1);
  line += ": " + std::string(why);
  if (WorthShowing(dosPath, host)) line += " [" + std::string(dosPath) + "]";
  return line;
}

std::string FileProblem(Os& os, std::string_view dosPath, int error) {
  return FileProblem(os, dosPath, DosErrorText(error));
}

std::string FileProblem(Os& os, std::string_view dosPath, const OpenResult& failed) {
  // The cause recorded by the failed open is preferred; the general text for the error number
  // serves only when there is none.
  if (failed.cause.empty()) return FileProblem(os, dosPath, failed.error);
  return FileProblem(os, dosPath, failed.cause);
}

void FailOnFile(Os& os, std::string_view dosPath, int error, SourcePlace where) {
  // The number travels beside the text, so a handler can still tell failures apart by code.
  throw RuntimeFailure(error, FileProblem(os, dosPath, error), where);
}

void FailOnFile(Os& os, std::string_view dosPath, const OpenResult& failed, SourcePlace where) {
  throw RuntimeFailure(failed.error, FileProblem(os, dosPath, failed), where);
}

}  // namespace nimb
