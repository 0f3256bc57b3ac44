#pragma once

// A ZIP package read by an importer (a Word document, an EPUB book). It comes from outside, so
// its size is bounded before anything is inflated: at most `kMaxPackageEntries` entries and
// `kMaxPackageBytes` uncompressed bytes in all (as the ZIP directory states them, and as counted
// while inflating, whichever is reached first). What it inflates is charged to the import's
// memory budget as well (import/import_budget.hpp).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/result.hpp"
#include "import/import_budget.hpp"

struct zip;

namespace norvi::import {

struct PackageError {
  enum class Kind { File, Zip, Limit } kind;
  std::string message;  // the system's or the ZIP reader's text, or the limit that was passed
};
inline const std::string& error_text(const PackageError& error) { return error.message; }

class ZipPackage {
 public:
  static Result<ZipPackage, PackageError> open(const std::filesystem::path& path);

  // The names of the entries that open, in the order of the ZIP directory.
  std::vector<std::string> entry_names() const;
  // Every entry's name, in order; the ZIP reader's text of the first entry that does not open
  // (an encrypted one, say).
  Result<std::vector<std::string>> check_entries() const;

  // An entry's bytes, by its exact name; "specified file not found in archive" or the ZIP
  // reader's text.
  Result<std::string> read_bytes(const std::string& name);
  // The same as UTF-8 text (base::not_utf8_message when it is not).
  Result<std::string> read_text(const std::string& name);
  // An entry's bytes as Base64 text (base::base64_encode's), encoded as they are inflated: a
  // large picture is never held as its bytes beside its text. What is charged to the import's
  // budget is the text.
  Result<std::string> read_base64(const std::string& name);
  // Whether a read went past the package's byte bound or the import's memory budget: the whole
  // package then fails.
  bool over_budget() const { return over_budget_; }
  static Error too_large();

 private:
  struct Closer {
    void operator()(zip* archive) const;
  };
  explicit ZipPackage(zip* archive) : archive_(archive) {}
  // Inflates an entry piece by piece into `out`: `take` appends a piece and answers the bytes
  // it added (what is charged), `reserve` is given the entry's stated size within the bounds.
  Status inflate(const std::string& name, std::string& out,
                 const std::function<std::uint64_t(std::string_view piece, bool last, std::string& out)>& take,
                 const std::function<void(std::uint64_t stated, std::string& out)>& reserve);
  std::unique_ptr<zip, Closer> archive_;
  std::uint64_t inflated_ = 0;
  // The entries read to their end: reading one again (a picture shown twice) inflates nothing new.
  std::set<std::uint64_t> read_entries_;
  bool over_budget_ = false;
};

}  // namespace norvi::import
