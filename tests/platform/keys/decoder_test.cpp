#include "platform/keys/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys/key_codes.h"
#include "platform/keys/key_names.h"

namespace tmb::keys {
namespace {

std::string printable_bytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x1B) {
      out += "ESC ";
    } else if (c > 32 && c < 127) {
      out += static_cast<char>(c);
      out += ' ';
    } else {
      out += "0x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      out += ' ';
    }
  }
  return out;
}

std::string names(const std::vector<int>& keys) {
  std::string out;
  for (int k : keys) out += (out.empty() ? "" : " ") + key_name(k);
  return out.empty() ? "(nothing)" : out;
}

// Every key the bytes make while more input could still come, then those the quiet after them
// settles.
std::vector<int> decode(KeyDecoder& d, std::string_view bytes) {
  d.feed(bytes);
  std::vector<int> out;
  for (int k = d.next(0); k != kNone; k = d.next(0)) out.push_back(k);
  for (int k = d.next(KeyDecoder::kSequenceDelayMs); k != kNone;
       k = d.next(KeyDecoder::kSequenceDelayMs))
    out.push_back(k);
  return out;
}

struct Case {
  std::string_view bytes;
  std::vector<int> keys;
};

void expect_cases(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    KeyDecoder d(utf8);
    EXPECT_EQ(names(decode(d, c.bytes)), names(c.keys)) << "bytes: " << printable_bytes(c.bytes);
    EXPECT_FALSE(d.pending()) << "left over after: " << printable_bytes(c.bytes);
  }
}

TEST(KeyDecoder, SingleBytes) {
  expect_cases({
      {"a", {'a'}},
      {"Z~ ", {'Z', '~', ' '}},
      {"\r", {kEnter}},
      {"\t", {kTab}},
      {"\x7f", {kBackspace}},
      {"\x08", {kBackspace}},
      {"\n", {kCtrlEnter}},
      {"\x11", {kCtrlQ}},
      {"\x03", {3}},
      {std::string_view("\0x", 2), {'x'}},
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  expect_cases({
      {"\x1b[A", {kUp}},          {"\x1b[B", {kDown}},         {"\x1b[C", {kRight}},
      {"\x1b[D", {kLeft}},        {"\x1bOA", {kUp}},           {"\x1bOD", {kLeft}},
      {"\x1b[H", {kHome}},        {"\x1bOH", {kHome}},         {"\x1b[1~", {kHome}},
      {"\x1b[7~", {kHome}},       {"\x1b[F", {kEnd}},          {"\x1bOF", {kEnd}},
      {"\x1b[4~", {kEnd}},        {"\x1b[8~", {kEnd}},         {"\x1b[2~", {kIns}},
      {"\x1b[3~", {kDel}},        {"\x1b[5~", {kPgUp}},        {"\x1b[6~", {kPgDn}},
      {"\x1b[Z", {kShiftTab}},    {"\x1bOM", {kEnter}},        {"\x1bOq\x1bOk", {'1', '+'}},
      {"\x1b[1;5D", {kCtrlLeft}}, {"\x1b[1;5C", {kCtrlRight}}, {"\x1b[1;5H", {kCtrlHome}},
      {"\x1b[1;5F", {kCtrlEnd}},
  });
}

TEST(KeyDecoder, FunctionKeys) {
  expect_cases({
      {"\x1bOP", {kF1}},
      {"\x1b[11~", {kF1}},
      {"\x1b[[A", {kF1}},
      {"\x1bOS", {kF(4)}},
      {"\x1b[14~", {kF(4)}},
      {"\x1b[15~", {kF(5)}},
      {"\x1b[17~", {kF(6)}},
      {"\x1b[18~", {kF(7)}},
      {"\x1b[19~", {kF(8)}},
      {"\x1b[20~", {kF(9)}},
      {"\x1b[21~", {kF(10)}},
      {"\x1b[23~", {kF(11)}},
      {"\x1b[24~", {kF(12)}},
      {"\x1b[1;2P", {kShiftF1}},
      {"\x1bO2P", {kShiftF1}},
      {"\x1b[24;2~", {kShiftF1 + 11}},
  });
}

TEST(KeyDecoder, ControlKeysAndTheirAlternatives) {
  expect_cases({
      {"\x1b[27;5;13~", {kCtrlEnter}},
      {"\x1b[13;5u", {kCtrlEnter}},
      {"\n", {kCtrlEnter}},
      {"\x1bOQ", {kCtrlEnter}},
      {"\x1b[12~", {kCtrlEnter}},
      {"\x1b[27;5;27~", {kCtrlEsc}},
      {"\x1b[27;5u", {kCtrlEsc}},
      {"\x1bOR", {kCtrlEsc}},
      {"\x1b[13~", {kCtrlEsc}},
      {"\x1b[5;5~", {kCtrlPgUp}},
      {"\x1b[6;5~", {kCtrlPgDn}},
      // Shift-F2 and Shift-F3 stay function keys.
      {"\x1b[1;2Q", {kShiftF1 + 1}},
      {"\x1b[1;2R", {kShiftF1 + 2}},
      // Plain keys in the extended forms.
      {"\x1b[27;2;13~", {kEnter}},
      {"\x1b[27;1;27~", {kEsc}},
      {"\x1b[9;2u", {kShiftTab}},
      {"\x1b[27;5;113~", {kCtrlQ}},
      {"\x1b[113;5u", {kCtrlQ}},
      {"\x1b[97u", {'a'}},
      {"\x1b[27;2;65~", {'A'}},
      {"\x1b[127u", {kBackspace}},
  });
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
  KeyDecoder d;
  d.feed("\x1b");
  EXPECT_EQ(key_name(d.next(0)), "None");
  EXPECT_EQ(key_name(d.next(KeyDecoder::kEscDelayMs - 1)), "None");
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(key_name(d.next(KeyDecoder::kEscDelayMs)), "Esc");
  EXPECT_FALSE(d.pending());

  // The rest of a sequence arriving within the delay still makes one key.
  d.feed("\x1b[");
  EXPECT_EQ(key_name(d.next(10)), "None");
  d.feed("5;5");
  EXPECT_EQ(key_name(d.next(0)), "None");
  d.feed("~");
  EXPECT_EQ(key_name(d.next(0)), "C-PgUp");

  expect_cases({
      {"\x1b", {kEsc}},
      {"\x1b\x1b", {kEsc, kEsc}},
      {"\x1b\x1b[A", {kEsc, kUp}},
      {"a\x1b", {'a', kEsc}},
  });
}

// A key's bytes in pieces, each piece after a pause: past the Esc delay once the bytes so far
// can only start a sequence, short of it after a lone Esc (which the delay makes the Esc key).
TEST(KeyDecoder, SequencesSplitAtEveryByteAndDeliveredLate) {
  const std::vector<Case> cases = {
      {"\x1b[C", {kRight}},
      {"\x1bOA", {kUp}},
      {"\x1b[1~", {kHome}},
      {"\x1b[3~", {kDel}},
      {"\x1b[6;5~", {kCtrlPgDn}},
      {"\x1b[1;5C", {kCtrlRight}},
      {"\x1b[27;5;13~", {kCtrlEnter}},
      {"\x1b[27u", {kEsc}},
      {"\x1b[13;5u", {kCtrlEnter}},
      {"\x1b[[A", {kF1}},
      {"\x1b[24;2~", {kShiftF1 + 11}},
      {"\x1bO2P", {kShiftF1}},
      {"\x1b[5^", {kCtrlPgUp}},
      {"\x1b[1;3A", {}},
      {"\xc3\xa9", {0xE9}},
      {"\xf0\x9f\x98\x80", {}},
  };
  // Late: eight times the Esc delay, as a loaded machine may deliver a key's second piece.
  constexpr int kLate = 8 * KeyDecoder::kEscDelayMs;
  const auto pause_after = [](std::string_view sent) {
    return sent == "\x1b" ? KeyDecoder::kEscDelayMs - 1 : kLate;
  };
  for (const Case& c : cases) {
    // In two pieces, split at each byte.
    for (std::size_t at = 1; at < c.bytes.size(); ++at) {
      KeyDecoder d;
      d.add_sequence("\x1b[5^", kCtrlPgUp);
      std::vector<int> got;
      d.feed(c.bytes.substr(0, at));
      for (int quiet : {0, pause_after(c.bytes.substr(0, at))}) {
        if (const int k = d.next(quiet); k != kNone) got.push_back(k);
      }
      const std::vector<int> rest = decode(d, c.bytes.substr(at));
      got.insert(got.end(), rest.begin(), rest.end());
      EXPECT_EQ(names(got), names(c.keys)) << "bytes: " << printable_bytes(c.bytes.substr(0, at))
                                           << "| " << printable_bytes(c.bytes.substr(at));
    }
    // A byte at a time, each one late.
    KeyDecoder d;
    d.add_sequence("\x1b[5^", kCtrlPgUp);
    std::vector<int> got;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      d.feed(c.bytes.substr(i, 1));
      const bool last = i + 1 == c.bytes.size();
      const int k = d.next(last ? 0 : pause_after(c.bytes.substr(0, i + 1)));
      if (k != kNone) got.push_back(k);
    }
    EXPECT_EQ(names(got), names(c.keys)) << "byte by byte: " << printable_bytes(c.bytes);
    EXPECT_EQ(names(decode(d, "x")), "x") << "after " << printable_bytes(c.bytes);
  }

  // The wait is bounded: a sequence cut short is swallowed, and what comes next is a key again.
  KeyDecoder d;
  d.feed("\x1b[1;");
  EXPECT_EQ(d.settle_ms(), KeyDecoder::kSequenceDelayMs);
  EXPECT_EQ(key_name(d.next(KeyDecoder::kSequenceDelayMs - 1)), "None");
  EXPECT_EQ(key_name(d.next(KeyDecoder::kSequenceDelayMs)), "None");
  EXPECT_FALSE(d.pending());
  EXPECT_EQ(names(decode(d, "\x1b[D")), "Left");
  // A lone Esc is still the Esc key after its own short delay.
  d.feed("\x1b");
  EXPECT_EQ(d.settle_ms(), KeyDecoder::kEscDelayMs);
  EXPECT_EQ(key_name(d.next(KeyDecoder::kEscDelayMs)), "Esc");
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  expect_cases({
      {"\x1b[200~x", {'x'}},  // bracketed paste start
      {"\x1b[?1;2c", {}},     // a device attribute reply
      {"\x1b[<0;10;5M", {}},  // a mouse report
      {"\x1b[1;3A", {}},      // Alt-Up
      {"\x1b[1;6D", {}},      // Ctrl-Shift-Left
      {"\x1b[1;5P", {}},      // Ctrl-F1
      {"\x1b[2;5~", {}},      // Ctrl-Ins
      {"\x1b[27;3;13~", {}},  // Alt-Enter
      {"\x1b[57399u", {}},    // a keypad key by its private number
      {"\x1b[99~", {}},
      {"\x1b[E", {}},  // keypad 5
      {"\x1bOE", {}},
      {"\x1b[1 q", {}},  // intermediates
      {"\x1bx", {}},     // Alt-x
      {"\x1b[1;5", {}},  // cut short, settled by the delay
      {"\x1bO", {}},
      {"\x1b[", {}},
      {"\x1b[12\ra", {kEnter, 'a'}},  // broken off by a control byte, which still counts
      {"\x1b[12\x1b[A", {kUp}},
      {"\x1b[[Z", {}},
  });
}

TEST(KeyDecoder, LongSequencesStayBounded) {
  const std::string runaway = "\x1b[" + std::string(200, '1') + "~b";
  expect_cases({{runaway, {'b'}}});
  KeyDecoder d;
  d.feed("\x1b[" + std::string(100, ';'));
  EXPECT_EQ(key_name(d.next(0)), "None");
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, Utf8MapsToLatin1WherePossible) {
  expect_cases({
      {"\xc3\xa9", {0xE9}},                // é
      {"\xc2\xa0\xc3\xbf", {0xA0, 0xFF}},  // no-break space, ÿ
      {"\xc2\x85", {}},                    // a C1 control
      {"\xe2\x82\xac", {}},                // € has no Latin-1 code
      {"\xf0\x9f\x98\x80z", {'z'}},        // emoji
      {"\xa9z", {'z'}},                    // a stray continuation byte
      {"\xc3z", {'z'}},                    // broken off
      {"\xc3", {}},                        // cut short, settled by the delay
      {"\xc0\xaf", {}},                    // an overlong form
  });
  KeyDecoder d;
  d.feed("\xc3");
  EXPECT_EQ(key_name(d.next(0)), "None");
  d.feed("\xa9");
  EXPECT_EQ(d.next(0), 0xE9);
}

TEST(KeyDecoder, EightBitInputWithoutUtf8) {
  expect_cases({{"\xe9", {0xE9}}, {"\xa0", {0xA0}}, {"\x85", {}}, {"\xc3\xa9", {0xC3, 0xA9}}},
               /*utf8=*/false);
}

TEST(KeyDecoder, TerminalSequencesComeFirst) {
  KeyDecoder d;
  d.add_sequence("\x1b[5^", kCtrlPgUp);
  d.add_sequence("\x1b[A", kDown);  // a description may differ from the usual meaning
  d.add_sequence("\x1bOw", kNone);  // and may name keys to ignore
  d.add_sequence("\x1b[11;5~~", kCtrlHome);
  d.add_sequence("x", kEsc);  // not a sequence: ignored
  d.add_sequence("\x1b[2^", kF(2));
  d.add_sequence("\x1b[3^", kF(3));
  EXPECT_EQ(names(decode(d, "\x1b[5^")), "C-PgUp");
  EXPECT_EQ(names(decode(d, "\x1b[A")), "Down");
  EXPECT_EQ(names(decode(d, "\x1bOwq")), "q");
  EXPECT_EQ(names(decode(d, "x")), "x");
  EXPECT_EQ(names(decode(d, "\x1b[2^\x1b[3^")), "C-Enter C-Esc");
  // A built-in sequence that starts a longer named one waits for the rest.
  d.feed("\x1b[11;5~");
  EXPECT_EQ(key_name(d.next(0)), "None");
  d.feed("~");
  EXPECT_EQ(key_name(d.next(0)), "C-Home");
  EXPECT_EQ(names(decode(d, "\x1b[11;5~")), "(nothing)");
}

}  // namespace
}  // namespace tmb::keys
