/*
 * Defines nimbtool's command line in one place, runs the command chosen on it and turns the
 * outcome into an exit code. RunNimbtool builds a CommandLine, whose constructor binds arguments
 * and options to plain structs; parsing fills these, and the function of the chosen command reads
 * its struct. Most failures travel as exceptions to the handlers at the end of RunNimbtool, where
 * they become a message and a code, while check and web return codes of their own.
 * DescribeNimbtool builds the same CommandLine without parsing and walks its definitions, so the
 * manual page and --help share one source.
 */
#include "cli.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "attach.h"
#include "board_check.h"
#include "board_writer.h"
#include "dorinfo.h"
#include "drop_file_writer.h"
#include "dump.h"
#include "errors.h"
#include "file_io.h"
#include "language_file.h"
#include "platform/caller_charset.h"
#include "ral.h"
#include "support/text.h"
#include "templates.h"
#include "web/web_server.h"

namespace nimbtool {

namespace {

// CLI11 prints this after the options as the command's footer, and DescribeCommands copies it into
// the manual's data, so one wording serves both. The adjacent literals join into one string: a
// piece that ends inside a sentence needs its own trailing space, and \n starts a new paragraph.
constexpr const char* kMkboardHelp =
    "Writes into DIR: CONFIG.RA, MODEM.RA, EXITINFO.BBS, DORINFO1.DEF, USERON.BBS, LIMITS.RA, "
    "LANGUAGE.RA and ENGLISH.RAL, the language file that the default language list names and "
    "the door falls back to, with the door's texts compiled from --language LISTING (see ral "
    "--help; the sample listing of the sources by default), and PAGESTAT.RA holding 3: the "
    "sysop may be paged at every minute of the day (the paging hours 00:00-23:59 of CONFIG.RA "
    "leave out 00:00 and 23:59, as the door compares them strictly). Files of those names "
    "already in DIR are replaced, whatever the letter case of their names.\n"
    "A description is a JSON object with the keys config, modem, exitinfo (objects of record "
    "fields by name), useron, limits, languages (arrays of such objects), dorinfo "
    "({\"lines\": [...]} or {\"ComPort\": n}) and pagestat (1: the paging hours decide, 2: "
    "paging off, 3: at any hour). A file given as null is left out. Values left out "
    "take defaults; given list entries start from zero bytes; \"languages\": null leaves out "
    "LANGUAGE.RA and ENGLISH.RAL. \"raw\": {\"OFFSET\": byte or "
    "[bytes]} sets bytes by decimal offset. Strings are UTF-8, stored as code page 437.\n"
    "With --door32, --doorsys or --dorinfo, DIR gets that drop file alone, for a board that "
    "gives the door no CONFIG.RA; the description's \"caller\" object names its values: name, "
    "alias, location, security, minutes, emulation (ansi, avatar, plain), node, connection "
    "(local, serial, telnet), handle (DOOR32.SYS: the line's descriptor), port (the COM port "
    "of a remote caller), baud, screen_length, bbs, sysop.";

// The file names are spelled out here and again in FormatOf's message, while the kinds --type
// accepts are gathered from AllFormats. A new record format therefore needs both texts changed by
// hand.
constexpr const char* kDumpHelp =
    "Prints every named field of a board file; the type comes from the file name (CONFIG.RA, "
    "MODEM.RA, EXITINFO.BBS, USERON.BBS, LIMITS.RA, LANGUAGE.RA, DORINFO1.DEF) unless --type "
    "gives it. --json prints the file's part of a board description, which mkboard --from "
    "takes back. A language file (.RAL) is shown by ral dump.";

// DORINFO1.DEF is lines of text, not records: dump reads it apart from the record files.
constexpr const char* kDorinfoType = "dorinfo";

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

constexpr const char* kCheckHelp =
    "Looks at a board as the door will find it when the board starts it in BOARD-DIR (a "
    "node's directory), with the door directory DOOR-DIR (default: NIMB_DOORDIR, else the "
    "program's own), the settings of this environment (RA, NIMB_DRIVE_<X>, NIMB_COM<n>, "
    "NIMB_DROPFILE, NIMB_CHARSET, NIMB_SPEAKER) and the options the board's menu line gives "
    "zombrel (--dropfile, --line, --charset). One line each: the board and its drop file, the "
    "CONFIG.RA version, where EXITINFO.BBS is taken from, the log paths, the caller's line and "
    "character set, the pager's files, the speaker, and whether the sysop can be paged now. "
    "Each mistake is said in lines that start with PROBLEM; the exit code is 1 when there is "
    "one.";

constexpr const char* kWebHelp =
    "Serves the sysop's console of every node of one board to a browser, a phone's included: "
    "a list of the nodes (idle, a caller in the door with the minutes left, paging since when "
    "and why, in chat), a banner and a notification when a caller pages, the page's tone "
    "through the browser's speaker, and each node's screen with its status rows, where the "
    "keys and a bar of buttons (Answer, Refuse, Hang up, the status pages, ESC, Alt) act as "
    "the sysop's keys. Run it as the board's user: the doors take console clients of their own "
    "user only.\n"
    "The nodes are found at --socket (default: NIMB_CONSOLE_SOCKET, as the doors have it; *N "
    "stands for the node) for nodes 1 to --nodes; a node whose socket does not answer is idle. "
    "It listens on 127.0.0.1 port 8023 unless told otherwise; an address that other machines "
    "reach is refused without TLS (--certificate and --key) unless --insecure-http. Behind a "
    "reverse proxy, --public-url names the address browsers use (its Host and Origin are the "
    "only ones taken) and --trusted-proxy the proxy whose X-Forwarded-For is believed.\n"
    "When it makes the tokens (a file of mode 0600, --token-file, default "
    "$XDG_STATE_HOME/nimbtool/web.tokens), it prints two links once: the sysop's and a "
    "view-only one. The first visit swaps the link's token for a cookie. --new-token makes "
    "new tokens, prints their links and ends; a running nimbtool web then detaches every "
    "browser of the old ones. Each board served needs a token file of its own.\n"
    "Keys from a browser start no program and no shell (ALT-J, command macros) unless the "
    "door runs with NIMB_CONSOLE_PROGRAMS=1. It logs to stderr one line per attach, detach and "
    "refusal, with the address and never a token, and ends on SIGINT or SIGTERM.";

// `doorDir` stays empty when DOOR-DIR is not given, and CheckBoard receives it that way.
struct CheckArgs {
  std::string boardDir;
  std::string doorDir;
  CheckCommandLine commandLine;
};

// Problems found are a result, not an exception: they go to `out` with the report, and the exit
// code is returned directly. With report.problems at 2 the last line is "2 problem(s) found" and
// the code 1, the same code a failed file gives, so only the output tells the two apart.
int RunCheck(const CheckArgs& args, std::ostream& out) {
  const CheckReport report = CheckBoard(args.boardDir, args.doorDir, args.commandLine);
  for (const std::string& line : report.lines) out << line << "\n";
  out << (report.problems == 0 ? "no problems found"
                               : std::to_string(report.problems) + " problem(s) found")
      << "\n";
  return report.problems == 0 ? 0 : 1;
}

// `from` is empty when no description is given and "-" for standard input. The parser lets at most
// one of the three flags be set; with none set, the full board is written.
struct MkboardArgs {
  std::string dir;
  std::string from;
  std::string language;  // empty: the default listing
  bool door32 = false;
  bool doorSys = false;
  bool dorInfo = false;
};

// `type` is empty without --type; otherwise it holds one of TypeNames in exactly that spelling, so
// it can be compared without regard to how the user typed it.
struct DumpArgs {
  std::string file;
  std::string type;
  bool json = false;
};

// Shared by two commands of which one runs: ral build fills `texts` and `out`, ral dump fills
// `file` and `json`.
struct RalArgs {
  std::string texts;
  std::string out;
  std::string file;
  bool json = false;
};

// Reads the stream to its end for "-". A syntax error of the JSON library is turned into a
// DescriptionError, the type RunMkboard catches to put the source's name in front: broken JSON on
// standard input is reported as "stdin: not JSON: ...". Only the syntax is judged here; what the
// keys mean is left to the board builders.
Json ReadDescription(const std::string& from, std::istream& in) {
  const std::string text =
      from == "-" ? std::string(std::istreambuf_iterator<char>(in), {}) : ReadFileText(from);
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw DescriptionError(std::string("not JSON: ") + e.what());
  }
}

// A fault of the language listing, which names the listing and not the description.
class ListingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> LanguageFileOf(const MkboardArgs& args) {
  try {
    // The second argument tells LanguageFileFrom whether the listing is the default one or the
    // user's.
    if (args.language.empty()) return LanguageFileFrom(DefaultLanguageListing(), true);
    return LanguageFileFrom(args.language, false);
  } catch (const DescriptionError& e) {
    // This runs inside RunMkboard's try block, which prefixes each DescriptionError with the
    // description's name. Left as it was, a fault in the listing would be blamed on, say,
    // board.json; the other type passes that handler by.
    throw ListingError(e.what());
  }
}

// A board of today's kind: only the drop file, from the description's caller.
void RunMkDropFileBoard(const MkboardArgs& args, const Json& description) {
  // Refused rather than ignored, as a drop-file board has no ENGLISH.RAL for the listing to go
  // into. The description has been read by now, so a fault in its JSON is reported before this
  // one.
  if (!args.language.empty()) throw UsageError("--language makes no sense for a drop-file board");
  // DorInfo is what remains when the other two flags are off, so the caller must have made sure
  // that one of the three is set.
  const DropFileBoard kind = args.door32    ? DropFileBoard::Door32
                             : args.doorSys ? DropFileBoard::DoorSys
                                            : DropFileBoard::DorInfo;
  MakeDropFileBoard(args.dir, kind, description);
}

// Chooses between the full board and the drop-file board, and names the description in its faults.
void RunMkboard(const MkboardArgs& args, std::istream& in) {
  // Nothing is read yet: the listing is loaded when BuildBoard asks for it, so a drop-file board,
  // or a description whose languages is null, never touches it. Capturing `args` by reference
  // holds because the call is over before this function returns.
  const LanguageFileSource languageFile = [&args] { return LanguageFileOf(args); };
  const bool dropFileBoard = args.door32 || args.doorSys || args.dorInfo;
  try {
    // Without --from the description is an empty object, not null: every value is left out and
    // takes its default.
    const Json description = args.from.empty() ? Json::object() : ReadDescription(args.from, in);
    if (dropFileBoard) return RunMkDropFileBoard(args, description);
    MakeBoard(args.dir, description, languageFile);
  } catch (const DescriptionError& e) {
    // There is no file to name when the defaults alone were used, so the exception goes on
    // unchanged.
    if (args.from.empty()) throw;
    throw DescriptionError((args.from == "-" ? "stdin" : args.from) + ": " + e.what());
  }
}

// Works byte by byte, so the result has the length of `text` and positions in the two correspond.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = nimb::UpCaseChar(c);
  return upper;
}

// `end` must be given in upper case, since only `text` is converted: ".ral" would match nothing.
// The length is compared first because a shorter `text` would make the subtraction wrap around and
// substr throw.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && UpperCase(text.substr(text.size() - end.size())) == end;
}

// DORINFO1.DEF, or the DORINFOn.DEF of another node.
bool IsDorinfoName(std::string_view name) {
  constexpr std::string_view kStem = "DORINFO";
  // The stem has 7 characters and ".DEF" has 4, so a name needs at least 12 to leave room for a
  // node number: DORINFO1.DEF passes, DORINFO.DEF with its 11 does not.
  if (name.size() <= kStem.size() + 4 || !EndsWithIgnoringCase(name, ".DEF") ||
      UpperCase(name.substr(0, kStem.size())) != kStem) {
    return false;
  }
  // Cuts out what stands between stem and extension: for DORINFO12.DEF, of 13 characters, 13 - 7 -
  // 4 = 2 of them from position 7, "12". The length check above keeps this from being empty, which
  // the digit test below would accept.
  const std::string_view node = name.substr(kStem.size(), name.size() - kStem.size() - 4);
  return node.find_first_not_of("0123456789") == std::string_view::npos;
}

// The kinds of file dump reads, for a message: "config, modem, ... or dorinfo".
std::string KindList() {
  std::string list;
  for (const FileFormat& format : AllFormats()) list += std::string(format.key) + ", ";
  // Takes off the ", " after the last key, so that " or dorinfo" can follow. This counts on
  // AllFormats having at least one entry: on an empty string the position would wrap around and
  // erase would throw.
  list.erase(list.size() - 2);
  return list + " or " + kDorinfoType;
}

// Finds the record format of a dump; a given type outranks the file's name. Call it only after
// IsDorinfoDump has said no, since dorinfo is among the types the parser admits but is no record
// format.
const FileFormat& FormatOf(const DumpArgs& args) {
  // No null check is needed for a key out of AllFormats: the parser refuses other words, and
  // dorinfo has been taken aside by RunDump.
  if (!args.type.empty()) return *FindFormatByKey(args.type);
  const std::string name = std::filesystem::path(args.file).filename().string();
  const FileFormat* format = FindFormatByFileName(name);
  if (format) return *format;
  // Recognised just to point to the command that reads it. With --type given, this line is not
  // reached and the file is read as the kind named.
  if (EndsWithIgnoringCase(name, ".RAL")) {
    throw UsageError(args.file + ": a language file, which ral dump shows: nimbtool ral dump " +
                     args.file);
  }
  throw UsageError(args.file +
                   ": not a file dump knows by its name (CONFIG.RA, MODEM.RA, EXITINFO.BBS, "
                   "USERON.BBS, LIMITS.RA, LANGUAGE.RA, DORINFO1.DEF); give its kind with --type " +
                   KindList());
}

// As on the board, the file as named, or an entry of its directory whose name differs only in
// letter case.
std::filesystem::path EntryOnDisk(const std::string& file) {
  const std::filesystem::path path(file);
  // A bare name has an empty parent path, so the current directory is searched instead:
  // "CONFIG.RA" is looked up in ".", "node1/config.ra" in "node1".
  return EntryIgnoringCase(path.has_parent_path() ? path.parent_path() : ".",
                           path.filename().string());
}

std::vector<std::uint8_t> ReadBoardFile(const std::string& file) {
  return ReadFileBytes(EntryOnDisk(file));
}

// An explicit type decides alone, in both directions: DORINFO1.DEF with another kind goes to the
// record formats, and a file of any name with dorinfo is read as lines.
bool IsDorinfoDump(const DumpArgs& args) {
  if (!args.type.empty()) return args.type == kDorinfoType;
  return IsDorinfoName(std::filesystem::path(args.file).filename().string());
}

void RunDorinfoDump(const DumpArgs& args, std::ostream& out) {
  const std::vector<std::string> lines = DorinfoLines(ReadBoardFile(args.file));
  // dump(2) indents by two spaces and ends without a newline, so one is added; the text form is
  // written as it comes.
  out << (args.json ? DumpDorinfoJson(lines).dump(2) + "\n" : DumpDorinfoText(lines));
}

// Splits the file into records and prints them as text or JSON. Notes go to `err` with the file's
// name, which keeps `out` a pure description that mkboard --from can take back.
void RunDump(const DumpArgs& args, std::ostream& out, std::ostream& err) {
  // Has to come before FormatOf, which deals with record files alone.
  if (IsDorinfoDump(args)) return RunDorinfoDump(args, out);
  const FileFormat& format = FormatOf(args);
  const RecordImages images = SplitRecords(format, ReadBoardFile(args.file));
  for (const std::string& note : images.notes)
    err << "nimbtool: " << args.file << ": " << note << "\n";
  out << (args.json ? DumpJson(format, images).dump(2) + "\n" : DumpText(format, images));
}

void RunRalBuild(const RalArgs& args, std::istream& in) {
  const bool fromStdin = args.texts == "-";
  const std::string listing =
      fromStdin ? std::string(std::istreambuf_iterator<char>(in), {}) : ReadFileText(args.texts);
  // The listing is compiled while the arguments are evaluated, before WriteFileBytes starts, so a
  // fault in it leaves an existing file as it was. EntryOnDisk makes OUT match an entry that
  // differs in letter case, so "ENGLISH.RAL" replaces an english.ral instead of adding a second
  // file.
  WriteFileBytes(EntryOnDisk(args.out),
                 CompileRalListing(listing, fromStdin ? "stdin" : args.texts));
}

// Keeps notes apart from the listing as RunDump does, so that without --json the output can be fed
// to ral build again.
void RunRalDump(const RalArgs& args, std::ostream& out, std::ostream& err) {
  const RalContents contents = ReadRal(ReadFileBytes(EntryOnDisk(args.file)));
  for (const std::string& note : contents.notes)
    err << "nimbtool: " << args.file << ": " << note << "\n";
  out << (args.json ? RalListingJson(contents.listing).dump(2) + "\n"
                    : RalListingText(contents.listing));
}

// The words --type accepts: the record formats' keys and dorinfo, in the order KindList names
// them.
std::vector<std::string> TypeNames() {
  std::vector<std::string> names;
  for (const FileFormat& format : AllFormats()) names.emplace_back(format.key);
  names.emplace_back(kDorinfoType);
  return names;
}

// nimbtool's commands as CLI11 parses them, with what each takes.
struct CommandLine {
  explicit CommandLine(const std::string& templateDir);

  CLI::App app{"nimbtool: makes and shows the binary files of a RemoteAccess 2.x board",
               "nimbtool"};
  // CLI11 keeps references to these members and writes to them while parsing. They must stay where
  // they are from construction until the chosen command has run. A member's value before parsing
  // is what its command sees when the option is not given.
  MkboardArgs mkboard;
  std::string newdoorDir;
  DumpArgs dump;
  RalArgs ral;
  std::string attachPath;
  CheckArgs check;
  web::WebOptions webOptions;
  // `app` owns the commands, and these pointers last as long as it does. Tested as a bool, a
  // command tells whether it was on the parsed command line. The ral command itself has no pointer
  // here, because it requires build or dump, and those are what gets run.
  CLI::App* mkboardCommand = nullptr;
  CLI::App* newdoorCommand = nullptr;
  CLI::App* dumpCommand = nullptr;
  CLI::App* ralBuildCommand = nullptr;
  CLI::App* ralDumpCommand = nullptr;
  CLI::App* attachCommand = nullptr;
  CLI::App* checkCommand = nullptr;
  CLI::App* webCommand = nullptr;
};

// The commands, their arguments and options, and what each says of itself; `templateDir` is how
// the help names the templates' directory.
CommandLine::CommandLine(const std::string& templateDir) {
  // Exactly one command: with none, parsing throws the RequiredError that RunNimbtool handles
  // first.
  app.require_subcommand(1);
  app.set_version_flag("--version", "nimbtool " ZOMBREL_VERSION " (nimb " NIMB_VERSION ")",
                       "show the version and exit");

  mkboardCommand = app.add_subcommand("mkboard", "write a test or demo board");
  mkboardCommand->footer(kMkboardHelp);
  mkboardCommand->add_option("DIR", mkboard.dir, "board directory, made when missing")->required();
  mkboardCommand->add_option("--from", mkboard.from, "board description (JSON file, - for stdin)")
      ->type_name("FILE");
  // `templateDir` serves only the wording. Without the option mkboard.language stays empty, and
  // LanguageFileOf then picks the default listing.
  mkboardCommand
      ->add_option("--language", mkboard.language,
                   "listing of the texts of ENGLISH.RAL (default: " + templateDir + "/ENGLISH.TXT)")
      ->type_name("LISTING");
  CLI::Option* door32 = mkboardCommand->add_flag(
      "--door32", mkboard.door32, "a board of today's kind: DOOR32.SYS alone (see below)");
  CLI::Option* doorSys =
      mkboardCommand->add_flag("--doorsys", mkboard.doorSys, "DOOR.SYS alone, its 52 lines");
  CLI::Option* dorInfo = mkboardCommand->add_flag(
      "--dorinfo", mkboard.dorInfo, "DORINFO1.DEF alone, its 13 lines, without CONFIG.RA");
  // CLI11 applies an exclusion in both directions, and excludes returns the option it was called
  // on, so these two statements cover all three pairs. RunMkDropFileBoard relies on it: given two
  // flags, it would take the first in its own order and drop the other silently.
  door32->excludes(doorSys)->excludes(dorInfo);
  doorSys->excludes(dorInfo);

  newdoorCommand =
      app.add_subcommand("newdoor", "make a door directory (NIMB_DOORDIR) from the templates");
  newdoorCommand->footer(
      "Writes into DIR: DIE_ZOMB.CFG, the ANSIS screens and frames, nimb.toml, an empty "
      "NOPAGE.DAT with NOPAGE.DAT.sample beside it, and an empty ZOMB.LOG, from " +
      templateDir +
      ". Each door (each board the program serves) gets a directory of its own; point the "
      "door to it with NIMB_DOORDIR=DIR. A directory that holds a DIE_ZOMB.CFG already is "
      "left as it is.");
  newdoorCommand->add_option("DIR", newdoorDir, "the door directory, made when missing")
      ->required();

  dumpCommand = app.add_subcommand("dump", "show a board file field by field");
  dumpCommand->footer(kDumpHelp);
  dumpCommand->add_option("FILE", dump.file, "the file")->required();
  dumpCommand->add_flag("--json", dump.json, "print as a board description");
  // As a transform, IsMember does more than check: it replaces the word typed by the listed
  // spelling, so --type DORINFO is stored as "dorinfo". The plain comparisons in IsDorinfoDump and
  // FormatOf's lookup depend on that.
  dumpCommand->add_option("--type", dump.type, "kind of file")
      ->type_name("KIND")
      ->transform(CLI::IsMember(TypeNames(), CLI::ignore_case));

  CLI::App* ralCommand = app.add_subcommand("ral", "build or show a language file (.RAL)");
  // Set before build and dump are added, because CLI11 copies the parent's footer into a
  // subcommand when it is created. Set later, the two would show no text in their --help.
  ralCommand->footer(kRalHelp);
  ralCommand->require_subcommand(1);
  ralBuildCommand = ralCommand->add_subcommand("build", "write a .RAL from a listing");
  ralBuildCommand->add_option("TEXTS", ral.texts, "the listing (- for stdin)")->required();
  ralBuildCommand->add_option("OUT", ral.out, "the .RAL file to write")->required();
  ralDumpCommand = ralCommand->add_subcommand("dump", "print a .RAL as a listing");
  ralDumpCommand->add_option("FILE", ral.file, "the .RAL file")->required();
  ralDumpCommand->add_flag("--json", ral.json, "print as JSON");

  attachCommand =
      app.add_subcommand("attach", "be the sysop at a door's console from this terminal");
  attachCommand->footer(kAttachHelp);
  attachCommand->add_option("PATH", attachPath, "the door's console socket, or their directory")
      ->required();

  webCommand = app.add_subcommand("web", "serve the sysop's console of every node to a browser");
  webCommand->footer(kWebHelp);
  webCommand->add_option("--socket", webOptions.socketPattern,
                         "the doors' NIMB_CONSOLE_SOCKET, *N for the node (default: as set)");
  // capture_default_str takes the value the member holds at this moment, so the default is kept in
  // WebOptions alone and shown from there. Options whose default is worked out elsewhere say so in
  // their description instead.
  webCommand->add_option("--nodes", webOptions.nodes, "the board's nodes, 1 to N")
      ->capture_default_str();
  webCommand->add_option("--listen", webOptions.listen, "the address to listen on")
      ->capture_default_str();
  webCommand->add_option("--port", webOptions.port, "the port (0: any free one)")
      ->capture_default_str();
  webCommand->add_option("--certificate", webOptions.certificate,
                         "TLS: the certificate chain (PEM)");
  webCommand->add_option("--key", webOptions.key, "TLS: the certificate's private key (PEM)");
  webCommand->add_option("--public-url", webOptions.publicUrl,
                         "the URL browsers use behind a reverse proxy (https://HOST[:PORT]/)");
  webCommand->add_option("--trusted-proxy", webOptions.trustedProxy,
                         "the reverse proxy's address, whose X-Forwarded-For is believed");
  webCommand->add_option(
      "--token-file", webOptions.tokenFile,
      "where the tokens are kept (default: $XDG_STATE_HOME/nimbtool/web.tokens)");
  webCommand->add_option("--max-browsers", webOptions.maxBrowsers, "browsers attached at most")
      ->capture_default_str();
  webCommand->add_flag("--new-token", webOptions.newToken,
                       "make new tokens, print their links, revoke the old ones and end");
  webCommand->add_flag("--insecure-http", webOptions.insecureHttp,
                       "allow plain HTTP on an address other machines reach");

  checkCommand =
      app.add_subcommand("check", "say what the door will find on a board and in its directory");
  checkCommand->footer(kCheckHelp);
  checkCommand->add_option("BOARD-DIR", check.boardDir, "the node's directory")->required();
  checkCommand->add_option("DOOR-DIR", check.doorDir, "the door directory");
  checkCommand
      ->add_option("-D,--dropfile", check.commandLine.dropFile,
                   "the drop file, as zombrel --dropfile takes it (else NIMB_DROPFILE)")
      ->type_name("PATH");
  checkCommand
      ->add_option("--line", check.commandLine.line,
                   "the caller's line, as zombrel --line takes it")
      ->type_name("LINE");
  checkCommand
      ->add_option("--charset", check.commandLine.charset,
                   "cp437 or utf-8, as zombrel --charset takes it (else NIMB_CHARSET)")
      ->type_name("SET")
      ->check([](const std::string& value) {
        // For CLI11 an empty string means the value passes, and other text is the error shown. The
        // value is stored as typed; this only tests that it can be parsed.
        return nimb::ParseCallerCharset(value) ? std::string()
                                               : "unknown character set (cp437 or utf-8)";
      });
}

}  // namespace

// Parses, runs the one command and maps exceptions to exit codes. The handlers go from the special
// to the general, as the first that matches wins: RequiredError is a ParseError, and both are
// std::exceptions.
int RunNimbtool(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                std::ostream& err) {
  // Declared outside the try block because the handlers need `app` to print help and to see which
  // words were left over.
  CommandLine line(TemplateDir().string());
  CLI::App& app = line.app;
  try {
    app.parse(argc, argv);
    // check and web hand back their own exit code. The other commands return nothing and throw on
    // failure, so reaching the final return means success.
    if (*line.checkCommand) return RunCheck(line.check, out);
    if (*line.mkboardCommand) RunMkboard(line.mkboard, in);
    if (*line.newdoorCommand) MakeDoorDir(line.newdoorDir);
    if (*line.dumpCommand) RunDump(line.dump, out, err);
    if (*line.ralBuildCommand) RunRalBuild(line.ral, in);
    if (*line.ralDumpCommand) RunRalDump(line.ral, out, err);
    if (*line.attachCommand) RunAttach(line.attachPath, out);
    if (*line.webCommand) return web::RunWeb(line.webOptions, out, err);
    return 0;
  } catch (const CLI::RequiredError& e) {
    // With nothing left over, something required is missing, such as mkboard's DIR, and CLI11's
    // own message fits. With words left over, the first was no known command: "nimbtool mkbord
    // DIR" would otherwise be told that a subcommand is required, and here is told that mkbord is
    // unknown.
    if (app.remaining_size() == 0) return app.exit(e, out, err) == 0 ? 0 : 2;
    err << "nimbtool: unknown command " << app.remaining().front()
        << "; the commands are mkboard, newdoor, check, dump, ral, attach and web (see --help)\n";
    return 2;
  } catch (const CLI::ParseError& e) {
    // --help and --version arrive here too, as CLI11 reports them by exception; app.exit prints
    // their text to `out` and returns 0. CLI11's various other codes are all folded into 2.
    return app.exit(e, out, err) == 0 ? 0 : 2;
  } catch (const UsageError& e) {
    err << "nimbtool: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    // Faults of files, descriptions and language listings end here with 1, which keeps them apart
    // from the 2 of a wrong command line.
    err << "nimbtool: " << e.what() << "\n";
    return 1;
  }
}

namespace {

// The arguments and options of a command; `withHelp` keeps -h, --help, which every command
// takes.
std::vector<OptionHelp> OptionsOf(const CLI::App& command, bool withHelp) {
  std::vector<OptionHelp> options;
  // Two passes over the same list put the arguments before the options while each group keeps the
  // order of its definition.
  for (const bool positional : {true, false}) {
    for (const CLI::Option* option : command.get_options()) {
      if (option->get_positional() != positional) continue;
      if (!withHelp && option == command.get_help_ptr()) continue;
      OptionHelp help;
      help.positional = positional;
      help.required = option->get_required();
      help.meaning = option->get_description();
      // Filled just for options on which capture_default_str was called; for the others the
      // meaning stays the bare description.
      if (!option->get_default_str().empty()) {
        help.meaning += " (default: " + option->get_default_str() + ")";
      }
      if (positional) {
        help.names.push_back(option->get_name(true));
      } else {
        // CLI11 stores names without their dashes, so they are put back here, short names first:
        // "-D", then "--dropfile".
        for (const std::string& name : option->get_snames()) help.names.push_back("-" + name);
        for (const std::string& name : option->get_lnames()) help.names.push_back("--" + name);
        // A type size of 0 marks a flag, which takes no value; `value` then stays empty.
        if (option->get_type_size() != 0) help.value = option->get_type_name();
      }
      options.push_back(std::move(help));
    }
  }
  return options;
}

// Walks the commands depth first, with `prefix` carrying the parent's name and a space: ral is
// entered as "ral", and the call for its children gets "ral ", which makes "ral build" and "ral
// dump".
void DescribeCommands(CLI::App& parent, const std::string& prefix, ToolHelp& tool) {
  // The filter that accepts everything is needed: without one, get_subcommands returns the
  // commands found by a parse, and none has taken place.
  for (CLI::App* command : parent.get_subcommands([](const CLI::App*) { return true; })) {
    const std::string name = prefix + command->get_name();
    // A command with commands of its own (ral) comes first with its text, then each of them,
    // which CLI11 gives the same text: it is said once.
    const bool ownText = command->get_footer() != parent.get_footer();
    // The help option is left out for each command, as the list of nimbtool's own options already
    // has it.
    tool.commands.push_back({name, command->get_description(), OptionsOf(*command, false),
                             ownText ? command->get_footer() : std::string()});
    DescribeCommands(*command, name + " ", tool);
  }
}

}  // namespace

// Reads definitions only: nothing is parsed or run. The directory's name comes from the caller,
// whereas RunNimbtool asks TemplateDir for it, so the text can name another place than the one in
// use here.
ToolHelp DescribeNimbtool(const std::string& templateDir) {
  CommandLine line(templateDir);
  ToolHelp tool;
  tool.summary = line.app.get_description();
  tool.options = OptionsOf(line.app, true);
  DescribeCommands(line.app, "", tool);
  return tool;
}

}  // namespace nimbtool
