/*
 * Keeps the latest state of one node's console and writes it as JSON messages for browsers; in the
 * other direction it reads a browser's requests. Attached starts a connection and sets the screen
 * size that Take needs to apply screens and changes; Take then folds in each message, and Idle
 * ends it. The JSON methods only read this state, so they can be called for each browser in turn.
 */
#include "web/web_nodes.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "support/cp437.h"

namespace nimbtool::web {

namespace {

using Json = nlohmann::json;

// Unchanged cells of a run's attribute that a run takes along rather than end.
constexpr int kBridgedCells = 4;

// Character 0 is a blank on a text screen but a control character in a string, so it becomes a
// space.
std::string GlyphOf(std::uint8_t character) {
  std::string text;
  nimb::AppendUtf8(text,
                   character == 0 ? U' ' : static_cast<char32_t>(nimb::kCp437Glyphs[character]));
  return text;
}

std::string_view PageKindName(wire::PageKind kind) {
  return kind == wire::PageKind::Emergency ? "emergency" : "normal";
}

// Text of the door for JSON: UTF-8 as it should be, or each byte taken as CP437.
std::string Text(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // One faulty sequence makes the whole text CP437, so a text is not decoded half one way and
    // half the other. The loop relies on DecodeUtf8 moving `at` forward.
    if (!nimb::DecodeUtf8(text, at)) return nimb::Cp437ToUtf8(text);
  }
  return std::string(text);
}

}  // namespace

void NodeState::Attached(const wire::Welcome& welcome) {
  running_ = true;
  columns_ = welcome.columns;
  rows_ = welcome.rows;
  activity_ = welcome.activity;
  // The page is emptied below, so until a Page message comes the activity text is the only sign of
  // a page already under way.
  pagingByActivity_ = activity_.starts_with("paging");
  caller_.reset();
  page_ = {};
  tone_ = 0;
  // The cells still hold the last connection's screen; this flag keeps changes from being reported
  // on top of them.
  screenKnown_ = false;
}

void NodeState::Idle() {
  running_ = false;
  activity_.clear();
  caller_.reset();
  page_ = {};
  pagingByActivity_ = false;
  tone_ = 0;
  screenKnown_ = false;
}

// False means that the payload could not be read. A caller, page or tone that fails to parse
// leaves the earlier value in place, since each is stored only after its check.
bool NodeState::Take(const wire::Message& message, bool& screenChanged) {
  screenChanged = false;
  switch (message.type) {
    case wire::Type::Screen:
      if (!wire::ApplyScreen(message.payload, columns_, rows_, screen_)) return false;
      screenKnown_ = true;
      screenChanged = true;
      return true;
    case wire::Type::Changes:
      if (!wire::ApplyChanges(message.payload, columns_, rows_, screen_)) return false;
      // Changes before the first whole screen are applied but not reported, because the cells
      // around them are not known yet.
      screenChanged = screenKnown_;
      return true;
    case wire::Type::Activity:
      activity_ = message.payload;
      pagingByActivity_ = activity_.starts_with("paging");
      return true;
    case wire::Type::Caller: {
      const auto caller = wire::ReadCaller(message.payload);
      if (!caller) return false;
      caller_ = *caller;
      return true;
    }
    case wire::Type::Page: {
      const auto page = wire::ReadPage(message.payload);
      if (!page) return false;
      page_ = *page;
      return true;
    }
    case wire::Type::Tone: {
      const auto tone = wire::ReadTone(message.payload);
      if (!tone) return false;
      tone_ = *tone;
      return true;
    }
    default:
      return true;  // the bell is passed on as it comes; the rest is not the page's
  }
}

std::string NodeState::Condition() const {
  if (!running_) return "idle";
  // Chat is tested before the page, so a page still open while the two talk does not show as
  // paging.
  if (activity_.starts_with("chat")) return "chat";
  if (page_.kind != wire::PageKind::Over || pagingByActivity_) return "paging";
  return "door";
}

std::string NodeState::NodeJson() const {
  // Name, minutes and page are present even when unknown, as null, so the reader finds the same
  // keys in every node message.
  Json json = {{"t", "node"},          {"node", node_},
               {"state", Condition()}, {"activity", Text(activity_)},
               {"name", nullptr},      {"minutes", nullptr},
               {"page", nullptr}};
  if (caller_) {
    json["name"] = Text(caller_->name);
    json["minutes"] = caller_->minutesLeft;
  }
  if (page_.kind != wire::PageKind::Over) {
    Json page = {{"kind", PageKindName(page_.kind)}, {"reason", Text(page_.reason)}};
    const auto since = LocalTimeMilliseconds(page_.started);
    // A start time that is no valid date becomes null rather than a false moment.
    page["since"] = since ? Json(*since) : Json(nullptr);
    json["page"] = page;
  } else if (pagingByActivity_) {
    // The activity text tells that a page is on, but neither its reason nor its start.
    json["page"] = {{"kind", "normal"}, {"reason", ""}, {"since", nullptr}};
  }
  return json.dump();
}

// Sends the cells that differ from `shown`, the screen the browser already has, or every cell when
// it is null. `shown` is read with this node's columns and rows, so it must be of the same size.
std::string NodeState::ScreenJson(const nimb::VideoBuffer* shown) const {
  const int cells = columns_ * rows_;
  auto cell = [this](const nimb::VideoBuffer& screen, int index) -> const nimb::Cell& {
    // Cells are numbered row by row: with 80 columns, index 165 is column 5 of row 2, both counted
    // from 0.
    return screen.At(index % columns_, index / columns_);
  };
  auto changed = [&](int index) { return !shown || cell(*shown, index) != cell(screen_, index); };
  Json runs = Json::array();
  for (int index = 0; index < cells;) {
    if (!changed(index)) {
      ++index;
      continue;
    }
    const std::uint8_t attribute = cell(screen_, index).attribute;
    int end = index + 1;  // behind the last changed cell taken
    // Bridging short gaps saves the cost of a new run. After a changed cell 10 `end` is 11, and
    // cells 11 to 14 are looked at: a change at 14 takes 11 to 13 along, while one at 15 starts
    // its own run. `end` moves only on a change, so unchanged cells at the tail are not sent.
    for (int at = index + 1;
         at < cells && at - end < kBridgedCells && cell(screen_, at).attribute == attribute; ++at) {
      if (changed(at)) end = at + 1;
    }
    std::string text;
    for (int at = index; at < end; ++at) text += GlyphOf(cell(screen_, at).character);
    // The text has one character for each cell, so a run needs no length of its own.
    runs.push_back(Json::array({index, attribute, text}));
    index = end;
  }
  return Json{{"t", "screen"},
              {"node", node_},
              {"full", shown == nullptr},
              {"columns", columns_},
              {"rows", rows_},
              {"cursor", Json::array({screen_.CursorColumn(), screen_.CursorRow()})},
              {"runs", runs}}
      .dump();
}

std::string NodeState::ToneJson() const {
  return Json{{"t", "tone"}, {"node", node_}, {"hz", tone_}}.dump();
}

std::string NodeState::BellJson() const {
  return Json{{"t", "bell"}, {"node", node_}}.dump();
}

std::string HelloJson(bool sysop, int nodes) {
  return Json{{"t", "hello"}, {"access", sysop ? "sysop" : "view"}, {"nodes", nodes}}.dump();
}

std::optional<BrowserRequest> ReadBrowserRequest(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which fails the object
  // test below.
  const Json json = Json::parse(text, nullptr, false);
  // Each contains() has to come before its lookup: on a const object, [] with a missing key is
  // undefined.
  if (!json.is_object() || !json.contains("t") || !json["t"].is_string() ||
      !json.contains("node") || !json["node"].is_number_integer()) {
    return std::nullopt;
  }
  const int node = json["node"].get<int>();
  if (node < 0 || node > 0xFFFF) return std::nullopt;
  const std::string type = json["t"].get<std::string>();
  if (type == "view") return ViewRequest{node};
  if (type != "keys" || !json.contains("keys") || !json["keys"].is_array()) return std::nullopt;
  KeysRequest request{node, {}};
  for (const Json& item : json["keys"]) {
    if (item.is_number_integer()) {
      // A number gives one key, while a string gives one for each CP437 byte, so "é" is a single
      // key although it takes two bytes in UTF-8.
      const int scan = item.get<int>();
      if (scan < 1 || scan > 0xFF) return std::nullopt;
      request.keys.push_back({static_cast<std::uint8_t>(scan), true, false});
    } else if (item.is_string()) {
      const auto cp437 = nimb::Utf8ToCp437(item.get<std::string>());
      // One item that cannot be converted refuses the whole request, including the keys gathered
      // before it.
      if (!cp437) return std::nullopt;
      for (const char c : *cp437) request.keys.push_back({static_cast<std::uint8_t>(c)});
    } else {
      return std::nullopt;
    }
  }
  return request;
}

std::optional<long long> LocalTimeMilliseconds(const wire::LocalTime& time) {
  // mktime carries odd values over instead of refusing them: month 0 would turn into December of
  // the year before. An all-zero date therefore has to be stopped here.
  if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31) return std::nullopt;
  std::tm local{};
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  // A negative value lets mktime find out whether daylight saving time applied at that date; 0
  // would claim standard time and put summer times an hour off.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<long long>(seconds) * 1000;
}

}  // namespace nimbtool::web
