#pragma once

// Synthetic projects for the benchmarks: one story board with a few columns and `cards`
// cards of about `words_per_card` words each, written to a fresh temporary folder.

#include <cstddef>
#include <filesystem>
#include <string>

#include "core/model/project.hpp"

namespace norvi::bench {

model::Project synthetic_project(std::size_t cards, std::size_t words_per_card);

// The same project with a notes board beside the story board that holds every `every`-th card,
// so those cards are trackable and their titles are mention terms.
model::Project synthetic_project_with_notes(std::size_t cards, std::size_t words_per_card, std::size_t every);

// A body of about `words` words drawn from a fixed vocabulary; `seed` varies the text.
std::string synthetic_body(std::size_t words, std::size_t seed);

// A temporary folder removed when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace norvi::bench
