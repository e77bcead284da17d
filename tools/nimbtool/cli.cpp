#include "cli.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "attach.h"
#include "board_writer.h"
#include "dump.h"
#include "errors.h"
#include "file_io.h"
#include "ral.h"

namespace nimbtool {

namespace {

constexpr const char* kMkboardHelp =
    "Writes CONFIG.RA, MODEM.RA, EXITINFO.BBS, DORINFO1.DEF, USERON.BBS, LIMITS.RA and "
    "LANGUAGE.RA into DIR.\n"
    "A description is a JSON object with the keys config, modem, exitinfo (objects of record "
    "fields by name), useron, limits, languages (arrays of such objects) and dorinfo "
    "({\"lines\": [...]} or {\"ComPort\": n}). A file given as null is left out. Values left out "
    "take defaults; given list entries start from zero bytes. \"raw\": {\"OFFSET\": byte or "
    "[bytes]} sets bytes by decimal offset. Strings are UTF-8, stored as code page 437.";

constexpr const char* kDumpHelp =
    "Prints every named field of a board file; the type comes from the file name (CONFIG.RA, "
    "MODEM.RA, EXITINFO.BBS, USERON.BBS, LIMITS.RA, LANGUAGE.RA) unless --type gives it. "
    "--json prints the file's part of a board description, which mkboard --from takes back.";

constexpr const char* kRalHelp =
    "A language file (.RAL) from a listing of one text a line: NUMBER COLOUR [keys] \"TEXT\". "
    "NUMBER is 1 to 65535, COLOUR 0 to 255 (0: none); keys marks a prompt whose first word is "
    "its answer keys (stored with a trailing 0xFF). TEXT is UTF-8, stored as code page 437, with "
    "the escapes \\\" \\\\ and \\xNN. Lines starting with # are comments; \"count N\" makes "
    "the count higher than the highest text. dump prints the same listing.";

constexpr const char* kAttachHelp =
    "PATH is a door's NIMB_CONSOLE_SOCKET: the door's local screen, its status line included, is "
    "drawn in this terminal, and the keys typed here reach the door as keys of its local "
    "keyboard (F1-F10, the ALT hotkeys, C to answer a page, the chat). Several consoles may "
    "watch one door. Ctrl-] detaches; the door never sees it, and goes on.\n"
    "PATH may be a directory: each door's socket in it is listed with the door's node and what "
    "it is doing.\n"
    "Only a door of your own user is attached to; the door takes only clients of its user.";

struct MkboardArgs {
  std::string dir;
  std::string from;
};

struct DumpArgs {
  std::string file;
  std::string type;
  bool json = false;
};

struct RalArgs {
  std::string texts;
  std::string out;
  std::string file;
  bool json = false;
};

Json ReadDescription(const std::string& from, std::istream& in) {
  const std::string text =
      from == "-" ? std::string(std::istreambuf_iterator<char>(in), {}) : ReadFileText(from);
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw DescriptionError(std::string("not JSON: ") + e.what());
  }
}

void RunMkboard(const MkboardArgs& args, std::istream& in) {
  if (args.from.empty()) return MakeBoard(args.dir, Json::object());
  try {
    MakeBoard(args.dir, ReadDescription(args.from, in));
  } catch (const DescriptionError& e) {
    throw DescriptionError((args.from == "-" ? "stdin" : args.from) + ": " + e.what());
  }
}

const FileFormat& FormatOf(const DumpArgs& args) {
  if (!args.type.empty()) return *FindFormatByKey(args.type);
  const std::string name = std::filesystem::path(args.file).filename().string();
  const FileFormat* format = FindFormatByFileName(name);
  if (!format) throw UsageError(args.file + ": unknown kind of file; give --type");
  return *format;
}

void RunDump(const DumpArgs& args, std::ostream& out, std::ostream& err) {
  const FileFormat& format = FormatOf(args);
  // As on the board, a name in the wrong letter case still finds the file.
  const std::filesystem::path path(args.file);
  const auto bytes = ReadFileBytes(EntryIgnoringCase(path.parent_path(), path.filename().string()));
  const RecordImages images = SplitRecords(format, bytes);
  for (const std::string& note : images.notes)
    err << "nimbtool: " << args.file << ": " << note << "\n";
  out << (args.json ? DumpJson(format, images).dump(2) + "\n" : DumpText(format, images));
}

// The file as named, or an entry of its directory whose name differs only in letter case.
std::filesystem::path EntryOnDisk(const std::string& file) {
  const std::filesystem::path path(file);
  return EntryIgnoringCase(path.has_parent_path() ? path.parent_path() : ".",
                           path.filename().string());
}

void RunRalBuild(const RalArgs& args, std::istream& in) {
  const bool fromStdin = args.texts == "-";
  const std::string listing =
      fromStdin ? std::string(std::istreambuf_iterator<char>(in), {}) : ReadFileText(args.texts);
  const std::string name = fromStdin ? "stdin" : args.texts;
  const RalListing texts = ParseRalListing(listing, name);
  std::vector<std::uint8_t> bytes;
  try {
    bytes = BuildRal(texts);
  } catch (const DescriptionError& e) {
    throw DescriptionError(name + ": " + e.what());
  }
  WriteFileBytes(EntryOnDisk(args.out), bytes);
}

void RunRalDump(const RalArgs& args, std::ostream& out, std::ostream& err) {
  const RalContents contents = ReadRal(ReadFileBytes(EntryOnDisk(args.file)));
  for (const std::string& note : contents.notes)
    err << "nimbtool: " << args.file << ": " << note << "\n";
  out << (args.json ? RalListingJson(contents.listing).dump(2) + "\n"
                    : RalListingText(contents.listing));
}

std::vector<std::string> TypeNames() {
  std::vector<std::string> names;
  for (const FileFormat& format : AllFormats()) names.emplace_back(format.key);
  return names;
}

}  // namespace

int RunNimbtool(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err) {
  CLI::App app("nimbtool: makes and shows the binary files of a RemoteAccess 2.x board",
               "nimbtool");
  app.require_subcommand(1);

  MkboardArgs mkboard;
  CLI::App* mkboardCommand = app.add_subcommand("mkboard", "write a test or demo board");
  mkboardCommand->footer(kMkboardHelp);
  mkboardCommand->add_option("DIR", mkboard.dir, "board directory, made when missing")->required();
  mkboardCommand->add_option("--from", mkboard.from, "board description (JSON file, - for stdin)");

  DumpArgs dump;
  CLI::App* dumpCommand = app.add_subcommand("dump", "show a board file field by field");
  dumpCommand->footer(kDumpHelp);
  dumpCommand->add_option("FILE", dump.file, "the file")->required();
  dumpCommand->add_flag("--json", dump.json, "print as a board description");
  dumpCommand->add_option("--type", dump.type, "kind of file")
      ->transform(CLI::IsMember(TypeNames(), CLI::ignore_case));

  RalArgs ral;
  CLI::App* ralCommand = app.add_subcommand("ral", "build or show a language file (.RAL)");
  ralCommand->footer(kRalHelp);
  ralCommand->require_subcommand(1);
  CLI::App* ralBuildCommand = ralCommand->add_subcommand("build", "write a .RAL from a listing");
  ralBuildCommand->add_option("TEXTS", ral.texts, "the listing (- for stdin)")->required();
  ralBuildCommand->add_option("OUT", ral.out, "the .RAL file to write")->required();
  CLI::App* ralDumpCommand = ralCommand->add_subcommand("dump", "print a .RAL as a listing");
  ralDumpCommand->add_option("FILE", ral.file, "the .RAL file")->required();
  ralDumpCommand->add_flag("--json", ral.json, "print as JSON");

  std::string attachPath;
  CLI::App* attachCommand =
      app.add_subcommand("attach", "be the sysop at a door's console from this terminal");
  attachCommand->footer(kAttachHelp);
  attachCommand->add_option("PATH", attachPath, "the door's console socket, or their directory")
      ->required();

  try {
    app.parse(argc, argv);
    if (*mkboardCommand) RunMkboard(mkboard, in);
    if (*dumpCommand) RunDump(dump, out, err);
    if (*ralBuildCommand) RunRalBuild(ral, in);
    if (*ralDumpCommand) RunRalDump(ral, out, err);
    if (*attachCommand) RunAttach(attachPath, out);
    return 0;
  } catch (const CLI::RequiredError& e) {
    if (app.remaining_size() == 0) return app.exit(e, out, err) == 0 ? 0 : 2;
    err << "nimbtool: unknown command " << app.remaining().front()
        << "; the commands are mkboard, dump, ral and attach (see --help)\n";
    return 2;
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? 0 : 2;
  } catch (const UsageError& e) {
    err << "nimbtool: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "nimbtool: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace nimbtool
