#pragma once

// One command function from one description: the values the host injects, the sent arguments
// by key and type in the body's parameter order, the body, and the answer. The function
//
//   1. checks the injected values (the application handle, the calling window),
//   2. reads each sent argument in order; the first failure is answered and nothing more runs,
//   3. calls the body: `R body(const CommandContext&, Args...)`, where R is a plain value, a
//      `Result<T>` or a `Status`,
//   4. answers exactly once: the value as compact JSON ("null" for none), or the error text
//      unchanged.
//
// Example:
//
//   Result<records::WorkspaceState> undo_project(const CommandContext& context);
//   constexpr CommandHandler undo_project_command = &command<undo_project, kApp | kWindow>;
//
//   Status begin_project_history_group(const CommandContext& context, std::string label);
//   constexpr CommandHandler begin_project_history_group_command =
//       &command<begin_project_history_group, kWindow, Arg<"label", std::string>>;

#include <cstddef>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json/read.hpp"
#include "core/json/typescript.hpp"
#include "core/base/dispose_later.hpp"
#include "core/base/result.hpp"
#include "core/json/value.hpp"
#include "core/records/card_form_cache.hpp"
#include "ipc/answer_caches.hpp"
#include "core/records/project_wire_project.hpp"
#include "ipc/command_args.hpp"
#include "ipc/dispatcher.hpp"

namespace norvi::ipc {

// An argument key as a template argument: Arg<"card", std::string>.
template <std::size_t N>
struct Key {
  char text[N]{};
  constexpr Key(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// A required argument of any type with a JSON reader.
template <Key K, class T>
struct Arg {
  using type = T;
  static constexpr std::string_view key = K.view();
  static Result<T> read(const CommandArgs& args) { return args.required<T>(K.view()); }
  static json::TsMember typescript(json::TsDeclarations& types) {
    return {key, types.type<T>(json::TsForm::read), false};
  }
};

// An optional argument: a missing key or null is none.
template <Key K, class T>
struct OptArg {
  using type = std::optional<T>;
  static constexpr std::string_view key = K.view();
  static Result<type> read(const CommandArgs& args) { return args.optional<T>(K.view()); }
  static json::TsMember typescript(json::TsDeclarations& types) {
    return {key, types.type<type>(json::TsForm::read), true};
  }
};

// An index (position or offset): a non-negative integer, named "usize" in messages.
template <Key K>
struct IndexArg {
  using type = std::uint64_t;
  static constexpr std::string_view key = K.view();
  static Result<type> read(const CommandArgs& args) { return args.index(K.view()); }
  static json::TsMember typescript(json::TsDeclarations&) { return {key, "number", false}; }
};

// A byte string: a JSON array of integers 0 to 255.
template <Key K>
using BytesArg = Arg<K, std::vector<std::uint8_t>>;

// JSON text written elsewhere, answered as it is.
struct JsonText {
  std::string text;
};

// What a command takes from the host besides the services (which every command may reach).
enum Injected : unsigned { kNone = 0, kApp = 1, kWindow = 2 };

// The host's text for a value it did not provide: "state not managed for field `<field>` on
// command `<command>`. The host must provide it before using this command".
std::string state_not_managed(std::string_view field, std::string_view command);

// The text for a call whose window is not one of the host's windows.
inline constexpr std::string_view kNotAHostWindow = "current webview is not a host window";

// The member of `Services` the command needs, or the state-not-managed failure.
template <class T>
Result<T*> require_service(const CommandContext& context, const std::shared_ptr<T>& member, std::string_view field) {
  if (!member) return make_error(state_not_managed(field, context.command));
  return member.get();
}

// The first failure of the injected values, if any.
std::optional<std::string> injected_failure(unsigned injected, const CommandContext& context);

// While a thread holds a probe, a command function made by `command` runs nothing: it lists
// its argument keys in the probe and answers an error. With declarations given, it also gives
// each argument's TypeScript type (the form read) and its answer's (the form written). The
// build's listing (ipc/tools) uses it to write the web UI's declaration of every command.
struct ArgumentKeyProbe {
  bool described = false;
  std::vector<std::string_view> keys;
  json::TsDeclarations* types = nullptr;
  std::vector<json::TsMember> arguments;
  std::string answer;
};
ArgumentKeyProbe*& argument_key_probe();

namespace detail {

// Where a command's answer value holds the workspace state: the value itself (""), or its member
// "state" or "workspace"; none for a value without it.
template <class T>
constexpr std::optional<std::string_view> state_member() {
  if constexpr (std::is_same_v<T, records::WorkspaceState>) {
    return std::string_view();
  } else if constexpr (requires(const T& v) {
                         { v.state } -> std::convertible_to<const records::WorkspaceState&>;
                       }) {
    return std::string_view("state");
  } else if constexpr (requires(const T& v) {
                         { v.workspace } -> std::convertible_to<const records::WorkspaceState&>;
                       }) {
    return std::string_view("workspace");
  } else {
    return std::nullopt;
  }
}

template <class T>
auto& state_of(T& value) {
  if constexpr (std::is_same_v<std::remove_const_t<T>, records::WorkspaceState>) {
    return value;
  } else if constexpr (*state_member<T>() == "state") {
    return value.state;
  } else {
    return value.workspace;
  }
}

// The calling window, the answer whose cards its page holds, if it keeps them, and the caches
// the answer is written through (the services'; none: written afresh, whole).
struct AnswerTarget {
  std::string_view window;
  std::optional<std::uint64_t> held_cards;
  AnswerCaches* caches = nullptr;
};

// The text of a value holding the workspace state, for a page that keeps the cards and boards
// of its answers: the ones it holds are named by place, and the ones written are kept for the
// next answer. Null when the value is answered whole (no open project, the cache off, or cards
// or boards in the value beside the state's, which places alone could not tell apart).
std::optional<std::string> state_text_against(const AnswerTarget& target, std::string_view member,
                                              const records::WorkspaceState& state,
                                              const std::function<std::string(const records::CardFormCache::Written*,
                                                                              records::CardFormCache::Written&)>& write,
                                              AnswerCards& cards);

// The compact JSON text of a success value; a JSON text given up is handed on, not copied.
template <class V>
std::string answer_text(V&& value, AnswerCaches* caches) {
  using T = std::decay_t<V>;
  if constexpr (std::is_same_v<T, JsonText>) {
    return std::forward<V>(value).text;
  } else if constexpr (std::is_same_v<T, std::monostate>) {
    return "null";
  } else if (caches != nullptr) {
    return caches->card_forms().to_compact(value);
  } else {
    return json::to_compact(value);
  }
}

template <class T>
struct IsResult : std::false_type {};
template <class T, class E>
struct IsResult<Result<T, E>> : std::true_type {};

// Answers the value, naming the cards the target's page holds where the value holds the state.
template <class V>
void resolve_value(Responder& responder, V&& value, const AnswerTarget& target) {
  using T = std::decay_t<V>;
  if constexpr (state_member<T>().has_value()) {
    if (target.held_cards && target.caches != nullptr) {
      AnswerCards cards;
      std::optional<std::string> text = state_text_against(
          target, *state_member<T>(), std::as_const(state_of(value)),
          [&](const records::CardFormCache::Written* earlier, records::CardFormCache::Written& sent) {
            return target.caches->card_forms().to_compact_against(value, earlier, sent);
          },
          cards);
      if (text) {
        responder.resolve(std::move(*text), cards);
        // The project of a state answered is let go of on the disposing thread, unless a session
        // still holds it: only its count is lowered then, here, so that the next step finds the
        // session's project held by the session alone and takes it instead of copying it.
        if constexpr (!std::is_lvalue_reference_v<V>) {
          if (auto* open = std::get_if<records::workspace_state::ProjectOpen>(&state_of(value))) {
            records::let_go_if_shared(open->shared_project);
          }
          base::dispose_later(std::move(value));
        }
        return;
      }
    }
  }
  responder.resolve(answer_text(std::forward<V>(value), target.caches));
}

template <class R>
void answer(Responder& responder, R&& result, const AnswerTarget& target = {}) {
  using Plain = std::decay_t<R>;
  if constexpr (IsResult<Plain>::value) {
    if (!result.ok()) {
      responder.reject(result.message());
    } else if constexpr (std::is_same_v<Plain, Result<void>> || !requires { result.value(); }) {
      responder.resolve("null");
    } else {
      // The value is given up as it is written: a large one (an import plan) is not held
      // beside its text while the answer goes out.
      resolve_value(responder, std::move(result).value(), target);
    }
  } else {
    resolve_value(responder, std::forward<R>(result), target);
  }
}

template <class... Params, std::size_t... I>
bool read_all(const CommandArgs& args, std::tuple<std::optional<typename Params::type>...>& values,
              std::string& failure, std::index_sequence<I...>) {
  auto read_one = [&](auto param, auto& slot) {
    auto read = decltype(param)::type::read(args);
    if (!read) {
      failure = read.message();
      return false;
    }
    slot.emplace(std::move(read).value());
    return true;
  };
  return (read_one(std::type_identity<Params>{}, std::get<I>(values)) && ...);
}

template <class... Params>
using Slots = std::tuple<std::optional<typename Params::type>...>;

// The TypeScript type of what a body's answer writes: null for none, unknown for JSON text.
template <class V>
std::string answer_typescript(json::TsDeclarations& types) {
  if constexpr (std::is_same_v<V, JsonText>) {
    return "unknown";
  } else if constexpr (std::is_same_v<V, std::monostate> || std::is_void_v<V>) {
    return "null";
  } else {
    return types.type<V>(json::TsForm::written);
  }
}
template <class R>
struct AnswerValue {
  using type = R;
};
template <class T, class E>
struct AnswerValue<Result<T, E>> {
  using type = T;
};

template <auto Body, class... Params>
void describe_command(ArgumentKeyProbe& probe, const CommandContext& context) {
  using R = std::decay_t<decltype(Body(context, std::declval<typename Params::type>()...))>;
  (probe.arguments.push_back(Params::typescript(*probe.types)), ...);
  probe.answer = answer_typescript<typename AnswerValue<R>::type>(*probe.types);
}

}  // namespace detail

template <auto Body, unsigned Inject, class... Params>
void command(Invoke&& invoke, const CommandContext& context) {
  Responder responder = std::move(invoke.responder);
  if (ArgumentKeyProbe* probe = argument_key_probe()) {
    probe->described = true;
    (probe->keys.push_back(Params::key), ...);
    if (probe->types) detail::describe_command<Body, Params...>(*probe, context);
    responder.reject("argument keys listed");
    return;
  }
  if (auto failed = injected_failure(Inject, context)) {
    responder.reject(std::move(*failed));
    return;
  }
  detail::Slots<Params...> values;
  if constexpr (sizeof...(Params) > 0) {
    const CommandArgs args(invoke.request.command, invoke.request.arguments);
    // The text is read: a large argument (an import plan) is not held beside what it is read into.
    std::string().swap(invoke.request.arguments);
    std::string failure;
    if (!detail::read_all<Params...>(args, values, failure, std::index_sequence_for<Params...>{})) {
      responder.reject(std::move(failure));
      return;
    }
  }
  auto call = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return Body(context, std::move(*std::get<I>(values))...);
  };
  detail::answer(responder, call(std::index_sequence_for<Params...>{}),
                 detail::AnswerTarget{context.window_label, invoke.request.held_cards, context.services.answers.get()});
}

}  // namespace norvi::ipc
