// The checksum every header, page and memo block on disk carries, so that damaged bytes are
// recognised before they are trusted.
#pragma once

#include <cstdint>
#include <span>

namespace tmb::storage {

// CRC-32 (the common reflected polynomial 0xEDB88320); `seed` chains pieces.
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t seed = 0);

}  // namespace tmb::storage
