#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <random>

namespace norvi::platform {

namespace {

// Closes a descriptor and removes a temporary file unless released.
class TempFile {
 public:
  TempFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!released_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }
  void release() { released_ = true; }

 private:
  std::filesystem::path path_;
  int fd_;
  bool released_ = false;
};

std::string random_suffix() {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix.push_back(kDigits[engine() % 36]);
  return suffix;
}

Error last_error() { return make_error(system_error_text(errno)); }

}  // namespace

std::string system_error_text(int error_number) {
  std::array<char, 256> buffer{};
  // The GNU strerror_r answers a pointer that may or may not be the buffer.
  const char* text = strerror_r(error_number, buffer.data(), buffer.size());
  return text != nullptr ? std::string(text) : std::string("error ") + std::to_string(error_number);
}

bool path_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

bool resolves_inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  std::error_code ec;
  const std::filesystem::path real_path = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path real_root = std::filesystem::weakly_canonical(root, ec);
  if (ec) return false;
  return path_within(real_path, real_root);
}

Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return make_error(system_error_text(EISDIR));

  int fd = -1;
  std::filesystem::path temp_path;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp_path = folder / ("." + target.filename().string() + ".tmp-" + random_suffix());
    fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return last_error();
  }
  if (fd < 0) return last_error();
  TempFile temp(temp_path, fd);

  if (exists && ::fchmod(temp.fd(), existing.st_mode & 07777) != 0) return last_error();
  const char* cursor = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(temp.fd(), cursor, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    cursor += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fsync(temp.fd()) != 0) return last_error();
  if (temp.close() != 0) return last_error();
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return last_error();
  temp.release();

  // Make the rename itself durable.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Result<std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return last_error();
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return make_error(system_error_text(EISDIR));
  }
  std::string content;
  std::array<char, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      const Error error = last_error();
      ::close(fd);
      return error;
    }
    if (got == 0) break;
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

bool path_taken(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
  return !ec && status.type() != std::filesystem::file_type::not_found &&
         status.type() != std::filesystem::file_type::none;
}

std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
#if defined(__linux__)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return std::error_code(errno, std::generic_category());
#endif
  if (path_taken(to)) return std::make_error_code(std::errc::file_exists);
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return ec;
}

}  // namespace norvi::platform
