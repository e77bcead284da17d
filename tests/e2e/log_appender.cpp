// One node's share of the concurrent-nodes test: appends COUNT lines to each log given, through
// the door's own file layer and the way the door's log writers do it (the file opened to
// append, each line one write), and rewrites the node's USERDOES file as often.
//   log_appender NODE COUNT USERDOES LOG...
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/posix_os.h"

namespace {

bool Write(nimb::Os& os, const std::string& path, nimb::Disposition disposition,
           const std::string& line) {
  nimb::OpenResult opened =
      os.Open(os.DosForm(path), nimb::FileAccess::Write, nimb::ShareMode::DenyNone, disposition);
  return opened && opened.file->Write(line.data(), line.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string node = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::string userDoes = argv[3];
  const std::vector<std::string> logs(argv + 4, argv + argc);
  nimb::PosixOs os;
  // Lines long enough that a torn write would show: the node, the number, and a filler that
  // names the node again at its end.
  const std::string filler(120, static_cast<char>('A' + std::atoi(node.c_str()) % 26));
  for (long i = 0; i < count; ++i) {
    const std::string line =
        "node " + node + " line " + std::to_string(i) + " " + filler + " " + node + "\r\n";
    for (const std::string& log : logs) {
      if (!Write(os, log, nimb::Disposition::CreateOrAppend, line)) return 1;
    }
    if (!Write(os, userDoes, nimb::Disposition::CreateTruncate, line)) return 1;
  }
  return 0;
}
