// The console's wire format: every message read back as it was made, frames that bring a client
// from one screen to the next in few bytes, versions told apart, and bytes that are no message
// (cut off, hostile, random) never crash a reader and never change a screen.
#include "platform/console_wire.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace nimb::console_wire {
namespace {

// Every message of a stream, read from it in pieces of `piece` bytes.
std::vector<Message> ReadAll(std::string_view stream, std::size_t piece) {
  // One reader serves the whole stream, because it must keep the bytes of a message cut by a piece
  // boundary until the next Feed brings the rest.
  MessageReader reader;
  std::vector<Message> messages;
  // The step must not be zero for a stream that holds bytes, or the loop would never end. The last
  // piece may be shorter, since substr stops at the end of the stream.
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.Feed(stream.substr(at, piece));
    while (auto message = reader.Next()) messages.push_back(*message);
  }
  return messages;
}

// Feeds all the bytes at once and expects exactly one message. A wrong count is recorded as a
// failure but does not stop the caller, so with no message at all an empty Bell is returned
// instead of reading the front of an empty vector.
Message OnlyMessage(std::string_view bytes) {
  const std::vector<Message> messages = ReadAll(bytes, bytes.size());
  EXPECT_EQ(messages.size(), 1u);
  return messages.empty() ? Message{Type::Bell, {}} : messages.front();
}

// A screen of seeded random cells: characters and attributes of every value, runs of equal
// attributes as art has them.
VideoBuffer RandomScreen(std::mt19937& random) {
  VideoBuffer screen;
  std::uint8_t attribute = 0x07;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      // The attribute is drawn anew for about one cell in eight and otherwise carried on, also
      // from the end of one row to the start of the next, so runs of equal colour are about eight
      // cells long on average.
      if (random() % 8 == 0) attribute = static_cast<std::uint8_t>(random());
      screen.At(column, row) = Cell{static_cast<std::uint8_t>(random()), attribute};
    }
  }
  screen.SetCursor(static_cast<int>(random() % kScreenColumns),
                   static_cast<int>(random() % kScreenRows));
  return screen;
}

void ExpectSameScreen(const VideoBuffer& expected, const VideoBuffer& actual) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      // The first cell that differs ends this function, so a wrong screen gives one message with
      // its column and row instead of up to 2000. The cursor is then not compared, and the calling
      // test goes on.
      ASSERT_EQ(expected.At(column, row), actual.At(column, row)) << column << "," << row;
    }
  }
  EXPECT_EQ(expected.CursorColumn(), actual.CursorColumn());
  EXPECT_EQ(expected.CursorRow(), actual.CursorRow());
}

// `next` as a client that shows `shown` makes it from the frame between them.
VideoBuffer AfterFrame(const VideoBuffer& shown, const VideoBuffer& next) {
  VideoBuffer client = shown;
  const std::string frame = EncodeFrame(shown, next);
  // An empty frame means that nothing changed. It must be caught here, because OnlyMessage would
  // count no messages and fail.
  if (frame.empty()) return client;
  const Message message = OnlyMessage(frame);
  // The encoder chooses between a whole screen and changes, so the message's type decides how it
  // is applied. Both ways must end in the same screen.
  if (message.type == Type::Screen) {
    EXPECT_TRUE(ApplyScreen(message.payload, kScreenColumns, kScreenRows, client));
  } else {
    EXPECT_EQ(message.type, Type::Changes);
    EXPECT_TRUE(ApplyChanges(message.payload, kScreenColumns, kScreenRows, client));
  }
  return client;
}

TEST(ConsoleWireMessages, ReadBackAsTheyWereMade) {
  Welcome welcome;
  // 513 is 0x0201, two different bytes that are not zero: bytes in the wrong order would read back
  // as 258, and a lost high byte as 1.
  welcome.node = 513;
  welcome.activity = "paging (emergency)";
  const auto readWelcome = ReadWelcome(OnlyMessage(EncodeWelcome(welcome)).payload);
  ASSERT_TRUE(readWelcome);
  // Version, columns and rows were not set above, so these three check what a welcome carries
  // without being told.
  EXPECT_EQ(readWelcome->version, kVersion);
  EXPECT_EQ(readWelcome->columns, 80);
  EXPECT_EQ(readWelcome->rows, 25);
  EXPECT_EQ(readWelcome->node, 513);
  EXPECT_EQ(readWelcome->activity, "paging (emergency)");

  const auto refusal = ReadRefusal(OnlyMessage(EncodeRefusal({7, "go away"})).payload);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->version, 7);
  EXPECT_EQ(refusal->reason, "go away");

  EXPECT_EQ(ReadHello(OnlyMessage(EncodeHello()).payload), kVersion);
  // A version other than the current one still reads. ReadHello only reports the number and leaves
  // it to its caller whether to accept it.
  EXPECT_EQ(ReadHello(OnlyMessage(EncodeHello(9)).payload), 9);

  const Message activity = OnlyMessage(EncodeActivity("chatting"));
  EXPECT_EQ(activity.type, Type::Activity);
  EXPECT_EQ(activity.payload, "chatting");
  const Message bell = OnlyMessage(EncodeBell());
  EXPECT_EQ(bell.type, Type::Bell);
  EXPECT_TRUE(bell.payload.empty());
}

TEST(ConsoleWireMessages, KeysKeepTheirCodeAndFlags) {
  const std::vector<Key> keys = {
      {'c', false, false},  // a character
      {'C', false, true},   // with Shift
      {59, true, false},    // F1
      {0x23, true, false},  // ALT-H
      {0x2E, true, true},   // ALT-C with Shift held
      {0, false, false},    // a NUL character is no extended key
      {0xFF, true, true},   // the highest code
  };
  const Message message = OnlyMessage(EncodeKeys(keys));
  EXPECT_EQ(message.type, Type::Keys);
  // Each key takes two bytes, so the code has one to itself and both flags share the other.
  EXPECT_EQ(message.payload.size(), 2 * keys.size());
  EXPECT_EQ(ReadKeys(message.payload), keys);
}

// What the door tells a console beside the screen, and what a console asks, read back as made;
// the highest and lowest values survive.
TEST(ConsoleWireMessages, TheDoorsNewsAndTheClientsRequestsReadBack) {
  for (const unsigned hertz : {0u, 1u, 1000u, 65535u}) {
    const Message tone = OnlyMessage(EncodeTone(hertz));
    EXPECT_EQ(tone.type, Type::Tone);
    EXPECT_EQ(ReadTone(tone.payload), hertz);
  }
  // A tone too high for two bytes is held at the highest value. Merely dropping the upper bits
  // would turn 70000 into 70000 - 65536 = 4464, a quite different tone.
  EXPECT_EQ(ReadTone(OnlyMessage(EncodeTone(70000)).payload), 65535u);
  for (const CallerInfo& caller :
       {CallerInfo{"", 0}, CallerInfo{"J\xC3\xBCrgen M\xC3\xBCller", 65535}}) {
    const Message message = OnlyMessage(EncodeCaller(caller));
    EXPECT_EQ(message.type, Type::Caller);
    EXPECT_EQ(ReadCaller(message.payload), caller);
  }
  // The texts cover an empty one, one with markup that must come back unescaped, and one of 200
  // characters. The times run from the first to the last year that a DOS date can hold.
  const PageInfo pages[] = {
      {PageKind::Over, {}, ""},
      {PageKind::Normal, {1980, 1, 1, 0, 0, 0}, "<b>not HTML</b>"},
      {PageKind::Emergency, {2107, 12, 31, 23, 59, 59}, std::string(200, 'r')},
  };
  for (const PageInfo& page : pages) {
    const Message message = OnlyMessage(EncodePage(page));
    EXPECT_EQ(message.type, Type::Page);
    EXPECT_EQ(ReadPage(message.payload), page);
  }
  const KeyRead reads[] = {{KeyOrigin::LocalKeyboard, 0, {'c'}},
                           {KeyOrigin::ThisClient, 513, {0x24, true, false}},
                           {KeyOrigin::AnotherClient, 65535, {0xFF, true, true}}};
  for (const KeyRead& read : reads) {
    const Message message = OnlyMessage(EncodeKeyRead(read));
    EXPECT_EQ(message.type, Type::KeyRead);
    const auto back = ReadKeyRead(message.payload);
    // The fields are read through the optional below, so a payload that did not read must end the
    // test here.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->origin, read.origin);
    EXPECT_EQ(back->client, read.client);
    EXPECT_EQ(back->key, read.key);
  }
  for (const bool screens : {false, true}) {
    const Message message = OnlyMessage(EncodeView(screens));
    EXPECT_EQ(message.type, Type::View);
    EXPECT_EQ(ReadView(message.payload), screens);
  }
}

TEST(ConsoleWireMessages, PayloadsOfTheNewsThatDoNotReadAreNone) {
  EXPECT_FALSE(ReadTone(""));
  EXPECT_FALSE(ReadTone("\x01\x02\x03"));
  EXPECT_FALSE(ReadCaller("\x01"));
  // Payloads with zero bytes are built with their length given, since a plain literal would end at
  // its first zero and test a shorter payload than the one written.
  EXPECT_FALSE(ReadPage(std::string("\x01\xE3\x07\x01\x01\x00\x00", 7)));
  EXPECT_FALSE(ReadPage(std::string("\x03\xE3\x07\x01\x01\x00\x00\x00", 8)));
  EXPECT_FALSE(ReadKeyRead(std::string("\x03\x00\x00\x00a", 5)));
  EXPECT_FALSE(ReadKeyRead(std::string("\x00\x00\x00\x00", 4)));
  EXPECT_FALSE(ReadView(""));
  EXPECT_FALSE(ReadView("\x02"));
  EXPECT_FALSE(ReadView("\x01\x01"));
}

TEST(ConsoleWireVersions, AHelloMayAskForNoScreenAndAnOldHelloAsksForIt) {
  // Without flags the hello is the first version's, byte for byte.
  EXPECT_EQ(EncodeHello(kVersion, 0), EncodeHello());
  // A hello that ends after its version has no flags to read, which counts as flags of 0 and not
  // as an error.
  const auto old = ReadHelloFlags(OnlyMessage(EncodeHello()).payload);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->version, kVersion);
  EXPECT_EQ(old->flags, 0);
  const auto quiet = ReadHelloFlags(OnlyMessage(EncodeHello(kVersion, kHelloNoScreens)).payload);
  ASSERT_TRUE(quiet);
  EXPECT_EQ(quiet->version, kVersion);
  EXPECT_EQ(quiet->flags, kHelloNoScreens);
  // An older door reads the same hello as version 1.
  EXPECT_EQ(ReadHello(OnlyMessage(EncodeHello(kVersion, kHelloNoScreens)).payload), kVersion);
  EXPECT_FALSE(ReadHelloFlags("NIMX\x01\x01"));
}

TEST(ConsoleWireMessages, TheLengthOfAMessageUnderWayIsKnownFromItsHeader) {
  MessageReader reader;
  EXPECT_FALSE(reader.ComingLength());
  // The length 300 is 0x012C, sent low byte first, so the header ends in 2C 01. After two bytes
  // only 2C has come, which alone would say 44; the reader must give no length until the third
  // byte.
  const std::string message = Encode(Type::Keys, std::string(300, 'k'));
  reader.Feed(message.substr(0, 2));
  EXPECT_FALSE(reader.ComingLength());
  reader.Feed(message.substr(2, 1));
  EXPECT_EQ(reader.ComingLength(), 300u);
  reader.Feed(message.substr(3));
  // The message has to be taken out first: ComingLength speaks of the message at the front, and
  // only once that is gone is there none under way.
  ASSERT_TRUE(reader.Next());
  EXPECT_FALSE(reader.ComingLength());
}

TEST(ConsoleWireMessages, TheFramingIsTypeLengthPayload) {
  // A hello of version 1 byte for byte, as any later version must still read it.
  EXPECT_EQ(EncodeHello(), std::string("H\x05\x00NIMB\x01", 8));
  const std::string big(70000, 'x');
  // The two length bytes can say at most 65535, so the last 4465 of the 70000 characters are
  // dropped. With the payload left whole, the length would not match it and the reader would take
  // the rest for new messages.
  const std::string cut = Encode(Type::Activity, big);
  EXPECT_EQ(cut.size(), kHeaderBytes + kMaxPayload);
  EXPECT_EQ(cut.substr(0, 3), "A\xFF\xFF");
}

TEST(ConsoleWireMessages, AStreamReadsTheSameInPiecesOfAnySize) {
  std::mt19937 random(7);
  const std::string stream = EncodeWelcome({}) + EncodeScreen(RandomScreen(random)) + EncodeBell() +
                             EncodeActivity("x") + EncodeKeys({{'a'}});
  const std::vector<Message> whole = ReadAll(stream, stream.size());
  ASSERT_EQ(whole.size(), 5u);
  // Pieces of 1 and 2 bytes split every header, 3 is exactly a header, and 4097 is more than the
  // whole screen message of 3 + 4002 bytes, so a piece can also end one message and begin another.
  for (const std::size_t piece : {1u, 2u, 3u, 7u, 100u, 4097u}) {
    SCOPED_TRACE(piece);
    const std::vector<Message> pieces = ReadAll(stream, piece);
    ASSERT_EQ(pieces.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(pieces[i].type, whole[i].type);
      EXPECT_EQ(pieces[i].payload, whole[i].payload);
    }
  }
}

TEST(ConsoleWireMessages, AMessageCutOffIsNotReadUntilItsRestComes) {
  const std::string hello = EncodeHello();
  for (std::size_t cut = 0; cut < hello.size(); ++cut) {
    MessageReader reader;
    reader.Feed(hello.substr(0, cut));
    EXPECT_FALSE(reader.Next()) << cut;
    // Next must leave an unfinished message where it is: every byte fed so far still counts as
    // unread, even when the header itself is incomplete.
    EXPECT_EQ(reader.Unread(), cut);
    reader.Feed(hello.substr(cut));
    const auto message = reader.Next();
    ASSERT_TRUE(message) << cut;
    EXPECT_EQ(ReadHello(message->payload), kVersion);
    EXPECT_EQ(reader.Unread(), 0u);
  }
}

TEST(ConsoleWireVersions, AHelloWithoutTheMagicOrTheVersionIsNone) {
  // In turn: nothing at all, the magic without a version, a wrong letter, the wrong letter case,
  // and the version ahead of the magic.
  const std::string cases[] = {"", "NIMB", "NIMX\x01", "nimb\x01", "\x01NIMB"};
  for (const std::string& payload : cases) {
    EXPECT_FALSE(ReadHello(payload)) << payload;
  }
  // A later version may say more after its version.
  EXPECT_EQ(ReadHello(std::string("NIMB\x02more", 9)), 2);
}

TEST(ConsoleWireFrames, AWholeScreenIsLaidOnAsItWas) {
  std::mt19937 random(1);
  const VideoBuffer screen = RandomScreen(random);
  const Message message = OnlyMessage(EncodeScreen(screen));
  EXPECT_EQ(message.type, Type::Screen);
  // Two bytes for the cursor, then a character and an attribute for each of the 2000 cells, 4002
  // in all.
  EXPECT_EQ(message.payload.size(), 2u + 2u * 80u * 25u);
  VideoBuffer client;
  ASSERT_TRUE(ApplyScreen(message.payload, kScreenColumns, kScreenRows, client));
  ExpectSameScreen(screen, client);
}

TEST(ConsoleWireFrames, NothingChangedSendsNothing) {
  std::mt19937 random(2);
  const VideoBuffer screen = RandomScreen(random);
  EXPECT_TRUE(EncodeFrame(screen, screen).empty());
}

TEST(ConsoleWireFrames, SmallChangesCostFewBytes) {
  VideoBuffer shown;
  struct Case {
    const char* what;
    std::function<void(VideoBuffer&)> change;
    // Counted as 3 bytes of message header, 2 for the cursor, which is sent with every frame, and
    // for each run 4 bytes of run header and one for each character. The attribute is in the run
    // header, so a run has a single colour.
    std::size_t bytes;  // the whole message
  };
  const Case cases[] = {
      {"the cursor alone", [](VideoBuffer& s) { s.SetCursor(10, 5); }, 3 + 2},
      {"one cell", [](VideoBuffer& s) { s.At(3, 4).character = 'x'; }, 3 + 2 + 4 + 1},
      {"a colour alone", [](VideoBuffer& s) { s.At(79, 24).attribute = 0x1F; }, 3 + 2 + 4 + 1},
      // Four unchanged cells of the same colour between two changes cost less than a new run.
      {"two cells with four between",
       [](VideoBuffer& s) {
         // Joined, cells 0 to 5 take 4 + 6 = 10 bytes; two runs of one cell take 2 * (4 + 1) = 10
         // as well. A gap of four is thus where both ways cost the same.
         s.At(0, 0).character = 'a';
         s.At(5, 0).character = 'b';
       },
       3 + 2 + 4 + 6},
      {"two cells with five between",
       [](VideoBuffer& s) {
         // One cell further apart, a joined run would take 4 + 7 = 11 bytes against 10 for two
         // runs, so the encoder has to split here.
         s.At(0, 0).character = 'a';
         s.At(6, 0).character = 'b';
       },
       3 + 2 + 4 + 1 + 4 + 1},
      // A run ends where the colour changes.
      {"two neighbours in two colours",
       [](VideoBuffer& s) {
         s.At(0, 2) = Cell{'a', 0x0E};
         s.At(1, 2) = Cell{'b', 0x0C};
       },
       3 + 2 + 4 + 1 + 4 + 1},
      {"a whole row of one colour",
       [](VideoBuffer& s) {
         for (int column = 0; column < kScreenColumns; ++column) s.At(column, 7) = Cell{'=', 0x4F};
       },
       3 + 2 + 4 + 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VideoBuffer next = shown;
    c.change(next);
    EXPECT_EQ(EncodeFrame(shown, next).size(), c.bytes);
    // The size alone could be right for a wrong frame, so the frame is also applied and the
    // screens compared.
    ExpectSameScreen(next, AfterFrame(shown, next));
  }
}

TEST(ConsoleWireFrames, AScreenThatChangedEverywhereGoesWhole) {
  // Every cell in a colour of its own: runs would cost more than the screen.
  VideoBuffer shown;
  VideoBuffer next;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      // Colours repeat along diagonals, but no cell has the colour of the one after it, not even
      // across a row's end: row 0 ends with 79 and row 1 begins with 1. Each run would hold one
      // cell, 2000 * 5 = 10000 bytes against 4000.
      next.At(column, row) = Cell{'#', static_cast<std::uint8_t>(column + row)};
    }
  }
  const std::string frame = EncodeFrame(shown, next);
  EXPECT_EQ(frame.front(), static_cast<char>(Type::Screen));
  EXPECT_EQ(frame.size(), 3u + 2u + 4000u);
  ExpectSameScreen(next, AfterFrame(shown, next));
}

TEST(ConsoleWireFrames, EveryFrameBringsTheClientToTheNextScreen) {
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const VideoBuffer shown = RandomScreen(random);
    VideoBuffer next = shown;
    // A few rectangles drawn over, as an animation frame does.
    const int rectangles = static_cast<int>(random() % 6);
    for (int r = 0; r < rectangles; ++r) {
      const int left = static_cast<int>(random() % kScreenColumns);
      const int top = static_cast<int>(random() % kScreenRows);
      // The right and bottom edges are cut to the last column and row: from column 70, a further
      // 39 would reach 109 and becomes 79.
      const int right = std::min(kScreenColumns - 1, left + static_cast<int>(random() % 40));
      const int bottom = std::min(kScreenRows - 1, top + static_cast<int>(random() % 10));
      next.Fill(left, top, right, bottom,
                Cell{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random())});
    }
    next.SetCursor(static_cast<int>(random() % kScreenColumns),
                   static_cast<int>(random() % kScreenRows));
    ExpectSameScreen(next, AfterFrame(shown, next));
    // Whatever the changes, a frame never costs more than the whole screen would, which is the
    // encoder's other choice.
    EXPECT_LE(EncodeFrame(shown, next).size(), 3u + 2u + 4000u);
  }
}

TEST(ConsoleWireFrames, ACursorOffTheScreenIsSentOnIt) {
  VideoBuffer next;
  // Both values lie outside, one past the end and one before the start, and each goes to its
  // nearest edge. A cursor sent off the screen would be refused by the reader, as the hostile
  // payloads below show for changes.
  next.SetCursor(200, -3);
  VideoBuffer client;
  ASSERT_TRUE(ApplyScreen(OnlyMessage(EncodeScreen(next)).payload, 80, 25, client));
  EXPECT_EQ(client.CursorColumn(), 79);
  EXPECT_EQ(client.CursorRow(), 0);
}

TEST(ConsoleWireHostile, PayloadsThatDoNotFitChangeNothing) {
  // A valid cursor, so that the payloads built on it are refused for their runs alone. A run
  // begins with its first cell, low byte first: CF 07 is 1999, the last cell, and two cells from
  // there would pass the end.
  const std::string cursor("\x01\x02", 2);
  const struct {
    const char* what;
    std::string payload;
  } changes[] = {
      {"empty", ""},
      {"the cursor cut", std::string("\x01", 1)},
      {"the cursor off the screen", std::string("\x50\x00", 2)},
      {"a run header cut", cursor + std::string("\x00\x00\x01", 3)},
      {"a run of no cells", cursor + std::string("\x00\x00\x00\x07", 4)},
      {"a run past the end", cursor + std::string("\xCF\x07\x02\x07xy", 6)},
      {"a run far past the end", cursor + std::string("\xFF\xFF\x01\x07x", 5)},
      {"characters missing", cursor + std::string("\x00\x00\x05\x07xy", 6)},
      {"a good run, then a bad one",
       cursor + std::string("\x00\x00\x01\x07x", 5) + std::string("\x00\x00\x09\x07", 4)},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    VideoBuffer screen;
    // The copy shows that a refusal leaves both cells and cursor alone. In the last case the first
    // run is good, so ApplyChanges may not let it reach the screen before the second has been
    // checked.
    const VideoBuffer before = screen;
    EXPECT_FALSE(ApplyChanges(c.payload, 80, 25, screen));
    ExpectSameScreen(before, screen);
  }
  VideoBuffer screen;
  const std::string whole = OnlyMessage(EncodeScreen(VideoBuffer{})).payload;
  // The payload must have exactly the length its screen size calls for: one byte less or more is
  // refused.
  EXPECT_FALSE(ApplyScreen(whole.substr(0, whole.size() - 1), 80, 25, screen));
  EXPECT_FALSE(ApplyScreen(whole + "x", 80, 25, screen));
  // A size larger than the screen the client holds is refused, not written past it.
  EXPECT_FALSE(ApplyScreen(whole, 81, 25, screen));
  EXPECT_FALSE(ApplyScreen(whole, 80, 0, screen));
  // One byte is only half a key.
  EXPECT_FALSE(ReadKeys(std::string("\x01", 1)));
  EXPECT_FALSE(ReadWelcome(std::string("\x01\x50\x19\x01", 4)));
  EXPECT_FALSE(ReadRefusal(""));
}

TEST(ConsoleWireHostile, RandomBytesNeverCrashAReader) {
  std::mt19937 random(11);
  // The reader and the screen live through all rounds: what one round leaves unfinished is
  // continued by the next, and a payload that happens to apply changes the screen that later
  // frames are made from.
  MessageReader reader;
  VideoBuffer screen;
  int messages = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 300, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    // Now and then a header that promises a long payload, or a real message.
    if (round % 17 == 0) bytes = std::string("C\xFF\xFF", 3) + bytes;
    if (round % 23 == 0) bytes += EncodeFrame(VideoBuffer{}, screen);
    reader.Feed(bytes);
    while (auto message = reader.Next()) {
      ++messages;
      // Sizes from 0 to 89 columns and 0 to 29 rows, so both empty ones and ones larger than the
      // screen are tried.
      const int columns = static_cast<int>(random() % 90);
      const int rows = static_cast<int>(random() % 30);
      // Every payload goes to all these readers whatever its type, and the results are ignored: a
      // refusal is as good as a success here, as long as nothing crashes.
      ApplyScreen(message->payload, columns, rows, screen);
      ApplyChanges(message->payload, columns, rows, screen);
      ReadHello(message->payload);
      ReadWelcome(message->payload);
      ReadRefusal(message->payload);
      ReadKeys(message->payload);
    }
  }
  // Without a single message the readers above would never have run, and the test would pass
  // without testing them.
  EXPECT_GT(messages, 0);
}

}  // namespace
}  // namespace nimb::console_wire
