// The choice of the chat form: the caller's terminal, NimbChat, a Shift key held and an external
// chat program, as one table of cases.
#include <gtest/gtest.h>

#include <string>

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/sysop_notes.h"
#include "chat/chat_form.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_os.h"
#include "support/text_output.h"

namespace nimb::test {
namespace {

// The fields in order are ANSI, AVATAR, EMSI chat and the rows; 23 rows is what a 24- or 25-line
// screen yields in the terminal cases further down.
constexpr ChatTerminal kPlain{false, false, false, 23};
constexpr ChatTerminal kAnsi{true, false, false, 23};
// An AVATAR caller's record has the ANSI flag too.
constexpr ChatTerminal kAvatar{true, true, false, 23};
// With the ANSI flag off, a case using this terminal shows that the AVATAR flag alone is enough
// for the split screen.
constexpr ChatTerminal kAvatarOnly{false, true, false, 23};
constexpr ChatTerminal kEmsiAnsi{true, false, true, 23};
constexpr ChatTerminal kEmsiPlain{false, false, true, 23};
// Three and four rows sit on either side of the limit: three leave an ANSI caller in the line
// chat, four hold the split screen.
constexpr ChatTerminal kAnsiThreeRows{true, false, false, 3};
constexpr ChatTerminal kAnsiFourRows{true, false, false, 4};

struct FormCase {
  // Also serves as the test's name suffix, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  ChatTerminal terminal;
  std::string nimbChat;
  bool shift;
  bool external;
  ChatMode mode;
  // Kept apart from the mode: a held Shift or a NimbChat without the fitting word leaves the mode
  // at SplitScreen or Emsi and turns only this off.
  bool screenModeAllowed;
  bool runExternal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormCase; otherwise a failure would show the parameter as raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
  *os << c.name;
}

class ChatFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(ChatFormTest, ChoosesTheForm) {
  const FormCase& c = GetParam();
  const ChatFormChoice choice = ChooseChatForm(c.terminal, c.nimbChat, c.shift, c.external);
  EXPECT_EQ(choice.mode, c.mode);
  EXPECT_EQ(choice.screenModeAllowed, c.screenModeAllowed);
  EXPECT_EQ(choice.runExternal, c.runExternal);
}

using M = ChatMode;

// The rows change few inputs at a time, so a failing name points at one rule. NimbChat is searched
// for its words anywhere and in any case: "emsi,xAnSx" holds "ans" and so admits an ANSI caller,
// while "AVT" does not. An external command runs for a plain caller too, but not with Shift held
// or when the mode is Emsi.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatFormTest,
    ::testing::Values(
        FormCase{"PlainCallerGetsTheLineChat", kPlain, "", false, false, M::Line, false, false},
        FormCase{"AnsiCallerGetsTheSplitScreen", kAnsi, "", false, false, M::SplitScreen, true,
                 false},
        FormCase{"AvatarCallerGetsTheSplitScreen", kAvatarOnly, "", false, false, M::SplitScreen,
                 true, false},
        FormCase{"EmsiChatWinsOverTheSplitScreen", kEmsiAnsi, "", false, false, M::Emsi, true,
                 false},
        FormCase{"EmsiChatForAPlainTerminal", kEmsiPlain, "", false, false, M::Emsi, true, false},
        FormCase{"NimbChatAvtKeepsAnAnsiCallerInTheLineChat", kAnsi, "AVT", false, false,
                 M::SplitScreen, false, false},
        FormCase{"NimbChatAnsAllowsAnsi", kAnsi, "ANS", false, false, M::SplitScreen, true, false},
        FormCase{"NimbChatWordsAnywhereAndInAnyCase", kAnsi, "emsi,xAnSx", false, false,
                 M::SplitScreen, true, false},
        FormCase{"NimbChatAvtAllowsAvatar", kAvatarOnly, "avt", false, false, M::SplitScreen, true,
                 false},
        FormCase{"NimbChatAnsAllowsAnAvatarCallerWithTheAnsiFlag", kAvatar, "ANS", false, false,
                 M::SplitScreen, true, false},
        FormCase{"NimbChatAnsAllowsTheFullScreenFormOfAnAnsiEmsiCaller", kEmsiAnsi, "ANS", false,
                 false, M::Emsi, true, false},
        FormCase{"NimbChatWithoutAnyFormKeepsTheEmsiChatOff", kEmsiPlain, "AVT", false, false,
                 M::Emsi, false, false},
        FormCase{"NimbChatEmsiAllowsTheEmsiChat", kEmsiPlain, "EMSI", false, false, M::Emsi, true,
                 false},
        FormCase{"NimbChatDoesNotTouchTheLineChat", kPlain, "ANS AVT EMSI", false, false, M::Line,
                 false, false},
        FormCase{"ShiftRunsTheLineChat", kAnsi, "", true, false, M::SplitScreen, false, false},
        FormCase{"ExternalCommandRuns", kAnsi, "", false, true, M::SplitScreen, true, true},
        FormCase{"ExternalCommandForAPlainCaller", kPlain, "", false, true, M::Line, false, true},
        FormCase{"ShiftSkipsTheExternalCommand", kAnsi, "", true, true, M::SplitScreen, false,
                 false},
        FormCase{"EmsiChatSkipsTheExternalCommand", kEmsiAnsi, "", false, true, M::Emsi, true,
                 false},
        FormCase{"FourRowsHoldTheSplitScreen", kAnsiFourRows, "", false, false, M::SplitScreen,
                 true, false},
        FormCase{"ThreeRowsGetTheLineChat", kAnsiThreeRows, "", false, false, M::Line, false,
                 false}),
    [](const auto& test) { return std::string(test.param.name); });

// The fallback is chosen as if the EMSI flag were off: ANSI with 23 rows gives the split screen,
// while no ANSI, or only 3 rows, gives the line chat.
TEST(ChatFallbackTest, AFailedEmsiChatGivesWayToTheSplitScreenOrTheLineChat) {
  EXPECT_EQ(FallbackMode(kEmsiAnsi), ChatMode::SplitScreen);
  EXPECT_EQ(FallbackMode(kEmsiPlain), ChatMode::Line);
  EXPECT_EQ(FallbackMode(ChatTerminal{true, false, true, 3}), ChatMode::Line);
}

TEST(ChatFallbackTest, TheLineChatSwitchesOnlyWhereAFullScreenFormExists) {
  EXPECT_FALSE(HasFullScreenForm(kPlain));
  EXPECT_FALSE(HasFullScreenForm(kAnsiThreeRows));
  EXPECT_TRUE(HasFullScreenForm(kAnsiFourRows));
  EXPECT_TRUE(HasFullScreenForm(kAvatarOnly));
  // EMSI chat counts as a full-screen form by itself, though the same terminal falls back to the
  // line chat when that chat fails.
  EXPECT_TRUE(HasFullScreenForm(kEmsiPlain));
}

// The terminal facts as the caller's record gives them.
class NullOutput final : public TextOutput {
 public:
  // Text from the config and the record is dropped, since the cases judge only the terminal facts.
  void Write(std::string_view) override {}
  void WriteAlert(std::string_view) override {}
};

struct TerminalCase {
  const char* name;
  std::uint8_t emsiSession;
  std::string capabilities;
  std::uint16_t screenLength;
  bool emsiChat;
  // The expected rows are the screen length capped at 23, not the length less one: 24 and 25 both
  // give 23, but 16 stays 16 and 0 stays 0.
  int rows;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
  *os << c.name;
}

class ChatTerminalTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ChatTerminalTest, ReadsTheRecord) {
  const TerminalCase& c = GetParam();
  SimOs os;
  SimClock clock;
  NullOutput out;
  SysopNotes notes(os);
  BoardConfig board(os, out, notes);
  CallerRecord caller(os, clock, board, out, notes);
  // Set straight on the record object, with no caller data written to the simulated disk by the
  // test; the AVATAR flag is left alone and expected off.
  caller.AnsiEnabled = true;
  caller.Record.EmsiSession = c.emsiSession;
  caller.Record.EmsiCapabilities = c.capabilities;
  caller.Record.ScreenLength = c.screenLength;
  const ChatTerminal terminal = ChatTerminalOf(caller);
  EXPECT_TRUE(terminal.ansi);
  EXPECT_FALSE(terminal.avatar);
  EXPECT_EQ(terminal.emsiChat, c.emsiChat);
  EXPECT_EQ(terminal.rows, c.rows);
}

// EMSI chat needs both a session and CHT among the capabilities, in either case: "CHT" with
// session 0 gives false, and so does session 1 with "ZMO,TAB".
INSTANTIATE_TEST_SUITE_P(
    Table, ChatTerminalTest,
    ::testing::Values(TerminalCase{"ChatCapability", 1, "ZMO,CHT,ASCII8", 24, true, 23},
                      TerminalCase{"CapabilityInLowerCase", 1, "cht", 25, true, 23},
                      TerminalCase{"NoEmsiSession", 0, "CHT", 16, false, 16},
                      TerminalCase{"NoChatCapability", 1, "ZMO,TAB", 12, false, 12},
                      TerminalCase{"NoScreenLength", 0, "", 0, false, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
