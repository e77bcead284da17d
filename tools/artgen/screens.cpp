#include "screens.h"

#include <array>
#include <string>

#include "font.h"
#include "layout.h"
#include "pixels.h"
#include "scenes.h"

namespace artgen {
namespace {

constexpr FontScale kTitleScale{1, 2};
constexpr int kTitleTop = 3;  // screen row of the big title's top

// The frame every screen shares: a double box over rows 1 to 22 with a name in its top edge and
// a gap in its bottom edge where the PReSS eNTeR wave runs.
void Frame(Canvas& canvas, std::string_view name) {
  DoubleBox(canvas, 1, 1, kColumns, kRows, kDarkGrey);
  const std::string tab = "\xB5 " + std::string(name) + " \xC6";
  const int tabColumn = 1 + (kColumns - static_cast<int>(tab.size())) / 2;
  canvas.Text(tabColumn, 1, tab, kDarkGrey);
  canvas.Text(tabColumn + 2, 1, name, kCyan);
  const int gapLeft = kPressEnter.column - 1;
  const int gapRight = kPressEnter.column + kPressEnter.width;
  canvas.Put(gapLeft - 1, kRows, 0xB5, kDarkGrey);
  canvas.Put(gapRight + 1, kRows, 0xC6, kDarkGrey);
  canvas.Clear(gapLeft, kRows, gapRight, kRows);
}

// A big word across rows 3 to 9, shaded row by row from its top colour down.
void Title(Canvas& canvas, std::string_view word, const std::array<std::uint8_t, 4>& shades) {
  PixelCanvas pixels;
  const int width = TextWidth(word, kTitleScale);
  const int left = (PixelCanvas::kWidth - width) / 2;
  BigText(pixels, left, 2 * kTitleTop - 2, word, shades[0], kTitleScale);
  pixels.Into(canvas, kTitleTop, kTitleTop + kGlyphHeight - 1);
  for (int i = 0; i < kGlyphHeight; ++i) {
    const int row = kTitleTop + i;
    Tint(canvas, left + 1, row, left + width, row, shades[i * shades.size() / kGlyphHeight]);
  }
}

// The box round an input field: one blank column each side of it.
void FieldBox(Canvas& canvas, std::string_view heading) {
  const int left = kReasonField.column - 2;
  const int right = kReasonField.column + kReasonField.width + 1;
  SingleBox(canvas, left, kReasonField.row - 1, right, kReasonField.row + 1, kBrown);
  const std::string label = "\xB4 " + std::string(heading) + " \xC3";
  const int labelColumn = 1 + (kColumns - static_cast<int>(label.size())) / 2;
  canvas.Text(labelColumn, kReasonField.row - 1, label, kBrown);
  canvas.Text(labelColumn + 2, kReasonField.row - 1, heading, kYellow);
}

Canvas MainScreen() {
  Canvas canvas;
  Frame(canvas, "zOMBREl pAGER");
  Title(canvas, "ZOMBREL", {kYellow, kYellow, kLightRed, kRed});
  canvas.Centred(10, "-=  s y s o p   p a g e r  =-", kLightCyan);
  canvas.Centred(12, "tHE sYSOP iS pAGED aT tHE cONSOLE wITH a tONE aND aN aNIMATION.", kGrey);
  canvas.Centred(13, "tELL tHE sYSOP wHY yOU wANT tO cHAT, tHEN pRESS eNTER.", kWhite);
  canvas.Centred(14, "aN eMPTY rEASON eNDS tHE pAGE.", kDarkGrey);
  FieldBox(canvas, "rEASON fOR cHAT");
  canvas.Centred(21, "zOMBREl pAGER v1.2b \xFA nIMB dOOR fRAMEWORK", kDarkGrey);
  return canvas;
}

// The screens after which the emergency question and its choices may come (rows 12 and 14)
// keep their text above and below those rows.
Canvas NotNowScreen() {
  Canvas canvas;
  Frame(canvas, "nOT nOW");
  Title(canvas, "NOT NOW", {kLightRed, kLightRed, kRed, kRed});
  canvas.Centred(10, "tHE sYSOP cANNOT bE pAGED rIGHT nOW", kWhite);
  canvas.Centred(16, "lEAVE a mESSAGE oN tHE bOARD, oR tRY aGAIN lATER.", kGrey);
  canvas.Centred(18, "yOUR rEASON fOR cHAT iS lOGGED fOR tHE sYSOP.", kDarkGrey);
  return canvas;
}

Canvas NotHereScreen() {
  Canvas canvas;
  Frame(canvas, "nO aNSWER");
  Title(canvas, "NO ANSWER", {kWhite, kLightCyan, kLightCyan, kCyan});
  canvas.Centred(10, "tHE sYSOP dID nOT aNSWER tHE pAGE", kWhite);
  canvas.Centred(16, "tHE sYSOP mAY bE aWAY fROM tHE kEYBOARD.", kGrey);
  canvas.Centred(18, "yOUR rEASON fOR cHAT iS lOGGED fOR tHE sYSOP.", kDarkGrey);
  return canvas;
}

Canvas PasswordScreen() {
  Canvas canvas;
  Frame(canvas, "eMERGENCY pAGE");
  Title(canvas, "PASSWORD", {kLightMagenta, kLightMagenta, kMagenta, kMagenta});
  canvas.Centred(11, "eNTER tHE eMERGENCY pASSWORD aND pRESS eNTER.", kWhite);
  canvas.Centred(13, "wITH iT tHE sYSOP iS pAGED wITH a tONE, wHATEVER tHE hOUR.", kGrey);
  canvas.Centred(14, "tHERE iS oNE tRY.", kDarkGrey);
  FieldBox(canvas, "pASSWORD");
  return canvas;
}

Canvas RightScreen() {
  Canvas canvas;
  Frame(canvas, "eMERGENCY pAGE");
  Title(canvas, "ACCEPTED", {kLightGreen, kLightGreen, kGreen, kGreen});
  canvas.Centred(11, "tHE pASSWORD iS rIGHT", kWhite);
  canvas.Centred(13, "tHE sYSOP iS bEING pAGED wITH a tONE, wHATEVER tHE hOUR.", kGrey);
  canvas.Centred(15, "pLEASE hOLD tHE lINE", kYellow);
  return canvas;
}

}  // namespace

std::vector<NamedScreen> Screens() {
  // The emergency offer: the question, both choices, and the blanks over the first choice.
  const std::vector<Span> offer = {kQuestion, kYesChoice, kNoChoice, kFirstChoiceBlanks,
                                   kPressEnter};
  return {
      {"ZOMBAIN.ANS", MainScreen, {kReasonField, kPressEnter}},
      {"NOTNOW.ANS", NotNowScreen, offer},
      {"NOTHERE.ANS", NotHereScreen, offer},
      {"PASSWD.ANS", PasswordScreen, {kReasonField, kPressEnter}},
      {"RIGHT.ANS", RightScreen, {kPressEnter}},
  };
}

}  // namespace artgen
