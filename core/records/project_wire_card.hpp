#pragma once

// The compact JSON form of a card, as it travels to the windows inside the project and as it
// is kept in history snapshots:
//
//   {"id":..,"title":..,"fields":{..},"formatting":"screenplay"|"normal",
//    "faceColorId":..,"faceGradientId":..,"cardImage":..,      (each only when present)
//    "body":..,"bodyExcerpt":..,                                (excerpt only when not empty)
//    "bodyWordCount":n}
//
// Reading: "id", "title", "fields" and "body" are required; an absent "formatting" is
// screenplay ("default" reads as screenplay too), the three face members read null as none,
// the excerpt and the count default to "" and 0. Body, excerpt and count are taken as given.
//
// An editor's save sends beside the card the text it started from, and a draft's answer carries
// the card as saved when it had changed elsewhere meanwhile:
//
//   CardText              {"title":..,"body":..,"fields":{..}}
//   CardChangedElsewhere  {"card":CardText,"kept":["title"|"body"|"fields",..]}

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/json/record.hpp"
#include "core/model/card.hpp"
#include "core/records/project_wire_fields.hpp"

namespace norvi::records {

// The parts of a card that its editor writes, each saved on its own.
enum class CardPart { title, body, fields };

// A card's text as an editor holds it: what it last read, received or saved (the base its edits
// start from), or what it saves.
struct CardText {
  std::string title;
  std::string body;
  model::CardFields fields;
  bool operator==(const CardText&) const = default;
};

// What a save found when the card had been changed elsewhere since its editor's base: the card
// as saved (the other version's parts where the editor changed nothing, the editor's where it
// did), and the parts whose other version the editor's words were written over.
struct CardChangedElsewhere {
  CardText card;
  std::vector<CardPart> kept;
  bool operator==(const CardChangedElsewhere&) const = default;
};

}  // namespace norvi::records

namespace norvi::json {

template <>
struct EnumDecl<records::CardPart> {
  static constexpr std::array<std::string_view, 3> names = {"title", "body", "fields"};
};

template <>
struct RecordDecl<records::CardText> {
  static constexpr std::string_view name = "CardText";
  static constexpr auto fields = std::tuple{
      field("title", &records::CardText::title),
      field("body", &records::CardText::body),
      field("fields", &records::CardText::fields),
  };
};

template <>
struct RecordDecl<records::CardChangedElsewhere> {
  static constexpr std::string_view name = "CardChangedElsewhere";
  static constexpr auto fields = std::tuple{
      field("card", &records::CardChangedElsewhere::card),
      field("kept", &records::CardChangedElsewhere::kept),
  };
};

template <>
struct EnumDecl<model::CardFormatting> {
  static constexpr std::array<std::string_view, 2> names = {"screenplay", "normal"};
  static constexpr std::array<std::pair<std::string_view, model::CardFormatting>, 3> accepted = {{
      {"default", model::CardFormatting::Screenplay},
      {"screenplay", model::CardFormatting::Screenplay},
      {"normal", model::CardFormatting::Normal},
  }};
};

template <>
struct RecordDecl<model::Card> {
  static constexpr std::string_view name = "Card";
  static constexpr auto fields = std::tuple{
      field("id", &model::Card::id),
      field("title", &model::Card::title),
      field("fields", &model::Card::fields),
      field("formatting", &model::Card::formatting).defaulted(),
      field("faceColorId", &model::Card::face_color_id).defaulted(),
      field("faceGradientId", &model::Card::face_gradient_id).defaulted(),
      field("cardImage", &model::Card::card_image).defaulted(),
      field("body", &model::Card::body),
      field("bodyExcerpt", &model::Card::body_excerpt)
          .defaulted()
          .omit_when([](const base::SharedText& s) { return s.empty(); }),
      field("bodyWordCount", &model::Card::body_word_count).defaulted(),
  };
};

// A card read without "formatting" is screenplay, while a card the program creates is normal
// (the member's initializer); the reader starts from screenplay and otherwise follows the
// declaration above.
template <>
struct Codec<model::Card> {
  template <class Src>
  static bool read(Src& src, model::Card& out) {
    out.formatting = model::CardFormatting::Screenplay;
    return detail::read_fields<model::Card>(src, out, detail::struct_expected<model::Card>());
  }
  template <class Sink>
  static void write(Sink& sink, const model::Card& v) {
    detail::write_record(sink, v);
  }
};

}  // namespace norvi::json
