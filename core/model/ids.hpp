#pragma once

// Record ids: 21 characters drawn from a 64-symbol URL-safe alphabet. New ids come from the
// current id source of the calling thread: a cryptographic random source unless a test (or
// any caller) installs its own with ScopedIdSource.

#include <cstddef>
#include <string>
#include <string_view>

namespace norvi::model {

inline constexpr std::string_view kRecordIdAlphabet =
    "_-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::size_t kRecordIdLength = 21;

class IdSource {
 public:
  virtual ~IdSource() = default;
  virtual std::string next_id() = 0;
};

// Draws each character from the operating system's cryptographic random source.
class RandomIdSource final : public IdSource {
 public:
  std::string next_id() override;
};

// A fresh record id from the current id source of this thread.
std::string new_record_id();

// The record id that stands for `seed`: the same for the same seed on every call, in the form of
// a record id, for a record that is made again on every read and is not stored.
std::string derived_record_id(std::string_view seed);

// Makes `source` the id source of the current thread for the guard's lifetime; guards nest.
class ScopedIdSource {
 public:
  explicit ScopedIdSource(IdSource& source);
  ~ScopedIdSource();
  ScopedIdSource(const ScopedIdSource&) = delete;
  ScopedIdSource& operator=(const ScopedIdSource&) = delete;

 private:
  IdSource* previous_;
};

}  // namespace norvi::model
