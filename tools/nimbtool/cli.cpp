#include "cli.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "board_writer.h"
#include "dump.h"
#include "errors.h"
#include "file_io.h"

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

struct MkboardArgs {
  std::string dir;
  std::string from;
};

struct DumpArgs {
  std::string file;
  std::string type;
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

  try {
    app.parse(argc, argv);
    if (*mkboardCommand) RunMkboard(mkboard, in);
    if (*dumpCommand) RunDump(dump, out, err);
    return 0;
  } catch (const CLI::RequiredError& e) {
    if (app.remaining_size() == 0) return app.exit(e, out, err) == 0 ? 0 : 2;
    err << "nimbtool: unknown command " << app.remaining().front()
        << "; the commands are mkboard and dump (see --help)\n";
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
