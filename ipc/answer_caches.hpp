#pragma once

// The caches of the command answers, owned by the services every command is handed
// (`Services::answers`), one instance per dispatcher. As with the store's (store/store_caches.hpp),
// a cache here never changes an answer, it only saves work, and a switched-off one keeps
// nothing. What each holds and how it is checked:
//
// - card forms (records::CardFormCache): the compact JSON of each card summary last answered, by
//   card id, taken up only for a card equal to the one it was written from, so that a state
//   answered again writes only the cards that changed.
// - card lists (records::AnsweredCardLists): per window, the cards and boards of its last state
//   answers, each under a number of its own; a page that names the number it holds is written
//   those it still holds as their places there. A list is taken up only for the window it was
//   made for; a closed window's lists go with it (the host forgets them). Used only while the
//   card forms are on.
//
// `store::StoreCaching::off` switches both off, and so does NORVI_ANSWER_CARD_FORMS=off in the
// environment of a process whose services are made with the default.

#include "core/records/card_form_cache.hpp"
#include "store/project_store.hpp"

namespace norvi::ipc {

// Off when NORVI_ANSWER_CARD_FORMS is "off", else on.
store::StoreCaching answer_caching_from_environment();

class AnswerCaches {
 public:
  explicit AnswerCaches(store::StoreCaching caching = answer_caching_from_environment())
      : card_forms_(caching == store::StoreCaching::on) {}
  AnswerCaches(const AnswerCaches&) = delete;
  AnswerCaches& operator=(const AnswerCaches&) = delete;

  bool on() const { return card_forms_.on(); }
  records::CardFormCache& card_forms() { return card_forms_; }
  records::AnsweredCardLists& card_lists() { return card_lists_; }

 private:
  records::CardFormCache card_forms_;
  records::AnsweredCardLists card_lists_;
};

}  // namespace norvi::ipc
