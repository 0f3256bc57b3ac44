#pragma once

// A ZIP archive written entry by entry in the order given, each stored or deflated at the
// default level, every entry dated 1980-01-01 00:00 so that the same content gives the same
// bytes. The archive is assembled beside the target and renamed over it when finished, so a
// failed write never leaves a torn file behind.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/base/result.hpp"

struct zip;

namespace norvi::publish {

enum class ZipMethod { stored, deflated };

class ZipWriter {
 public:
  static Result<std::unique_ptr<ZipWriter>> create(const std::filesystem::path& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  Status add(std::string_view name, std::string bytes, ZipMethod method = ZipMethod::deflated);
  // Writes the archive; afterwards nothing more can be added. Failures to create or write the
  // file name it (output_file_error).
  Status finish();

 private:
  ZipWriter(zip* archive, std::filesystem::path path) : archive_(archive), path_(std::move(path)) {}
  std::string error_text() const;

  zip* archive_ = nullptr;
  std::filesystem::path path_;  // the archive's file, named by the failures of writing it
  std::deque<std::string> contents_;  // kept until the archive is written
};

}  // namespace norvi::publish
