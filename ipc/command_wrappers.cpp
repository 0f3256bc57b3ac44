/*
 * Holds the parts of the command wrapper that need no template: the checks of injected values, the
 * probe slot, and the writing of a state against the cards a page already holds. That last step
 * finds the earlier answer, writes the new text against it and keeps the new list for the next
 * call.
 */
#include "ipc/command_wrappers.hpp"

#include <fmt/format.h>

#include <string_view>

namespace norvi::ipc {

std::string state_not_managed(std::string_view field, std::string_view command) {
  return fmt::format("state not managed for field `{}` on command `{}`. The host must provide it before using this command",
                     field, command);
}

// The application is tested first, so a command needing both (kApp | kWindow is 3) reports the
// missing application even when the window is missing too.
std::optional<std::string> injected_failure(unsigned injected, const CommandContext& context) {
  if ((injected & kApp) != 0 && context.app == nullptr) return state_not_managed("app", context.command);
  if ((injected & kWindow) != 0 && context.window_label.empty()) return std::string(kNotAHostWindow);
  return std::nullopt;
}

// Returns a reference so that a caller can set and clear the slot; other threads have their own
// and keep running commands normally.
ArgumentKeyProbe*& argument_key_probe() {
  thread_local ArgumentKeyProbe* probe = nullptr;
  return probe;
}

namespace detail {

// held_cards must have a value, as resolve_value ensures, because it is dereferenced here.
std::optional<std::string> state_text_against(const AnswerTarget& target, std::string_view member,
                                              const records::WorkspaceState& state,
                                              const std::function<std::string(const records::CardFormCache::Written*,
                                                                              records::CardFormCache::Written&)>& write,
                                              AnswerCards& cards) {
  const records::workspace_state::ProjectOpen* open = state.open();
  if (target.caches == nullptr || !target.caches->on() || target.window.empty()) return std::nullopt;
  records::AnsweredCardLists& lists = target.caches->card_lists();
  // A window whose project closed holds none of its cards any more.
  if (open == nullptr) {
    lists.forget_window(target.window);
    return std::nullopt;
  }
  std::shared_ptr<const records::CardFormCache::Written> earlier;
  if (*target.held_cards != 0) earlier = lists.find(target.window, *target.held_cards);
  records::CardFormCache::Written sent;
  sent.cards.reserve(open->project().cards.size());
  std::string text = write(earlier.get(), sent);
  // Every card and board the value wrote must be one of the state's: a number stands for one
  // only there.
  if (sent.cards.size() != open->project().cards.size() || sent.boards.size() != open->project().boards.size()) {
    // With 3 cards in the project and a fourth elsewhere in the value, 4 differs from 3, so
    // nothing is kept.
    return std::nullopt;
  }
  // If the page holds answer 7 but the lookup finds none, the base is 0, matching the null
  // `earlier` given to the writer.
  cards.base = earlier ? *target.held_cards : 0;
  cards.answer = lists.keep(target.window, std::move(sent));
  cards.at = member;
  return text;
}

}  // namespace detail

}  // namespace norvi::ipc
