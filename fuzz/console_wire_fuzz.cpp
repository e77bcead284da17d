// The attachable console's wire format from a hostile peer: the stream in pieces through the
// message reader, each message read as every type's payload, screens laid onto a buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/console_wire.h"
#include "support/video_buffer.h"

namespace wire = nimb::console_wire;

namespace {

void ReadEveryWay(const wire::Message& message, nimb::VideoBuffer& screen) {
  const std::string& payload = message.payload;
  nimb::fuzz::Require(payload.size() <= wire::kMaxPayload, "a payload past the limit");
  wire::ReadHello(payload);
  wire::ReadRefusal(payload);
  if (const auto keys = wire::ReadKeys(payload)) {
    nimb::fuzz::Require(wire::ReadKeys(payload.substr(0, payload.size())) == keys, "unstable");
    // What is read back encodes to the same keys.
    const std::string again = wire::EncodeKeys(*keys);
    wire::MessageReader reader;
    reader.Feed(again);
    const auto decoded = reader.Next();
    nimb::fuzz::Require(decoded && wire::ReadKeys(decoded->payload) == keys,
                        "keys do not survive encoding");
  }
  if (const auto welcome = wire::ReadWelcome(payload)) {
    const int columns = welcome->columns;
    const int rows = welcome->rows;
    wire::ApplyScreen(payload, columns, rows, screen);
    wire::ApplyChanges(payload, columns, rows, screen);
  }
  for (const int columns : {80, 40, 1, 0, 255}) {
    for (const int rows : {25, 24, 1, 0, 255}) {
      wire::ApplyScreen(payload, columns, rows, screen);
      wire::ApplyChanges(payload, columns, rows, screen);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  wire::MessageReader reader;
  nimb::VideoBuffer screen;
  nimb::VideoBuffer before;
  while (!input.Empty()) {
    reader.Feed(input.Piece());
    while (const auto message = reader.Next()) ReadEveryWay(*message, screen);
    nimb::fuzz::Require(reader.Unread() <= wire::kHeaderBytes + wire::kMaxPayload,
                        "the reader holds more than one message");
  }
  // A frame between two screens brings the one to the other.
  const std::string frame = wire::EncodeFrame(before, screen);
  wire::MessageReader back;
  back.Feed(frame);
  while (const auto message = back.Next()) {
    if (message->type == wire::Type::Screen) wire::ApplyScreen(message->payload, 80, 25, before);
    if (message->type == wire::Type::Changes) wire::ApplyChanges(message->payload, 80, 25, before);
  }
  nimb::fuzz::Require(wire::EncodeFrame(before, screen).empty(), "a frame left cells behind");
  return 0;
}
