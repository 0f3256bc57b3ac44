/*
 * Looks up a kind's table row by its enumeration value and derives from it the token endpoint and
 * whether an entry can authenticate.
 */
#include "ai/providers/provider_kinds.hpp"

namespace norvi::ai {

namespace {

// The rows stand in the enumeration's order, so a kind's row is found by its value.
constexpr bool rows_in_kind_order() {
  for (std::size_t at = 0; at < kProviderKinds.size(); ++at) {
    if (static_cast<std::size_t>(kProviderKinds[at].kind) != at) return false;
  }
  return true;
}
static_assert(rows_in_kind_order(), "the kinds' rows stand in the enumeration's order");

}  // namespace

const ProviderKindRow& kind_row(AiProviderKind kind) {
  const auto at = static_cast<std::size_t>(kind);
  // A value past the table, such as 6 with six rows, falls back to the first row instead of
  // reading out of bounds.
  return at < kProviderKinds.size() ? kProviderKinds[at] : kProviderKinds[0];
}

std::optional<std::string> TokenEndpoints::of(AiProviderKind kind) const {
  if (auto found = replaced.find(kind); found != replaced.end()) return found->second;
  const std::string_view endpoint = kind_row(kind).token_endpoint;
  if (endpoint.empty()) return std::nullopt;
  return std::string(endpoint);
}

bool usable_provider(const records::AiProviderConfig& entry) {
  if (!kind_row(entry.kind).needs_credential) return true;
  if (!entry.has_key) return false;
  if (entry.auth_method == records::AiAuthMethod::ApiKey) return true;
  // A sign-in needs has_key as well, tested above; NeedsAttention still counts as usable here.
  return entry.connection_status != records::AiConnectionStatus::Disconnected;
}

}  // namespace norvi::ai
