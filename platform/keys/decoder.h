// Turns the bytes a terminal sends into the key codes of key_codes.h. Pure: the caller feeds
// bytes as they arrive and says how long the input has been quiet, which is what tells a lone
// Esc from the start of an escape sequence.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tmb::keys {

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence before it is the Esc key.
  static constexpr int kEscDelayMs = 25;
  // How long the rest of a sequence is waited for once what came after Esc can only start one
  // (ESC [, ESC O, ESC [ 1 ; ...), and the rest of a UTF-8 character after its first byte. A
  // terminal under load may send a key in two pieces well apart; its tail must not be typed.
  static constexpr int kSequenceDelayMs = 500;

  // `utf8`: bytes from 0x80 are UTF-8, and characters U+00A0 .. U+00FF become codes 160-255
  // (others are ignored); otherwise bytes 0xA0 .. 0xFF are those codes themselves.
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // A sequence the terminal's description names, taken before the built-in rules. Sequences
  // that do not start with Esc or are shorter than two bytes are ignored. F2 and F3 stand
  // for Ctrl-Enter and Ctrl-Esc here as everywhere.
  void add_sequence(std::string_view bytes, int key);

  void feed(std::string_view bytes) { pending_.append(bytes); }

  // The next key, or kNone when no complete key is waiting. `quiet_ms`: time since the last
  // bytes were fed; once it reaches settle_ms() an unfinished sequence is settled: a lone Esc
  // is the Esc key, anything longer is swallowed.
  int next(int quiet_ms);

  // True while bytes wait that do not yet make a key.
  bool pending() const { return !pending_.empty(); }
  // How long the input may stay quiet before the unfinished key that waits is settled; once
  // next() has given kNone, what is pending is that key.
  int settle_ms() const { return pending_ == "\x1b" ? kEscDelayMs : kSequenceDelayMs; }

 private:
  struct Step {
    bool complete;  // false: more bytes are needed to decide
    size_t length;  // bytes taken when complete
    int key;        // kNone: swallowed
  };
  Step step() const;
  Step escape_step() const;
  Step utf8_step() const;

  bool utf8_;
  std::string pending_;
  std::map<std::string, int, std::less<>> sequences_;
};

}  // namespace tmb::keys
