#include "platform/keys/decoder.h"

#include <vector>

#include "platform/keys/key_codes.h"

namespace tmb::keys {
namespace {

constexpr char kEscByte = '\x1b';

// Modifier bits of the xterm convention: the parameter is 1 + the sum.
constexpr int kShift = 1;
// No key code carries Alt, so with_modifiers() and other_key() answer kNone for any sum that
// includes it.
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

// F2 and F3 stand in for Ctrl-Enter and Ctrl-Esc on terminals that cannot send those.
int unmodified(int key) {
  if (key == kF(2)) return kCtrlEnter;
  if (key == kF(3)) return kCtrlEsc;
  return key;
}

int with_modifiers(int key, int mods) {
  if (key == kNone) return kNone;
  if (mods == 0) return unmodified(key);
  if (mods == kCtrl) {
    switch (key) {
      case kLeft:
        return kCtrlLeft;
      case kRight:
        return kCtrlRight;
      case kHome:
        return kCtrlHome;
      case kEnd:
        return kCtrlEnd;
      case kPgUp:
        return kCtrlPgUp;
      case kPgDn:
        return kCtrlPgDn;
      default:
        return kNone;
    }
  }
  if (mods == kShift && key >= kF1 && key < kF1 + 12) return kShiftF1 + (key - kF1);
  return kNone;
}

// A key reported by its character code with modifiers (ESC [ 27 ; m ; c ~ and ESC [ c ; m u).
int other_key(int code, int mods) {
  if (mods & ~(kShift | kCtrl)) return kNone;
  const bool ctrl = (mods & kCtrl) != 0;
  switch (code) {
    case 13:
      return ctrl ? kCtrlEnter : kEnter;
    case 27:
      return ctrl ? kCtrlEsc : kEsc;
    case 9:
      return ctrl ? kNone : (mods & kShift) ? kShiftTab : kTab;
    case 8:
    case 127:
      return ctrl ? kNone : kBackspace;
    default:
      break;
  }
  if (ctrl) {
    if (code >= 'a' && code <= 'z') return code - 'a' + 1;
    if (code >= 'A' && code <= 'Z') return code - 'A' + 1;
    return kNone;
  }
  if ((code >= 32 && code < 127) || (code >= 0xA0 && code <= 0xFF)) return code;
  return kNone;
}

int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kF(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kF(n - 11);
    case 23:
    case 24:
      return kF(n - 12);
    default:
      return kNone;
  }
}

int letter_key(char c) {
  switch (c) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return kF(c - 'P' + 1);
    default:
      return kNone;
  }
}

// The numbers of a parameter string "1;5" (sub-parameters after ':' dropped; empty is 0).
std::vector<int> numbers(std::string_view params) {
  // Starting with one zero means n[0] exists even for an empty string, which callers rely on; ";5"
  // gives 0 and 5.
  std::vector<int> out(1, 0);
  bool sub = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(0);
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub && out.back() < 100000) {
      // The bound tested before each digit keeps the value at 999999 or less, so a long run of
      // digits cannot overflow the int; further digits are ignored.
      out.back() = out.back() * 10 + (c - '0');
    }
  }
  return out;
}

// Undoes the "1 +" of the parameter: 5 becomes 4, which is kCtrl. A missing number, 0 and 1 all
// mean no modifiers.
int modifier_bits(const std::vector<int>& n, size_t at) {
  return (at < n.size() && n[at] > 1) ? n[at] - 1 : 0;
}

int csi_key(std::string_view params, std::string_view intermediates, char final_byte) {
  if (!intermediates.empty()) return kNone;
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return kNone;  // private: < = > ?
  const std::vector<int> n = numbers(params);
  switch (final_byte) {
    case '~':
      if (n[0] == 27 && n.size() >= 3) return other_key(n[2], modifier_bits(n, 1));
      return with_modifiers(tilde_key(n[0]), modifier_bits(n, 1));
    case 'u':
      return other_key(n[0], modifier_bits(n, 1));
    case 'Z':
      return kShiftTab;
    default:
      return with_modifiers(letter_key(final_byte), modifier_bits(n, 1));
  }
}

int ss3_key(std::string_view params, char final_byte) {
  const std::vector<int> n = numbers(params);
  const int mods = n.size() > 1 ? modifier_bits(n, 1) : modifier_bits(n, 0);
  if (final_byte == 'M') return mods ? kNone : kEnter;
  // The numeric keypad in application mode.
  if (final_byte >= 'p' && final_byte <= 'y') return mods ? kNone : '0' + (final_byte - 'p');
  switch (final_byte) {
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    default:
      return with_modifiers(letter_key(final_byte), mods);
  }
}

int control_key(unsigned char b) {
  switch (b) {
    case 0x0D:
      return kEnter;
    case 0x0A:
      return kCtrlEnter;
    case 0x09:
      return kTab;
    case 0x08:
    case 0x7F:
      return kBackspace;
    case 0x00:
      return kNone;
    default:
      return b;
  }
}

// Unfinished sequences stay bounded: past this length what came so far is swallowed.
constexpr size_t kMaxSequence = 64;

}  // namespace

void KeyDecoder::add_sequence(std::string_view bytes, int key) {
  if (bytes.size() < 2 || bytes[0] != kEscByte) return;
  // Adding the same bytes again replaces the earlier key. F2 and F3 are translated here because
  // escape_step() returns the stored key as it is.
  sequences_.insert_or_assign(std::string(bytes), unmodified(key));
}

KeyDecoder::Step KeyDecoder::escape_step() const {
  const std::string_view in = pending_;
  // Sequences named by the terminal first: the longest that starts the input, unless the input
  // so far could still grow into a longer one.
  size_t best = 0;
  int best_key = kNone;
  bool longer_possible = false;
  for (auto it = sequences_.lower_bound(in.substr(0, 1)); it != sequences_.end(); ++it) {
    const std::string_view s = it->first;
    if (s[0] != kEscByte) break;
    if (in.starts_with(s)) {
      if (s.size() > best) best = s.size(), best_key = it->second;
    } else if (s.starts_with(in)) {
      longer_possible = true;
    }
  }
  if (longer_possible) return {false, 0, kNone};
  if (best > 0) return {true, best, best_key};

  if (in.size() < 2) return {false, 0, kNone};
  const char kind = in[1];
  if (kind == kEscByte) return {true, 1, kEsc};
  if (kind != '[' && kind != 'O') return {true, 2, kNone};  // Alt + key: not a key here

  size_t i = 2;
  if (kind == '[' && i < in.size() && in[i] == '[') {  // ESC [ [ A .. E: F1 .. F5
    if (in.size() < 4) return {false, 0, kNone};
    const char c = in[3];
    return {true, 4, (c >= 'A' && c <= 'E') ? unmodified(kF(c - 'A' + 1)) : kNone};
  }
  const size_t params_at = i;
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  const size_t intermediates_at = i;
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
  if (i == in.size()) return {i >= kMaxSequence, i, kNone};
  const auto final_byte = static_cast<unsigned char>(in[i]);
  // A byte that cannot be part of the sequence ends it unfinished; the byte itself is kept.
  if (final_byte < 0x40 || final_byte > 0x7E) return {true, i, kNone};
  const std::string_view params = in.substr(params_at, intermediates_at - params_at);
  const std::string_view intermediates = in.substr(intermediates_at, i - intermediates_at);
  const int key =
      kind == '['
          ? csi_key(params, intermediates, static_cast<char>(final_byte))
          : (intermediates.empty() ? ss3_key(params, static_cast<char>(final_byte)) : kNone);
  return {true, i + 1, key};
}

KeyDecoder::Step KeyDecoder::utf8_step() const {
  const auto lead = static_cast<unsigned char>(pending_[0]);
  if (!utf8_) return {true, 1, lead >= 0xA0 ? lead : kNone};
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  else
    return {true, 1, kNone};  // a stray continuation byte or an invalid lead
  unsigned code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i >= pending_.size()) return {false, 0, kNone};
    const auto b = static_cast<unsigned char>(pending_[i]);
    if ((b & 0xC0) != 0x80) return {true, i, kNone};  // broken: drop what came so far
    code = (code << 6) | (b & 0x3F);
  }
  return {true, length, (code >= 0xA0 && code <= 0xFF) ? static_cast<int>(code) : kNone};
}

KeyDecoder::Step KeyDecoder::step() const {
  const auto b = static_cast<unsigned char>(pending_[0]);
  if (b == 0x1B) return escape_step();
  if (b < 0x80) return {true, 1, control_key(b)};
  return utf8_step();
}

int KeyDecoder::next(int quiet_ms) {
  while (!pending_.empty()) {
    Step s = step();
    if (!s.complete) {
      if (quiet_ms < settle_ms()) return kNone;
      s = {true, pending_.size(), pending_ == "\x1b" ? kEsc : kNone};
    }
    pending_.erase(0, s.length);
    if (s.key != kNone) return s.key;
  }
  return kNone;
}

}  // namespace tmb::keys
