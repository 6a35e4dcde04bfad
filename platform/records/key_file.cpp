#include "platform/records/key_file.h"

namespace tmb::records {

struct KeyFile::Impl {
  KeyFileLayout layout;
};

namespace {
KeyStatus unavailable(const std::string& path) {
  KeyStatus s;
  s.code = KeyError::kIo;
  s.path = path;
  s.detail = "not available yet";
  return s;
}
}  // namespace

KeyFile::~KeyFile() = default;
KeyStatus KeyFile::create(storage::Storage&, const std::string& path, const KeyFileLayout&,
                          std::unique_ptr<KeyFile>*, const KeyFileOptions&) {
  return unavailable(path);
}
KeyStatus KeyFile::open(storage::Storage&, const std::string& path, const KeyFileLayout&,
                        std::unique_ptr<KeyFile>*, const KeyFileOptions&) {
  return unavailable(path);
}
KeyStatus KeyFile::insert(std::span<const uint8_t>, uint32_t) { return unavailable(path_); }
KeyStatus KeyFile::erase(std::span<const uint8_t>, uint32_t) { return unavailable(path_); }
KeyStatus KeyFile::find_value(std::span<const uint8_t>, uint32_t, uint32_t*) { return unavailable(path_); }
KeyStatus KeyFile::seek_ge(std::span<const uint8_t>, uint32_t, Cursor*) { return unavailable(path_); }
KeyStatus KeyFile::first(Cursor*) { return unavailable(path_); }
KeyStatus KeyFile::last(Cursor*) { return unavailable(path_); }
KeyStatus KeyFile::next(Cursor*) { return unavailable(path_); }
KeyStatus KeyFile::prev(Cursor*) { return unavailable(path_); }
KeyStatus KeyFile::start_build(std::unique_ptr<Builder>*) { return unavailable(path_); }
KeyStatus KeyFile::flush() { return unavailable(path_); }
KeyStatus KeyFile::sync() { return unavailable(path_); }
KeyStatus KeyFile::close() { return unavailable(path_); }
KeyStatus KeyFile::check() { return unavailable(path_); }
uint64_t KeyFile::entry_count() const { return 0; }
const KeyFileLayout& KeyFile::layout() const { return impl_->layout; }

}  // namespace tmb::records
