#pragma once

// What one import may take: the bounds every importer shares, in one place.
//
// A source comes from outside and may be crafted to be small on disk and huge once read (a ZIP
// entry that inflates a thousandfold, millions of empty paragraphs), so the sizes its headers
// state bound nothing. Two bounds hold while it is read:
//  - a package (a Word document, an EPUB book) inflates to at most kMaxPackageBytes in all,
//    counted as it is inflated;
//  - the whole read (every part inflated, every element tree parsed, the text and pictures
//    gathered for the plan) holds at most an ImportBudget, charged as the memory is taken. What
//    is freed on the way may be given back, so the count follows what is held at once.
// Once a bound is passed the read stops and the import fails with a clear message, long before
// the machine runs short.

#include <cstdint>
#include <string>

#include "core/base/result.hpp"

namespace norvi::import {

inline constexpr std::uint64_t kMaxPackageEntries = 20000;
inline constexpr std::uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;
inline constexpr std::uint64_t kImportMemoryBudget = 2048ull * 1024 * 1024;

// What an element of a parsed tree costs beside its texts: the node, its share of the
// children's vector (which grows by doubling) and the bookkeeping of the allocator.
inline constexpr std::uint64_t kTreeNodeCost = 320;

class ImportBudget {
 public:
  explicit ImportBudget(std::uint64_t limit = kImportMemoryBudget) : limit_(limit) {}

  // Counts `bytes` more as held; false once the count has passed the limit (and from then on).
  bool charge(std::uint64_t bytes);
  // Gives back what was charged for memory that is freed again.
  void release(std::uint64_t bytes) { held_ = bytes > held_ ? 0 : held_ - bytes; }

  bool exceeded() const { return exceeded_; }
  std::uint64_t held() const { return held_; }
  std::uint64_t peak() const { return peak_; }
  std::uint64_t limit() const { return limit_; }
  // How much more may still be charged.
  std::uint64_t room() const { return held_ >= limit_ ? 0 : limit_ - held_; }
  // "the import needs more than <n> MiB of memory"
  Error error() const;

 private:
  std::uint64_t limit_;
  std::uint64_t held_ = 0;
  std::uint64_t peak_ = 0;
  bool exceeded_ = false;
};

// The budget of the import being read on this thread, or none: outside an import nothing is
// counted and every charge succeeds.
ImportBudget* current_import_budget();
// Charges the current budget, if any; false once it is exceeded.
bool charge_import_memory(std::uint64_t bytes);
void release_import_memory(std::uint64_t bytes);

// Where the current budget stood when the mark was made; give_back() returns to there, for a
// reading whose parts and trees are freed once it is done (what it keeps is then charged again).
class ImportBudgetMark {
 public:
  ImportBudgetMark();
  void give_back() const;

 private:
  std::uint64_t held_;
};

// Makes `budget` the current one of this thread while the scope lives.
class ImportBudgetScope {
 public:
  explicit ImportBudgetScope(ImportBudget& budget);
  ~ImportBudgetScope();
  ImportBudgetScope(const ImportBudgetScope&) = delete;
  ImportBudgetScope& operator=(const ImportBudgetScope&) = delete;

 private:
  ImportBudget* previous_;
};

}  // namespace norvi::import
