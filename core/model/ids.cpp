/*
 * Makes record ids, random or derived from a seed, by mapping the low six bits of each byte to a
 * symbol of the alphabet. new_record_id asks the calling thread's current source, which
 * ScopedIdSource replaces for its lifetime. derived_record_id uses no source, so an installed one
 * does not change its result.
 */
#include "core/model/ids.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <exception>

namespace norvi::model {
namespace {

thread_local IdSource* current_source = nullptr;

IdSource& default_source() {
  thread_local RandomIdSource source;
  return source;
}

}  // namespace

std::string RandomIdSource::next_id() {
  std::array<unsigned char, kRecordIdLength> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    // Without a working random source no id can be trusted to be unique.
    std::fputs("norvi: the random source failed while drawing a record id\n", stderr);
    std::terminate();
  }
  std::string id(kRecordIdLength, '_');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // 64 symbols: the low six bits of a uniform byte are uniform.
    id[i] = kRecordIdAlphabet[bytes[i] & 0x3F];
  }
  return id;
}

std::string new_record_id() {
  IdSource& source = current_source != nullptr ? *current_source : default_source();
  return source.next_id();
}

std::string derived_record_id(std::string_view seed) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // SHA-256 yields 32 bytes, of which the first 21 make the id; the length check keeps the loop
  // below within the bytes written.
  if (EVP_Digest(seed.data(), seed.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length < kRecordIdLength) {
    std::fputs("norvi: the digest failed while deriving a record id\n", stderr);
    std::terminate();
  }
  std::string id(kRecordIdLength, '_');
  for (std::size_t i = 0; i < kRecordIdLength; ++i) id[i] = kRecordIdAlphabet[digest[i] & 0x3F];
  return id;
}

// Remembers the source it replaces, so nested guards must end in reverse order, on the thread that
// made them, and source must outlive its guard.
ScopedIdSource::ScopedIdSource(IdSource& source) : previous_(current_source) {
  current_source = &source;
}

ScopedIdSource::~ScopedIdSource() { current_source = previous_; }

}  // namespace norvi::model
