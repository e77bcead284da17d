#include "platform/posix/negotiation_guard.h"

namespace nimb {

bool NegotiationGuard::Admit(std::uint8_t verb, std::uint8_t option) {
  if (changes_[option] >= kMostChanges) return false;
  switch (verb) {
    case kWill:
      return AdmitEnable(option, takesTheirs_, theirs_, refusedTheirs_);
    case kDo:
      return AdmitEnable(option, takesOurs_, ours_, refusedOurs_);
    default:
      // WONT and DONT: the library answers one only for an option in effect (it goes off), and
      // takes one as the caller's refusal of a request of the door's.
      return true;
  }
}

bool NegotiationGuard::AdmitEnable(std::uint8_t option, const std::bitset<256>& takes,
                                   const std::bitset<256>& on, std::bitset<256>& refused) {
  if (on.test(option)) return false;
  if (takes.test(option)) return true;
  if (refused.test(option)) return false;
  refused.set(option);
  return true;
}

void NegotiationGuard::Changed(std::uint8_t verb, std::uint8_t option) {
  switch (verb) {
    case kWill:
      theirs_.set(option);
      break;
    case kWont:
      theirs_.reset(option);
      break;
    case kDo:
      ours_.set(option);
      break;
    case kDont:
      ours_.reset(option);
      break;
    default:
      return;
  }
  if (changes_[option] < kMostChanges) ++changes_[option];
}

}  // namespace nimb
