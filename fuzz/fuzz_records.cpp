/*
 * Hands each libFuzzer input to read_damaged_files and returns its result.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/damaged_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return tmb::fuzz::read_damaged_files(data, size);
}
