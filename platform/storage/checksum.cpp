#include "platform/storage/checksum.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tmb::storage {
namespace {

// Eight tables, so that eight bytes are folded in per step: key pages are checksummed on
// every read from and write to the disk.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    t[0][i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) {
    for (std::size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = make_tables();

// The register after folding `p`: eight bytes a step by the tables.
uint32_t by_tables(uint32_t c, const uint8_t* p, std::size_t n) {
  while (n >= 8) {
    const uint32_t lo =
        c ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
        kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

#if defined(__x86_64__)
// Carry-less multiplication folds 64 bytes a step: every page written or read, and every memo,
// is checksummed, so this is on the path of most operations. The constants are powers of x
// modulo the polynomial (bit-reflected): x^(512+-32) and x^(512+32) fold 64 bytes on, x^(128+-32)
// and x^(128+32) fold 16, x^64 folds 96 bits to 64, and the last pair is the polynomial and its
// Barrett quotient. `n` is a multiple of 16, at least 64.
#define TMB_MULTIPLY __attribute__((target("pclmul,sse4.1")))

TMB_MULTIPLY inline __m128i load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// a * x^k folded onto the next 16 bytes b, for the pair of constants k.
TMB_MULTIPLY inline __m128i fold(__m128i a, __m128i k, __m128i b) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

TMB_MULTIPLY uint32_t by_multiplication(uint32_t c, const uint8_t* p, std::size_t n) {
  const __m128i fold64 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i fold16 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i fold8 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x0 = fold(x0, fold64, load(p));
    x1 = fold(x1, fold64, load(p + 16));
    x2 = fold(x2, fold64, load(p + 32));
    x3 = fold(x3, fold64, load(p + 48));
  }
  __m128i x = fold(fold(fold(x0, fold16, x1), fold16, x2), fold16, x3);
  for (; n >= 16; p += 16, n -= 16) x = fold(x, fold16, load(p));
  // 128 bits to 96, then to 64.
  x = _mm_xor_si128(_mm_srli_si128(x, 8), _mm_clmulepi64_si128(x, fold16, 0x10));
  x = _mm_xor_si128(_mm_srli_si128(x, 4),
                    _mm_clmulepi64_si128(_mm_and_si128(x, low32), fold8, 0x00));
  // Barrett reduction to the 32-bit register.
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), barrett, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, q), 1));
}

#undef TMB_MULTIPLY

bool can_multiply() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}
#endif

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t seed) {
  uint32_t c = ~seed;
  const uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
#if defined(__x86_64__)
  if (n >= 64 && can_multiply()) {
    const std::size_t whole = n & ~std::size_t{15};
    c = by_multiplication(c, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  return ~by_tables(c, p, n);
}

}  // namespace tmb::storage
