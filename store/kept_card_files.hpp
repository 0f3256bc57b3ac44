#pragma once

// What this process last read of a project's card files, kept between operations so that
// finding one card by its id and putting dropped card bodies back read only the files that
// changed since. Every use lists the "cards" folder and takes every listed file's stamp
// (store_files.hpp) first: a file whose stamp is the one it had when it was read, and was
// settled then, is taken from what was kept; every other file is read again, and files no
// longer listed are dropped. So the answers are those of reading every file afresh, also
// after another process or window wrote, replaced, renamed or removed card files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "store/project_store.hpp"
#include "store/store_files.hpp"

namespace norvi::store {

// One listed card file as last read.
struct KeptCardFile {
  std::string name;                // the file's name in the folder
  std::filesystem::path path;      // the folder and the name
  std::optional<FileStamp> stamp;  // as taken before the read; none when it could not be taken
  bool trusted = false;            // read whole, with a stamp settled before the read
  bool readable = false;           // `read_card_file` succeeded
  std::optional<std::string> file_id;  // `read_card_file_id`'s answer
  std::optional<std::string> card_id;  // the id of the card record the front matter reads as
  std::string body;                    // when readable
  std::uint64_t listing = 0;           // the refresh that last listed it
};

// The card files of one folder by stem, as `list_entity_files` lists them.
class KeptCardFiles {
 public:
  using ByStem = std::map<std::string, KeptCardFile, std::less<>>;

  // Lists `folder` and brings the entries up to date (see above); `now_ns` is read from
  // `stamp_clock_now` before. A failed listing is the answer and leaves nothing kept.
  StoreStatus refresh(const std::filesystem::path& folder, std::int64_t now_ns);

  const ByStem& by_stem() const { return files_; }

  // The path of the listed file that a scan by id picks for `card_id`: of several files
  // carrying it, the one with the greatest stem.
  std::optional<std::filesystem::path> path_of(std::string_view card_id) const;

  // How many files the last refresh read.
  std::size_t files_read() const { return files_read_; }

 private:
  ByStem files_;
  std::uint64_t listing_ = 0;
  std::size_t files_read_ = 0;
};

// Runs `use` on the kept files of the "cards" folder `folder`, refreshed now. The files stay
// kept for the next call (for the few folders used last); a call made while another one holds
// them starts from nothing.
StoreStatus with_kept_card_files(const std::filesystem::path& folder,
                                 const std::function<StoreStatus(const KeptCardFiles&)>& use);

}  // namespace norvi::store
