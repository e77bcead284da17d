// The emergency page: a question with two choices, a password, and then a page that always
// beeps, also outside the paging hours and with Scroll Lock on.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "pager/page_parts.h"

namespace zombrel {

inline constexpr std::string_view kEmergencyBar =
    "         [=\xFE [EMERGENCY PAGE! \xFE=] pRESS c tO cHAT aNY oTHER kEY tO aBORT        ";

class EmergencyPage {
 public:
  explicit EmergencyPage(const PageParts& parts) : parts_(parts) {}
  ~EmergencyPage() { ForgetPassword(); }
  EmergencyPage(const EmergencyPage&) = delete;
  EmergencyPage& operator=(const EmergencyPage&) = delete;

  // Asks the question; the second choice signs off, the first goes on to the password and the
  // page. Every way ends the door.
  [[noreturn]] void EmergencyOffer();

  // Both choices drawn with one of them highlighted.
  void HighlightYes();
  void HighlightNo();
  // Left (or K) and Right (or M) move to the other choice.
  void MoveChoice(std::uint8_t key);
  int Choice() const { return choice_; }

  // Reads the password into the field where the reason was, echoing the mask character.
  void EnterPassword();
  // The page on a match, the failure ending otherwise; the typed password is forgotten first.
  [[noreturn]] void CheckPassword();
  [[noreturn]] void RunEmergencyPage();

 private:
  void DrawChoice(std::int16_t column, std::int16_t row, std::string_view text, bool selected);
  bool PasswordMatches() const;
  [[noreturn]] void WrongPassword();
  void ForgetPassword();
  void WriteChar(char c);

  PageParts parts_;
  int choice_ = 1;
  // The typed characters by position; 0 where none was typed or one was erased. Never
  // written anywhere.
  std::array<std::uint8_t, 255> entered_{};
};

}  // namespace zombrel
