#include "import/os_errors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "import/import_budget.hpp"

namespace norvi::import {

Result<std::string> read_whole_file(const std::filesystem::path& path) {
  // Opened without waiting: a FIFO or a device in a chosen folder must not hold the import.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return make_error(os_error_text(errno));
  const auto failed = [fd](Error error) -> Result<std::string> {
    ::close(fd);
    return error;
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(make_error(os_error_text(errno)));
  if (!S_ISREG(info.st_mode)) return failed(make_error(std::string(platform::kNotRegularFile)));
  // The bytes are counted against the import's memory as they are read (and stay counted while
  // they are held), so that a file larger than what one import may hold stops the read with the
  // budget's message.
  std::string bytes;
  std::uint64_t charged = 0;
  std::array<char, 65536> chunk{};
  while (true) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(make_error(os_error_text(errno)));
    }
    if (got == 0) break;
    if (!charge_import_memory(static_cast<std::uint64_t>(got))) {
      release_import_memory(charged);
      return failed(current_import_budget()->error());
    }
    charged += static_cast<std::uint64_t>(got);
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace norvi::import
