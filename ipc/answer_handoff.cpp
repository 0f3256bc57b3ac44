/*
 * Keeps large answers in a map from token to window, bytes and expiry, behind one mutex. Holding
 * and taking also sweep out what has expired, so no timer is needed; an entry leaves by being
 * read, by expiring or with its window.
 */
#include "ipc/answer_handoff.hpp"

#include <utility>

#include "core/model/ids.hpp"

namespace norvi::ipc {

std::string HandedAnswers::hold(std::string window, std::string bytes, Clock::time_point now) {
  // Two record ids: 252 bits from the system's cryptographic source, URL-safe.
  model::RandomIdSource random;
  std::string token = random.next_id() + random.next_id();
  auto kept = std::make_shared<const std::string>(std::move(bytes));
  std::lock_guard lock(mutex_);
  drop_expired(now);
  held_[token] = Held{std::move(window), std::move(kept), now + kHandedAnswerLife};
  return token;
}

bool HandedAnswers::held_for(std::string_view window, std::string_view token, Clock::time_point now) const {
  std::lock_guard lock(mutex_);
  auto found = held_.find(token);
  // This const check cannot sweep, so it compares the expiry itself. It agrees with drop_expired
  // at the edge: an answer held at second 0 is gone at exactly second 60.
  return found != held_.end() && found->second.window == window && now < found->second.expires;
}

HandedAnswers::Bytes HandedAnswers::take(std::string_view window, std::string_view token, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  drop_expired(now);
  auto found = held_.find(token);
  // A request from the wrong window leaves the entry in place, so the window it was made for can
  // still read it.
  if (found == held_.end() || found->second.window != window) return nullptr;
  Bytes bytes = std::move(found->second.bytes);
  held_.erase(found);
  return bytes;
}

void HandedAnswers::forget_window(std::string_view window) {
  std::lock_guard lock(mutex_);
  std::erase_if(held_, [&](const auto& entry) { return entry.second.window == window; });
}

std::size_t HandedAnswers::held_count() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

// Call with mutex_ already held: it does not lock, and locking here would deadlock hold and take.
void HandedAnswers::drop_expired(Clock::time_point now) {
  std::erase_if(held_, [&](const auto& entry) { return entry.second.expires <= now; });
}

}  // namespace norvi::ipc
