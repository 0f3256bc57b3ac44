#pragma once

// A text held once and shared by every copy: copying one copies a pointer, never the bytes.
// The text itself never changes; assigning gives the holder another text. Two holders of one
// text compare equal without reading it, holders of different texts compare their bytes.
// Copies may travel between threads: what they share is immutable. Record ids and titles are
// held so too, so that copying a card or a board copies no text.

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "core/base/counted.hpp"

namespace norvi::base {

class SharedText {
 public:
  SharedText() noexcept = default;
  SharedText(std::string text) { assign(std::move(text)); }
  SharedText(std::string_view text) { assign(std::string(text)); }
  SharedText(const char* text) { assign(std::string(text)); }

  const std::string& str() const noexcept { return text_ ? *text_ : empty_text(); }
  const char* c_str() const noexcept { return str().c_str(); }
  operator const std::string&() const noexcept { return str(); }
  operator std::string_view() const noexcept { return str(); }

  bool empty() const noexcept { return size() == 0; }
  std::size_t size() const noexcept { return text_ ? text_->size() : 0; }
  const char* data() const noexcept { return str().data(); }
  std::string::const_iterator begin() const noexcept { return str().begin(); }
  std::string::const_iterator end() const noexcept { return str().end(); }

  bool starts_with(std::string_view prefix) const noexcept { return str().starts_with(prefix); }
  bool ends_with(std::string_view suffix) const noexcept { return str().ends_with(suffix); }
  std::size_t find(std::string_view part, std::size_t from = 0) const noexcept { return str().find(part, from); }
  std::string substr(std::size_t from, std::size_t count = std::string::npos) const {
    return str().substr(from, count);
  }

  void clear() noexcept { text_.reset(); }
  // Where the text and its holder's count lie, for a walk that reads ahead (`base::read_soon`).
  const void* holder() const noexcept { return text_.holder(); }

  // Whether both hold the very same text (not only equal bytes).
  bool shares_with(const SharedText& other) const noexcept { return text_ == other.text_; }

  friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend bool operator==(const SharedText& a, std::string_view b) noexcept { return a.str() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) noexcept { return a.str() == b; }
  friend bool operator==(const SharedText& a, const char* b) noexcept { return a.str() == b; }
  // Byte order, as for std::string.
  friend std::strong_ordering operator<=>(const SharedText& a, const SharedText& b) noexcept {
    return a.str().compare(b.str()) <=> 0;
  }
  friend std::strong_ordering operator<=>(const SharedText& a, std::string_view b) noexcept {
    return std::string_view(a.str()).compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const SharedText& a, const std::string& b) noexcept {
    return a.str().compare(b) <=> 0;
  }
  friend std::strong_ordering operator<=>(const SharedText& a, const char* b) noexcept {
    return a.str().compare(b) <=> 0;
  }

 private:
  static const std::string& empty_text() noexcept;
  void assign(std::string text) {
    // An empty text holds nothing, so that every empty holder is alike.
    if (!text.empty()) text_ = Counted<const std::string>::make(std::move(text));
  }

  Counted<const std::string> text_;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

inline std::string operator+(const SharedText& a, std::string_view b) { return a.str() + std::string(b); }
inline std::string operator+(std::string_view a, const SharedText& b) { return std::string(a) + b.str(); }
inline std::string operator+(const std::string& a, const SharedText& b) { return a + b.str(); }
inline std::string operator+(std::string&& a, const SharedText& b) { return std::move(a) + b.str(); }
inline std::string operator+(const char* a, const SharedText& b) { return a + b.str(); }

}  // namespace norvi::base

template <>
struct std::hash<norvi::base::SharedText> {
  std::size_t operator()(const norvi::base::SharedText& text) const noexcept {
    return std::hash<std::string_view>{}(text.str());
  }
};
