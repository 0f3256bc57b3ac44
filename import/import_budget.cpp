/*
 * Counts the bytes an import holds against a budget found through a thread-local pointer, which a
 * scope sets and its destructor puts back, so nested scopes must end in reverse order.
 */
#include "import/import_budget.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace norvi::import {

namespace {

thread_local ImportBudget* current = nullptr;

}  // namespace

bool ImportBudget::charge(std::uint64_t bytes) {
  // The cap keeps one huge charge from wrapping the sum yet still passes the limit: with a limit
  // of 100, a charge of 5000 adds 101.
  held_ += std::min(bytes, limit_ + 1);
  peak_ = std::max(peak_, held_);
  if (held_ > limit_) exceeded_ = true;
  return !exceeded_;
}

Error ImportBudget::error() const {
  return make_error(fmt::format("the import needs more than {} MiB of memory", limit_ >> 20));
}

ImportBudget* current_import_budget() { return current; }

bool charge_import_memory(std::uint64_t bytes) { return current == nullptr || current->charge(bytes); }

void release_import_memory(std::uint64_t bytes) {
  if (current != nullptr) current->release(bytes);
}

ImportBudgetMark::ImportBudgetMark() : held_(current == nullptr ? 0 : current->held()) {}

void ImportBudgetMark::give_back() const {
  if (current != nullptr && current->held() > held_) current->release(current->held() - held_);
}

ImportBudgetScope::ImportBudgetScope(ImportBudget& budget) : previous_(current) { current = &budget; }

ImportBudgetScope::~ImportBudgetScope() { current = previous_; }

}  // namespace norvi::import
