// The pager's own files in DoorDir: DIE_ZOMB.CFG (settings), NOPAGE.DAT (callers who may not
// page with a tone) and ZOMB.LOG (the pager's log).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/text_reader.h"
#include "support/short_str.h"

namespace nimb {
class BoardConfig;
class Door;
class File;
class Os;
}  // namespace nimb

namespace zombrel {

using nimb::ShortStr;

// DIE_ZOMB.CFG, in file order. Numbers are kept as read; users take the low 8 bits of
// coordinates and colours.
struct PagerConfig {
  std::int16_t ReasonColumn = 0;
  std::int16_t ReasonRow = 0;
  std::int16_t ReasonColour = 0;
  std::int16_t PressEnterColumn = 0;
  std::int16_t PressEnterRow = 0;
  std::int16_t FrameDelayMs = 0;
  std::int16_t ToneHz = 0;
  std::int16_t InputLength = 0;
  char InputFillChar = 0;
  char PageMode = 0;
  char EmergencyEnabled = 0;
  std::int16_t YesColumn = 0;
  std::int16_t YesRow = 0;
  std::int16_t NoColumn = 0;
  std::int16_t NoRow = 0;
  std::int16_t SelectedFg = 0;
  std::int16_t UnselectedFg = 0;
  std::int16_t SelectedBg = 0;
  std::int16_t UnselectedBg = 0;
  std::int16_t QuestionColumn = 0;
  std::int16_t QuestionRow = 0;
  ShortStr QuestionText = ShortStr::WithCapacity(80);
  ShortStr YesText = ShortStr::WithCapacity(80);
  ShortStr NoText = ShortStr::WithCapacity(80);
  ShortStr EmergencyPassword = ShortStr::WithCapacity(40);
  std::int16_t PasswordColour = 0;
  char PasswordMaskChar = 0;
  char PasswordFillChar = 0;
};

// The last column a field of DIE_ZOMB.CFG may take: the local screen moves its cursor to the
// next row as soon as column 80 is written, a caller's terminal does not, so a field that
// reached it would have the two type in different places.
inline constexpr int kLastFieldColumn = 79;

// The column the reason and password fields start at: line 1, at the screen's edge when it
// lies beyond it, as every cursor move puts it.
int FieldColumnOf(const PagerConfig& config);
// The reason and password fields' length: line 8, held to the field's row (what fits from its
// column up to kLastFieldColumn), never beyond 255 characters and at least one.
std::uint8_t FieldLengthOf(const PagerConfig& config);

// Reads DIE_ZOMB.CFG from `file` (`path` names it in messages); a malformed number is a
// run-time failure. A file that ends early gives 0 for the values it lacks; `firstMissing`, when
// given, is set to the number of the first value the file did not hold (0: it held them all);
// `bound`, when given, to the bound the reading stopped at (a file that never ends).
PagerConfig ReadPagerConfigFrom(nimb::File& file, nimb::Os& os, std::string_view path,
                                int* firstMissing = nullptr, nimb::ReadBound* bound = nullptr);

// The sysop's line when DIE_ZOMB.CFG is not in the door directory: where the door looked, as the
// sysop named it (NIMB_DOORDIR) or as the program's own directory, and how to make one.
std::string MissingConfigAdvice(nimb::Os& os, const nimb::BoardConfig& board);

inline constexpr std::size_t kNoPageEntries = 10;
inline constexpr std::size_t kNoPageNameLength = 35;
using NoPageList = std::array<ShortStr, kNoPageEntries>;

class PagerFiles {
 public:
  explicit PagerFiles(nimb::Door& door) : door_(door) {}

  // Reads DIE_ZOMB.CFG; a file that will not open or a malformed number is a run-time failure.
  PagerConfig ReadPagerConfig();
  // Reads the first ten lines of NOPAGE.DAT, each cut to 35 characters.
  NoPageList ReadNoPageList();
  // Appends one line to ZOMB.LOG.
  void WritePagerLog(std::string_view text);
  // Appends several lines in one opening of the file.
  void WritePagerLog(std::initializer_list<std::string_view> lines);

  ShortStr ConfigPath() const;
  ShortStr NoPagePath() const;
  ShortStr PagerLogPath() const;

 private:
  nimb::Door& door_;
};

}  // namespace zombrel
