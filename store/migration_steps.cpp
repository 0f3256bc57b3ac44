// The format steps 0 to 6 over a folder's documents, and the runner that chains them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/model/ids.hpp"
#include "core/model/project_layout.hpp"
#include "core/model/text_rules.hpp"
#include "store/migrations.hpp"

namespace norvi::store {

namespace {

using json::Array;
using json::Object;
using json::Value;

// A step's name does double duty: the runner adds it to the list of applied steps, and error texts
// quote it. It takes no part in choosing a step, which goes by version number.
constexpr std::string_view kStep0 = "preview format to v1";
constexpr std::string_view kStep1 = "v1 to v2 screenplay formatting";
constexpr std::string_view kStep2 = "v2 to v3 story always open cards as tabs";
constexpr std::string_view kStep3 = "v3 to v4 stable project id";
constexpr std::string_view kStep4 = "v4 to v5 timeline items";
constexpr std::string_view kStep5 = "v5 to v6 board sections";

using model::layout::kFieldsPath;
using model::layout::kManifestPath;
// Stands in as both id and text for a timeline section whose own id is missing or blank.
constexpr std::string_view kTimelineLabelBase = "timeline-label";
// Used to find an existing catalogue field as well as to create one, so changing it would make the
// step add a second field beside one created under the old label.
constexpr std::string_view kStoryDateLabel = "Story date";
constexpr std::string_view kStoryDateKey = "storydate";

// Builds a place name for error messages, such as "boards/main columns" for key "main" and part
// "columns". It carries no file extension and is not used to open a file.
std::string board_path(const std::string& key, std::string_view part = {}) {
  return part.empty() ? "boards/" + key : fmt::format("boards/{} {}", key, part);
}

std::string card_path(const std::string& key, std::string_view part) {
  return fmt::format("cards/{} {}", key, part);
}

// Adds the member only when the key is absent; a present member keeps its value.
void default_member(Object& object, std::string_view key, Value value) {
  // Presence is what counts, not content: a member holding null is present and stays null. Callers
  // that treat null as unset have to test for it themselves.
  if (!object.contains(key)) object.set(std::string(key), std::move(value));
}

// Removes a member and answers its value (null when it was absent).
Value take_member(Object& object, std::string_view key) {
  // The value is moved out before the erase, because erasing the key ends the life of what `found`
  // points to.
  Value taken;
  if (Value* found = object.find(key)) {
    taken = std::move(*found);
    object.erase(key);
  }
  return taken;
}

// Answers a pointer into `value`, or null when the member is absent or not a string. The pointer
// is good only while that value stays alive and unchanged.
const std::string* text_member(const Value& value, std::string_view key) {
  const Value* found = value.find(key);
  return found && found->is_string() ? &found->as_string() : nullptr;
}

bool is_blank(std::string_view text) { return model::trim_white_space(text).empty(); }

Value empty_board_settings() {
  Object settings;
  settings.set("cardFaceFields", Array{});
  settings.set("emphasizedFields", Array{});
  return settings;
}

// The manifest as an object, or the step's shape failure for it.
std::variant<Object*, MigrationError> manifest_object(ProjectDocuments& documents,
                                                      std::string_view step) {
  if (!documents.manifest.is_object()) {
    return expected_object_error(step, std::string(kManifestPath));
  }
  // The pointer leads into `documents`, so a step's edits through it change the manifest in place.
  return &documents.manifest.as_object();
}

// Runs `visit(key, board)` over the boards in key order; a board that is not an object is the
// step's failure, as is the first failure `visit` answers.
template <class Visit>
MigrationStatus for_each_board(ProjectDocuments& documents, std::string_view step, Visit visit) {
  // Boards are edited in place, so when a later board fails, the earlier ones stay converted in
  // memory.
  for (auto& [key, board] : documents.boards) {
    if (!board.is_object()) return expected_object_error(step, board_path(key));
    // A set MigrationStatus means failure and an empty one means success, the reverse of how
    // StoreStatus reads in an `if`.
    if (MigrationStatus failed = visit(key, board.as_object())) return failed;
  }
  return std::nullopt;
}

// ---- 0 to 1 ------------------------------------------------------------------------------

// A preview column's "cardIds" become its "placements".
void placements_from_card_ids(Object& column) {
  // Without "cardIds" the column is left alone, so placements it already has survive.
  if (!column.contains("cardIds")) return;
  const Value card_ids = take_member(column, "cardIds");
  Array placements;
  // Entries that are not strings are dropped: ["c1", 7, "c2"] gives placements for c1 and c2. A
  // "cardIds" that is no array gives an empty list.
  if (card_ids.is_array()) {
    for (const Value& item : card_ids.as_array()) {
      if (!item.is_string()) continue;
      Object placement;
      placement.set("cardId", item);
      placements.emplace_back(std::move(placement));
    }
  }
  column.set("placements", std::move(placements));
}

// ---- 4 to 5 ------------------------------------------------------------------------------

// A signed 64-bit reading of a section's "sortIndex": 0 unless it is an integer in range.
std::int64_t sort_index(const Value& section) {
  const Value* found = section.find("sortIndex");
  if (!found) return 0;
  if (found->kind() == Value::Kind::signed_int) return found->as_signed();
  // The range test comes before the cast: 9223372036854775808 is one past the signed maximum, so
  // it reads as 0 instead of turning into a negative index that would sort first.
  if (found->kind() == Value::Kind::unsigned_int &&
      found->as_unsigned() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(found->as_unsigned());
  }
  return 0;
}

// Working state for one timeline. It keeps a reference to the sections array, which must outlive
// it. Card and label ids are tracked per timeline, so the same id may turn up again on another
// board.
struct TimelineBuild {
  const Array& sections;
  std::set<std::string> card_ids;
  std::set<std::string> label_ids;
  std::vector<bool> labelled;
  Array items;

  explicit TimelineBuild(const Array& sections_in)
      : sections(sections_in), labelled(sections_in.size(), false) {}

  // Appends a label item for the section at `position` and marks it labelled. It may run more than
  // once for a section when its cards are not adjacent; `label_ids` then keeps the item ids apart.
  void add_label(std::size_t position) {
    const Value& section = sections[position];
    const std::string* id = text_member(section, "id");
    const std::string base = id && !is_blank(*id) ? *id : std::string(kTimelineLabelBase);
    const std::string* label = text_member(section, "label");
    Object item;
    item.set("kind", "label");
    item.set("id", unique_item_id(base, label_ids));
    // The fallback text is the base, not the suffixed id: a second label for section "s1" without
    // a label text gets id "s1-2" and text "s1".
    item.set("text", label && !is_blank(*label) ? std::string(model::trim_white_space(*label)) : base);
    items.emplace_back(std::move(item));
    labelled[position] = true;
  }

  // Answers the first section whose id equals the placement's "sectionId". An absent or unknown id
  // answers nothing, and the card then goes in without a label before it.
  std::optional<std::size_t> find_section(const Value& placement) const {
    const std::string* wanted = text_member(placement, "sectionId");
    if (!wanted) return std::nullopt;
    for (std::size_t i = 0; i < sections.size(); ++i) {
      const std::string* id = text_member(sections[i], "id");
      if (id && *id == *wanted) return i;
    }
    return std::nullopt;
  }
};

using StoryDates = std::vector<std::pair<std::string, std::string>>;

// Turns one version-4 timeline into its item list, collecting the placements' story dates.
void convert_timeline(Object& timeline, StoryDates& dates) {
  // A timeline already in the item form (a folder whose rewrite was interrupted before its
  // manifest was written) keeps its items.
  if (!timeline.contains("sections") && !timeline.contains("placements") &&
      timeline.contains("items")) {
    return;
  }
  // Both old members are taken out here, so the finished timeline no longer has them. The local
  // values own the data that `sections` and the placement pointers refer to, and must live until
  // the items are built.
  Value sections_value = take_member(timeline, "sections");
  Value placements_value = take_member(timeline, "placements");
  // A named array, because `sections` may be bound to it for the rest of the function.
  const Array no_items;
  const Array& sections = sections_value.is_array() ? sections_value.as_array() : no_items;
  std::vector<const Value*> placements;
  if (placements_value.is_array()) {
    for (const Value& p : placements_value.as_array()) placements.push_back(&p);
  }
  // Static so that `key_of` can answer a reference that stays valid when a placement has no
  // "sortKey". Such placements sort first, as if their key were empty.
  static const std::string kNoKey;
  auto key_of = [](const Value* p) -> const std::string& {
    const std::string* key = text_member(*p, "sortKey");
    return key ? *key : kNoKey;
  };
  // Sorting pointers avoids moving the JSON values. The sort is stable, so placements with equal
  // keys keep their order in the file.
  std::stable_sort(placements.begin(), placements.end(),
                   [&](const Value* a, const Value* b) { return key_of(a) < key_of(b); });

  TimelineBuild build(sections);
  std::optional<std::size_t> previous;
  for (const Value* placement : placements) {
    const std::string* card_id = text_member(*placement, "cardId");
    // The first placement of a card in sorted order wins. A later one is skipped whole, story date
    // included, and does not change `previous`.
    if (!card_id || !build.card_ids.insert(*card_id).second) continue;
    const std::optional<std::size_t> section = build.find_section(*placement);
    // A label goes in wherever the section changes from the card before. Cards in sections s1, s1,
    // s2, s1 give label s1, two cards, label s2, a card, label s1-2, a card.
    if (section && section != previous) build.add_label(*section);
    Object item;
    item.set("kind", "card");
    item.set("cardId", *card_id);
    build.items.emplace_back(std::move(item));
    if (const std::string* date = text_member(*placement, "storyDate"); date && !is_blank(*date)) {
      dates.emplace_back(*card_id, std::string(model::trim_white_space(*date)));
    }
    // Also set when the card has no section, so a following card of the earlier section gets a
    // fresh label.
    previous = section;
  }

  // Sections that no placed card led to still get their labels, after all the cards, ordered by
  // "sortIndex". Equal indexes keep file order.
  std::vector<std::size_t> unlabelled;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!build.labelled[i]) unlabelled.push_back(i);
  }
  std::stable_sort(unlabelled.begin(), unlabelled.end(), [&](std::size_t a, std::size_t b) {
    return sort_index(sections[a]) < sort_index(sections[b]);
  });
  for (std::size_t position : unlabelled) build.add_label(position);
  timeline.set("items", std::move(build.items));
}

// The key of the "Story date" field, added to the catalogue when it has none.
std::variant<std::string, MigrationError> story_date_key(Value& fields_document) {
  if (!fields_document.is_object()) return expected_object_error(kStep4, std::string(kFieldsPath));
  Object& catalogue = fields_document.as_object();
  default_member(catalogue, "fields", Array{});
  // The lookup cannot come back null, since the line before put the member in if it was missing.
  Value& fields = *catalogue.find("fields");
  if (!fields.is_array()) {
    return expected_object_error(kStep4, fmt::format("{} fields", kFieldsPath));
  }
  std::set<std::string> taken;
  for (const Value& field : fields.as_array()) {
    const std::string* key = text_member(field, "key");
    const std::string* label = text_member(field, "label");
    // An existing field with this exact label is reused whatever its key is, so a repeated run
    // adds no second one.
    if (key && label && *label == kStoryDateLabel) return *key;
    if (key) taken.insert(*key);
  }
  std::string key(kStoryDateKey);
  // Finds a free key when another field already uses it: with "storydate" and "storydate2" taken,
  // the new field gets "storydate3".
  for (unsigned n = 2; taken.count(key) != 0; ++n) key = fmt::format("{}{}", kStoryDateKey, n);
  Object kind;
  kind.set("type", "text");
  Object field;
  field.set("key", key);
  field.set("label", std::string(kStoryDateLabel));
  field.set("kind", std::move(kind));
  fields.as_array().emplace_back(std::move(field));
  return key;
}

// Writes the collected dates into the cards' frontmatter. With no dates it returns early, so the
// catalogue gains no unused field.
MigrationStatus store_story_dates(ProjectDocuments& documents, const StoryDates& dates) {
  if (dates.empty()) return std::nullopt;
  auto key = story_date_key(documents.fields);
  if (auto* failed = std::get_if<MigrationError>(&key)) return std::move(*failed);
  const std::string& field_key = std::get<std::string>(key);
  for (const auto& [card_id, date] : dates) {
    for (auto& [stem, card] : documents.cards) {
      const std::string* id = text_member(card.frontmatter, "id");
      // Cards are matched by the id in their frontmatter, not by their file stem. A date whose
      // card id matches no card is passed over.
      if (!id || *id != card_id) continue;
      Object& frontmatter = card.frontmatter.as_object();
      default_member(frontmatter, "fields", Object{});
      Value& fields = *frontmatter.find("fields");
      if (!fields.is_object()) return expected_object_error(kStep4, card_path(stem, "fields"));
      const Value* current = fields.as_object().find(field_key);
      // Only an absent, null or blank value is filled, so a date the author typed stays. It also
      // means that when a card sits on two timelines, the date from the first board in key order
      // is kept.
      if (!current || current->is_null() || (current->is_string() && is_blank(current->as_string()))) {
        fields.as_object().set(field_key, date);
      }
      break;
    }
  }
  return std::nullopt;
}

// Steps are looked up by their starting version, so there must be one for every version below
// PROJECT_FORMAT_VERSION. Raising that constant without adding a step here makes older projects
// fail with NoMigration.
constexpr std::array<ProjectMigration, 6> kRegistry{{
    {0, kStep0, &migrate_preview_to_v1},
    {1, kStep1, &migrate_v1_to_v2},
    {2, kStep2, &migrate_v2_to_v3},
    {3, kStep3, &migrate_v3_to_v4},
    {4, kStep4, &migrate_v4_to_v5},
    {5, kStep5, &migrate_v5_to_v6},
}};

}  // namespace

json::Value empty_fields_document() {
  Object document;
  document.set("fields", Array{});
  return document;
}

// A missing version, or one not stored as an unsigned integer, reads as 0, which starts the chain
// at the preview step.
std::uint64_t read_schema_version(const json::Value& manifest) {
  const Value* version = manifest.find("schemaVersion");
  return version && version->kind() == Value::Kind::unsigned_int ? version->as_unsigned() : 0;
}

std::string MigrationError::text() const {
  // One overload for each kind of reason. std::visit does not compile if an alternative has no
  // match, so a new reason needs its text here.
  struct Render {
    std::string operator()(const migration_error::TooNew& e) const {
      return fmt::format(
          "this project uses format version {}; this build of Norvi understands up to version {}",
          e.found, e.supported);
    }
    std::string operator()(const migration_error::NoMigration& e) const {
      return fmt::format("no migration upgrades project format version {}", e.version);
    }
    std::string operator()(const migration_error::NotAdvanced& e) const {
      return fmt::format("migration \"{}\" left the project at version {}", e.step, e.version);
    }
    std::string operator()(const migration_error::CannotRead& e) const {
      return fmt::format("migration \"{}\" cannot read {}: {}", e.step, e.path, e.message);
    }
  };
  return std::visit(Render{}, reason);
}

// When both keys exist, the value under `to` stays and the one under `from` is dropped. This lets
// a step run again over a document that is already converted.
void rename_json_key(json::Object& object, std::string_view from, std::string_view to) {
  if (!object.contains(from)) return;
  Value moved = take_member(object, from);
  default_member(object, to, std::move(moved));
}

// For step 2 and path "boards/main settings" the final text ends in "cannot read boards/main
// settings: expected an object".
MigrationError expected_object_error(std::string_view step, std::string path) {
  return MigrationError{migration_error::CannotRead{std::string(step), std::move(path), "expected an object"}};
}

// Tries the base first, then numbers from 2: with "a" and "a-2" used it answers "a-3". The answer
// is recorded in `used`, so the next call with the same set cannot repeat it.
std::string unique_item_id(const std::string& base, std::set<std::string>& used) {
  std::string id = base;
  for (unsigned n = 2; used.count(id) != 0; ++n) id = fmt::format("{}-{}", base, n);
  used.insert(id);
  return id;
}

MigrationStatus migrate_preview_to_v1(ProjectDocuments& documents) {
  auto manifest = manifest_object(documents, kStep0);
  if (auto* failed = std::get_if<MigrationError>(&manifest)) return std::move(*failed);
  rename_json_key(*std::get<Object*>(manifest), "title", "name");
  // Drops the old "version" member; from here on the version is read from "schemaVersion".
  std::get<Object*>(manifest)->erase("version");

  MigrationStatus boards = for_each_board(documents, kStep0, [](const std::string& key, Object& board) -> MigrationStatus {
    // The rename has to come before the lookup of "columns" below, or a board that still says
    // "swimlanes" would be refused.
    rename_json_key(board, "swimlanes", "columns");
    default_member(board, "settings", empty_board_settings());
    default_member(board, "fieldSchemas", Array{});
    Value* columns = board.find("columns");
    if (!columns || !columns->is_array()) return expected_object_error(kStep0, board_path(key, "columns"));
    for (Value& column : columns->as_array()) {
      if (!column.is_object()) return expected_object_error(kStep0, board_path(key, "column"));
      placements_from_card_ids(column.as_object());
      default_member(column.as_object(), "placements", Array{});
    }
    return std::nullopt;
  });
  if (boards) return boards;

  for (auto& [key, card] : documents.cards) {
    if (!card.frontmatter.is_object()) return expected_object_error(kStep0, card_path(key, "frontmatter"));
    Object& frontmatter = card.frontmatter.as_object();
    rename_json_key(frontmatter, "uid", "id");
    default_member(frontmatter, "fields", Object{});
  }
  // The version is set last, so a step that fails part way leaves the documents stating their old
  // version.
  documents.set_schema_version(1);
  return std::nullopt;
}

MigrationStatus migrate_v1_to_v2(ProjectDocuments& documents) {
  auto manifest = manifest_object(documents, kStep1);
  if (auto* failed = std::get_if<MigrationError>(&manifest)) return std::move(*failed);
  default_member(*std::get<Object*>(manifest), "screenplayMode", false);
  default_member(*std::get<Object*>(manifest), "industryScreenplayTypography", true);
  documents.set_schema_version(2);
  return std::nullopt;
}

MigrationStatus migrate_v2_to_v3(ProjectDocuments& documents) {
  MigrationStatus boards = for_each_board(documents, kStep2, [](const std::string& key, Object& board) -> MigrationStatus {
    const Value* role = board.find("role");
    // Boards with another role, or none, keep their settings untouched.
    if (!role || !role->is_string() || role->as_string() != "story") return std::nullopt;
    default_member(board, "settings", empty_board_settings());
    Value& settings = *board.find("settings");
    if (!settings.is_object()) return expected_object_error(kStep2, board_path(key, "settings"));
    const Value* tabs = settings.as_object().find("alwaysOpenCardsAsTabs");
    // Null counts as unset here, but an explicit false is the author's choice and stays.
    if (!tabs || tabs->is_null()) settings.as_object().set("alwaysOpenCardsAsTabs", true);
    return std::nullopt;
  });
  if (boards) return boards;
  documents.set_schema_version(3);
  return std::nullopt;
}

MigrationStatus migrate_v3_to_v4(ProjectDocuments& documents) {
  auto manifest = manifest_object(documents, kStep3);
  if (auto* failed = std::get_if<MigrationError>(&manifest)) return std::move(*failed);
  // An id that is already there is kept, since it has to stay the same for the life of the
  // project.
  if (!std::get<Object*>(manifest)->contains("projectId")) {
    std::get<Object*>(manifest)->set("projectId", model::new_record_id());
  }
  documents.set_schema_version(4);
  return std::nullopt;
}

MigrationStatus migrate_v4_to_v5(ProjectDocuments& documents) {
  // Conversion removes the placements that held the story dates, so this list carries them from
  // the boards to the cards. All boards are converted before any card is touched.
  StoryDates dates;
  MigrationStatus boards = for_each_board(documents, kStep4, [&](const std::string& key, Object& board) -> MigrationStatus {
    Value* timeline = board.find("timeline");
    if (!timeline) return std::nullopt;
    if (!timeline->is_object()) return expected_object_error(kStep4, board_path(key, "timeline"));
    convert_timeline(timeline->as_object(), dates);
    return std::nullopt;
  });
  if (boards) return boards;
  if (MigrationStatus failed = store_story_dates(documents, dates)) return failed;
  documents.set_schema_version(5);
  return std::nullopt;
}

MigrationStatus migrate_v5_to_v6(ProjectDocuments& documents) {
  MigrationStatus boards = for_each_board(documents, kStep5, [](const std::string&, Object& board) -> MigrationStatus {
    const Value* kind = board.find("kind");
    if (kind && kind->is_string() && kind->as_string() == "timeline") return std::nullopt;
    // Existing sections are kept, so running the step again does not replace a board's root
    // section and its id.
    if (board.contains("sections")) return std::nullopt;
    std::vector<Value> column_ids;
    if (const Value* columns = board.find("columns"); columns && columns->is_array()) {
      for (const Value& column : columns->as_array()) {
        // Ids are copied in column order; a column without an id adds nothing. Columns a and b
        // give a root section with columnIds [a, b].
        if (const Value* id = column.find("id")) column_ids.push_back(*id);
      }
    }
    Object children;
    children.set("type", "columns");
    children.set("columnIds", Array(std::move(column_ids)));
    Object root;
    root.set("id", model::new_record_id());
    root.set("name", "");
    root.set("children", std::move(children));
    board.set("sections", std::move(root));
    return std::nullopt;
  });
  if (boards) return boards;
  documents.set_schema_version(6);
  return std::nullopt;
}

// The span views a constant with static storage, so callers may keep it.
std::span<const ProjectMigration> migration_registry() { return kRegistry; }

MigrationRun run_migrations(ProjectDocuments& documents) { return run_migrations(documents, kRegistry); }

// Changes `documents` in place. After a failure they may be partly converted and should be thrown
// away; migrate_project_folder returns at that point, before it renders or writes anything.
MigrationRun run_migrations(ProjectDocuments& documents, std::span<const ProjectMigration> registry) {
  std::uint64_t version = read_schema_version(documents.manifest);
  // A project from a newer format is refused before any step runs.
  if (version > PROJECT_FORMAT_VERSION) {
    return MigrationError{migration_error::TooNew{version, PROJECT_FORMAT_VERSION}};
  }
  std::vector<std::string> applied;
  // A folder at version 4 runs the steps from 4 and 5. One already at the current version skips
  // the loop and answers an empty list, which tells migrate_project_folder to write nothing.
  while (version < PROJECT_FORMAT_VERSION) {
    const auto step = std::find_if(registry.begin(), registry.end(), [&](const ProjectMigration& m) {
      return m.from_version() == version;
    });
    if (step == registry.end()) {
      return MigrationError{migration_error::NoMigration{static_cast<std::uint32_t>(version)}};
    }
    if (MigrationStatus failed = step->apply(documents)) return std::move(*failed);
    applied.emplace_back(step->name());
    // The version is read back from the manifest instead of being assumed. A step that did not
    // raise it would be picked again forever, so that ends the run with NotAdvanced.
    const std::uint64_t after = read_schema_version(documents.manifest);
    if (after <= version) {
      return MigrationError{migration_error::NotAdvanced{std::string(step->name()), static_cast<std::uint32_t>(after)}};
    }
    version = after;
  }
  return applied;
}

}  // namespace norvi::store
