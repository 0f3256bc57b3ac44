#pragma once

// Inline comments: the records of one card's comment file in ".norvi/comments" (a JSON array of
// InlineComment), of ".norvi/comments/meta.json" (CommentsMeta), and the arguments of the
// comment commands.
//
// Files are written with json::to_pretty (the card file is the pretty array of its comments,
// "[]" when empty; no line feed at the end), answers with json::to_compact. "resolvedAt" and
// "lastTag" are written as null when absent. Anchors count UTF-16 code units of the card body;
// readers take any two offsets (start may exceed end) and leave their meaning to the comment
// store.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.hpp"
#include "core/base/result.hpp"
#include "core/records/side_codecs.hpp"

namespace norvi::records {

enum class CommentTag { todo, idea, note };

// The anchored stretch of a card's text: [start, end) in UTF-16 code units, and the text that
// stood there when the anchor was set.
struct CommentAnchor {
  std::string excerpt;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const CommentAnchor&, const CommentAnchor&) = default;
};

struct InlineComment {
  std::string id;  // "comment-" and a record id
  std::string card_id;
  CommentTag tag = CommentTag::todo;
  std::string body;
  bool resolved = false;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> resolved_at;
  CommentAnchor anchor;
  friend bool operator==(const InlineComment&, const InlineComment&) = default;
};

// The comment store's record for the whole project: the tag used last.
struct CommentsMeta {
  std::optional<CommentTag> last_tag;
  friend bool operator==(const CommentsMeta&, const CommentsMeta&) = default;
};

// The `input` of create_inline_comment.
struct CreateInlineCommentInput {
  std::string card_id;
  CommentTag tag = CommentTag::todo;
  std::string body;
  CommentAnchor anchor;
  friend bool operator==(const CreateInlineCommentInput&, const CreateInlineCommentInput&) = default;
};

// The `patch` of update_inline_comment: an absent member leaves that property unchanged.
struct UpdateInlineCommentPatch {
  std::optional<std::string> body;
  std::optional<CommentTag> tag;
  std::optional<bool> resolved;
  friend bool operator==(const UpdateInlineCommentPatch&, const UpdateInlineCommentPatch&) = default;
};

// The `input` of migrate_inline_comments_on_split.
struct MigrateInlineCommentsInput {
  std::string source_card_id;
  std::string new_card_id;
  std::string source_body_before;
  std::string prefix_body;
  std::string suffix_body;
  friend bool operator==(const MigrateInlineCommentsInput&, const MigrateInlineCommentsInput&) = default;
};

// The whole text of one card's comment file: one JSON array of comments, then only white space.
// A failing comment fails the whole file.
Result<std::vector<InlineComment>> parse_inline_comments_json(std::string_view text);

}  // namespace norvi::records

namespace norvi::json {

template <>
struct EnumDecl<records::CommentTag> {
  static constexpr std::array<std::string_view, 3> names = {"todo", "idea", "note"};
};

template <>
struct RecordDecl<records::CommentAnchor> {
  using R = records::CommentAnchor;
  static constexpr std::string_view name = "CommentAnchor";
  static constexpr auto fields = std::tuple{
      field("excerpt", &R::excerpt),
      field_with<records::UsizeMember>("start", &R::start),
      field_with<records::UsizeMember>("end", &R::end),
  };
};

template <>
struct RecordDecl<records::InlineComment> {
  using R = records::InlineComment;
  static constexpr std::string_view name = "InlineComment";
  static constexpr auto fields = std::tuple{
      field("id", &R::id),
      field("cardId", &R::card_id),
      field("tag", &R::tag),
      field("body", &R::body),
      field("resolved", &R::resolved),
      field("createdAt", &R::created_at),
      field("updatedAt", &R::updated_at),
      field("resolvedAt", &R::resolved_at).optional().write_null(),
      field("anchor", &R::anchor),
  };
};

template <>
struct RecordDecl<records::CommentsMeta> {
  using R = records::CommentsMeta;
  static constexpr std::string_view name = "CommentsMeta";
  static constexpr auto fields = std::tuple{
      field("lastTag", &R::last_tag).optional().write_null(),
  };
};

template <>
struct RecordDecl<records::CreateInlineCommentInput> {
  using R = records::CreateInlineCommentInput;
  static constexpr std::string_view name = "CreateInlineCommentInput";
  static constexpr auto fields = std::tuple{
      field("cardId", &R::card_id),
      field("tag", &R::tag),
      field("body", &R::body),
      field("anchor", &R::anchor),
  };
};

template <>
struct RecordDecl<records::UpdateInlineCommentPatch> {
  using R = records::UpdateInlineCommentPatch;
  static constexpr std::string_view name = "UpdateInlineCommentPatch";
  static constexpr auto fields = std::tuple{
      field("body", &R::body).optional(),
      field("tag", &R::tag).optional(),
      field("resolved", &R::resolved).optional(),
  };
};

template <>
struct RecordDecl<records::MigrateInlineCommentsInput> {
  using R = records::MigrateInlineCommentsInput;
  static constexpr std::string_view name = "MigrateInlineCommentsInput";
  static constexpr auto fields = std::tuple{
      field("sourceCardId", &R::source_card_id),
      field("newCardId", &R::new_card_id),
      field("sourceBodyBefore", &R::source_body_before),
      field("prefixBody", &R::prefix_body),
      field("suffixBody", &R::suffix_body),
  };
};

}  // namespace norvi::json
