// Key values as the key files hold them: the components of a record, encoded so that memcmp
// orders them as the key orders records.
#pragma once

#include <cstdint>
#include <span>

#include "platform/records/declaration.h"
#include "platform/records/key_file.h"

namespace tmb::records {

// The layout a key file of key `index` of `decl` records.
KeyFileLayout key_layout(const FileDecl& decl, std::size_t index);

// Bytes of an encoded value of the key.
uint16_t key_value_length(const FileDecl& decl, const KeyDecl& key);

// Encodes the key's value of `record` (decl.record_length bytes) into `out`
// (key_value_length bytes): text as its bytes, a-z upper-cased when the key ignores case; a
// number big-endian with its sign bit flipped; a byte as it is. Returns false when the key
// makes no entry for this value: every component blank text or zero, and blanks not keyed.
bool encode_key(const FileDecl& decl, const KeyDecl& key, const uint8_t* record, uint8_t* out);

// A 32-bit digest of the key's components (type, offset, length), major first.
uint32_t key_components_digest(const FileDecl& decl, const KeyDecl& key);

}  // namespace tmb::records
