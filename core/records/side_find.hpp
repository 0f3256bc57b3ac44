#pragma once

// Find and replace across the project: the `request` arguments of find_in_project and
// replace_in_project (read on the value road) and their answers (written compact only).
// find_in_project answers one page of its list of matches at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json/record.hpp"
#include "core/records/side_codecs.hpp"

namespace norvi::records {

// Which cards are searched. With whole_project the two other members are not consulted.
struct FindScope {
  bool whole_project = false;
  std::vector<std::string> boards;  // ids of the boards whose placed cards are searched
  bool include_orphans = false;     // also the cards placed on no board
  friend bool operator==(const FindScope&, const FindScope&) = default;
};

// Which parts of a card are searched: everything with `all`, else the listed parts ("title",
// "body" or a field key), in list order.
struct FieldScope {
  bool all = false;
  std::vector<std::string> fields;
  friend bool operator==(const FieldScope&, const FieldScope&) = default;
};

struct FindOptions {
  bool case_sensitive = false;
  bool whole_word = false;
  friend bool operator==(const FindOptions&, const FindOptions&) = default;
};

struct FindRequest {
  std::string query;
  FindScope scope;
  FieldScope fields;
  FindOptions options;
  friend bool operator==(const FindRequest&, const FindRequest&) = default;
};

// One match, as the find results name it: the occurrence-th match (from 0, in text order) of
// the query in that part of that card.
struct ReplaceTarget {
  std::string card;
  std::string field;
  std::uint64_t occurrence = 0;
  friend bool operator==(const ReplaceTarget&, const ReplaceTarget&) = default;
};

// With scope_all, or without a target, every match in scope is replaced.
struct ReplaceRequest {
  FindRequest find;
  std::string replacement;
  bool scope_all = false;
  std::optional<ReplaceTarget> target;
  friend bool operator==(const ReplaceRequest&, const ReplaceRequest&) = default;
};

// One match of the list find_in_project pages through.
struct FindMatch {
  std::string card;  // card id
  std::string card_title;
  std::string field;
  std::uint64_t occurrence = 0;
  std::uint64_t start = 0;
  std::string snippet;
  friend bool operator==(const FindMatch&, const FindMatch&) = default;
};

// The answer of find_in_project: the page-th run of page_size matches of the search's list
// (fewer on the last page, none past it), how many matches the list holds, and a fingerprint of
// the whole list, the same for two answers of one list: pages of different fingerprints were
// taken from the project as it was at two different times, and do not make one list.
struct FindMatchPage {
  std::vector<FindMatch> matches;
  std::uint64_t total = 0;
  std::uint64_t page = 0;
  std::uint64_t page_size = 0;
  std::string fingerprint;
  friend bool operator==(const FindMatchPage&, const FindMatchPage&) = default;
};

// The answer of replace_in_project. The workspace state is written by its own declaration;
// the record is a template so that this layer does not depend on the workspace's types.
template <class WorkspaceState>
struct ReplaceResult {
  WorkspaceState workspace;
  std::uint64_t replaced = 0;
  friend bool operator==(const ReplaceResult&, const ReplaceResult&) = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct RecordDecl<records::FindScope> {
  using R = records::FindScope;
  static constexpr std::string_view name = "FindScope";
  static constexpr auto fields = std::tuple{
      field("wholeProject", &R::whole_project),
      field("boards", &R::boards).defaulted(),
      field("includeOrphans", &R::include_orphans).defaulted(),
  };
};

template <>
struct RecordDecl<records::FieldScope> {
  using R = records::FieldScope;
  static constexpr std::string_view name = "FieldScope";
  static constexpr auto fields = std::tuple{
      field("all", &R::all),
      field("fields", &R::fields).defaulted(),
  };
};

template <>
struct RecordDecl<records::FindOptions> {
  using R = records::FindOptions;
  static constexpr std::string_view name = "FindOptions";
  static constexpr auto fields = std::tuple{
      field("caseSensitive", &R::case_sensitive),
      field("wholeWord", &R::whole_word),
  };
};

template <>
struct RecordDecl<records::FindRequest> {
  using R = records::FindRequest;
  static constexpr std::string_view name = "FindRequest";
  static constexpr auto fields = std::tuple{
      field("query", &R::query),
      field("scope", &R::scope),
      field("fields", &R::fields),
      field("options", &R::options),
  };
};

template <>
struct RecordDecl<records::ReplaceTarget> {
  using R = records::ReplaceTarget;
  static constexpr std::string_view name = "ReplaceTarget";
  static constexpr auto fields = std::tuple{
      field("card", &R::card),
      field("field", &R::field),
      field_with<records::UsizeMember>("occurrence", &R::occurrence),
  };
};

template <>
struct RecordDecl<records::ReplaceRequest> {
  using R = records::ReplaceRequest;
  static constexpr std::string_view name = "ReplaceRequest";
  static constexpr auto fields = std::tuple{
      field("find", &R::find),
      field("replacement", &R::replacement),
      field("scopeAll", &R::scope_all),
      field("target", &R::target).defaulted(),
  };
};

template <>
struct RecordDecl<records::FindMatch> {
  using R = records::FindMatch;
  static constexpr std::string_view name = "FindMatch";
  static constexpr auto fields = std::tuple{
      field("card", &R::card),
      field("cardTitle", &R::card_title),
      field("field", &R::field),
      field("occurrence", &R::occurrence),
      field("start", &R::start),
      field("snippet", &R::snippet),
  };
};

template <>
struct RecordDecl<records::FindMatchPage> {
  using R = records::FindMatchPage;
  static constexpr std::string_view name = "FindMatchPage";
  static constexpr auto fields = std::tuple{
      field("matches", &R::matches),
      field("total", &R::total),
      field("page", &R::page),
      field("pageSize", &R::page_size),
      field("fingerprint", &R::fingerprint),
  };
};

template <class W>
struct RecordDecl<records::ReplaceResult<W>> {
  using R = records::ReplaceResult<W>;
  static constexpr std::string_view name = "ReplaceResult";
  static constexpr auto fields = std::tuple{
      field("workspace", &R::workspace),
      field("replaced", &R::replaced),
  };
};

}  // namespace norvi::json
