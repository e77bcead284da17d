/*
 * Plays the caller's end of a serial line. Typed bytes wait in one queue until a status look or an
 * empty Receive moves them to a second, from which the door is served. Output goes to a string
 * while the carrier is up, and with a clock it costs virtual time.
 */
#include "platform/sim/sim_line.h"

#include "platform/sim/sim_clock.h"

namespace nimb {

SimLine::SimLine(SimClock* clock) : clock_(clock) {
  // The callback holds this object's address, so the destructor must take it back, and the clock
  // must outlive the line.
  if (clock_) clock_->WakeOnInput(this, [this] { return !input.empty(); });
}

SimLine::~SimLine() {
  if (clock_) clock_->ForgetInput(this);
}

std::string SimLine::At() const {
  return clock_ ? "@" + std::to_string(clock_->ElapsedMilliseconds()) : "";
}

std::uint16_t SimLine::Init(int port) {
  initPort = port;
  calls.push_back("init " + std::to_string(port));
  Refresh();
  return initAnswer;
}

void SimLine::TakeIn() {
  takenIn_.insert(takenIn_.end(), input.begin(), input.end());
  input.clear();
}

std::uint16_t SimLine::ReadStatus() {
  TakeIn();
  seen_ = kStatusOutputEmpty;
  if (carrier) seen_ |= kStatusCarrier;
  if (!takenIn_.empty()) seen_ |= kStatusDataWaiting;
  return seen_;
}

// As a real line does, an empty queue is filled from what has arrived, and data-waiting follows
// the queue at once; the carrier stays as last seen.
std::uint8_t SimLine::Receive() {
  if (takenIn_.empty()) TakeIn();
  std::uint8_t byte = 0;
  if (!takenIn_.empty()) {
    byte = takenIn_.front();
    takenIn_.pop_front();
  }
  // Taking the last byte looks at the wire again: with A taken in and B just typed, this returns A
  // and data-waiting stays set.
  if (takenIn_.empty()) TakeIn();
  seen_ = static_cast<std::uint16_t>(takenIn_.empty() ? seen_ & ~kStatusDataWaiting
                                                      : seen_ | kStatusDataWaiting);
  KeepStatus(seen_);
  return byte;
}

namespace {

constexpr std::uint32_t kBlockedStepMs = 500;

}  // namespace

bool SimLine::WaitForReader() {
  int stalled = 0;
  while (readerStopped && carrier) {
    if (GiveUpBlockedSend(stalled)) return false;
    // Without a clock no time can pass in which the reader might resume, so the send gives up at
    // once.
    if (clock_ == nullptr) return false;
    // The delay runs the script's due events, which is how a test can clear readerStopped or drop
    // the carrier while the send is blocked.
    clock_->Delay(kBlockedStepMs);
    stalled += static_cast<int>(kBlockedStepMs);
  }
  return true;
}

void SimLine::WriteOut(const std::uint8_t* bytes, std::size_t n) {
  if (!WaitForReader()) return;
  if (carrier) sent.append(reinterpret_cast<const char*>(bytes), n);
  if (clock_ == nullptr || microsecondsPerByte == 0) return;
  // The part below a millisecond carries over: three bytes at 1042 microseconds make 3126, so the
  // clock moves 3 ms and 126 wait for the next write.
  sendingMicroseconds_ += n * microsecondsPerByte;
  clock_->Advance(sendingMicroseconds_ / 1000);
  sendingMicroseconds_ %= 1000;
}

bool SimLine::WaitUntilSent() {
  return WaitForReader();
}

void SimLine::SetDtr(bool raised) {
  calls.push_back(std::string("dtr ") + (raised ? "1" : "0") + At());
  if (!raised) carrier = false;
  Refresh();
}

void SimLine::PurgeOutput() {
  DropQueued();
  calls.push_back("purge" + At());
}

void SimLine::Break(bool on) {
  calls.push_back(std::string("break ") + (on ? "on" : "off") + At());
}

}  // namespace nimb
