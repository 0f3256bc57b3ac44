#pragma once

// Texts of project folders' files written behind the calls that hand them over, on a thread of
// the writer's own, so that a caller (the native main thread answering the pages) does not wait
// for the disk. A folder's texts land in the order they were handed over; a newer text handed
// over while an older one still waits replaces it, so only the newest is written. Until its
// text is written, `waiting` answers it, so that a read after a write sees the write.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace norvi::workspace {

class WriteBehind {
 public:
  // Writes one folder's text; it reports its own failures (the handing over has returned).
  using Write = std::function<void(const std::filesystem::path& root, const std::string& text)>;

  explicit WriteBehind(Write write);
  // Writes what still waits, then ends the thread.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  void hand_over(const std::filesystem::path& root, std::string text);
  // The folder's text still waiting (none once every text handed over is written) to what `change`
  // makes of it, and that text handed over, with no other hand-over between the two; nothing is
  // handed over when `change` answers none. `change` may read the written file when nothing
  // waits: no write runs meanwhile.
  using Change = std::function<std::optional<std::string>(const std::optional<std::string>& waiting)>;
  void hand_over_changed(const std::filesystem::path& root, const Change& change);
  // The text handed over last for the folder while it is not written yet (folders that
  // `same_path` takes as one are one).
  std::optional<std::string> waiting(const std::filesystem::path& root) const;
  // Returns once every text handed over before has been written.
  void wait_until_written() const;

 private:
  struct Entry {
    std::filesystem::path root;
    std::string text;
    std::uint64_t version = 0;
  };

  void run();
  void put(const std::filesystem::path& root, std::string text);  // under mutex_

  Write write_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Entry> entries_;  // by path_key of the root: waiting or being written
  std::uint64_t versions_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace norvi::workspace
