// The five outline styles as the outline system prompt carries them. Each template names its
// framework, asks for the mapping, lists the beat labels (the columns of the Outline board) on
// the line after "Columns / beat labels (in order):" and closes with its rules.

#include <array>
#include <utility>

#include "ai/story_jobs/outline_generation.hpp"
#include "ai/story_jobs/story_text.hpp"
#include "core/model/text_rules.hpp"

namespace norvi::ai {

namespace {

// The labels stay on a single line, with no "\r\n" inside the macro, because
// `outline_style_template` reads just one line of labels. Semicolons separate them, so a label
// cannot contain one, and full stops at a label's end are dropped.
#define NORVI_STORY_BEAT_LABELS                                                                                   \
  "Opening Image; Theme Stated; Set-Up; Catalyst; Debate; Break into Two; B Story; Fun and Games; Midpoint; "   \
  "Bad Guys Close In; All Is Lost; Dark Night of the Soul; Break into Three; Finale; Final Image."

// The first "\r\n" after the macro ends the label line and the second leaves the blank line before
// the guidance. Without the first, the guidance would run into the label line and be read as part
// of the last label.
constexpr std::string_view kStoryBeatsNovel =
    "# Story Beats \xE2\x80\x94 Novel\r\n"
    "\r\n"
    "Map the manuscript onto the fifteen-beat story sheet as adapted for novels.\r\n"
    "\r\n"
    "Columns / beat labels (in order):\r\n" NORVI_STORY_BEAT_LABELS
    "\r\n"
    "\r\n"
    "For novels, treat beats as story structure rather than page-count screenplay targets. Assign every source "
    "card once; prefer character stakes and scene purpose over act page math, and report unsupported beats or "
    "uncertain assignments as gaps. **Theme Stated** is usually a single card (one clear thematic line); do not "
    "pack that beat with extra scenes.\r\n";

// Has the same columns as the novel template, so a beat has the same label and id under either
// style; just the heading and the guidance to the model differ.
constexpr std::string_view kStoryBeatsScreenplay =
    "# Story Beats \xE2\x80\x94 Screenplay\r\n"
    "\r\n"
    "Map the screenplay onto the fifteen-beat story sheet as written for screenplays.\r\n"
    "\r\n"
    "Columns / beat labels (in order):\r\n" NORVI_STORY_BEAT_LABELS
    "\r\n"
    "\r\n"
    "When the text reads like a screenplay, favor scene/sequence beats and act turns. Assign every source card "
    "once; do not invent missing beats, and report unsupported beats or uncertain assignments as gaps. **Theme "
    "Stated** is usually a single card (one clear thematic line); do not pack that beat with extra scenes.\r\n";

#undef NORVI_STORY_BEAT_LABELS

// The stage names are data as well as prose: they become the column labels and, through
// `outline_beat_id`, the beat ids, so rewording a stage changes both. The list spans several
// literals but holds no line break before "Freedom to Live.", so all seventeen stages are read.
constexpr std::string_view kHerosJourney =
    "# Hero's Journey\r\n"
    "\r\n"
    "Map the manuscript onto the stages of the monomyth in their seventeen-stage form (not the later twelve-stage "
    "adaptation for screenwriters).\r\n"
    "\r\n"
    "Columns / beat labels (in order):\r\n"
    "Call to Adventure; Refusal of the Call; Supernatural Aid; Crossing the First Threshold; Belly of the Whale; "
    "Road of Trials; Meeting with the Goddess; Woman as Temptress; Atonement with the Father; Apotheosis; The "
    "Ultimate Boon; Refusal of the Return; Magic Flight; Rescue from Without; Crossing the Return Threshold; "
    "Master of Two Worlds; Freedom to Live.\r\n"
    "\r\n"
    "Assign every source card once, using the framework's own stage names above as the column labels. Report "
    "unsupported stages and uncertain assignments as gaps instead of inventing events.\r\n";

// The text above the label line may be reworded freely as long as no line there starts with
// "Columns / beat labels", since the first such line is taken as the heading.
constexpr std::string_view kSevenPoint =
    "# Seven-Point Plot Structure\r\n"
    "\r\n"
    "Map the manuscript onto the seven-point plot structure, from the hook through the two plot turns and the two "
    "pinches to the resolution.\r\n"
    "\r\n"
    "Columns / beat labels (in order):\r\n"
    "Hook; Plot Turn 1; Pinch 1; Midpoint; Pinch 2; Plot Turn 2; Resolution.\r\n"
    "\r\n"
    "Assign every source card once. Report unsupported points and uncertain assignments as gaps instead of "
    "inventing a turn or pinch.\r\n";

// Read by `outline_style_template`, this gives five labels: "Exposition", "Rising Action",
// "Climax", "Falling Action" and "Denouement", the last without its full stop.
constexpr std::string_view kDramaticPyramid =
    "# Dramatic Pyramid\r\n"
    "\r\n"
    "Map the manuscript onto the five-part dramatic pyramid of classical drama, rising from the exposition to the "
    "climax and falling to the denouement.\r\n"
    "\r\n"
    "Columns / beat labels (in order):\r\n"
    "Exposition; Rising Action; Climax; Falling Action; Denouement.\r\n"
    "\r\n"
    "Assign every source card once. Report unsupported movements and uncertain assignments as gaps instead of "
    "inventing events.\r\n";

// Style ids are compared exactly, including case, so "Seven-Point" finds nothing. A new style
// needs an entry here, a larger array size and a template with the heading line that
// `outline_style_template` looks for.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kStyles = {{
    {"story-beats-novel", kStoryBeatsNovel},
    {"story-beats-screenplay", kStoryBeatsScreenplay},
    {"heros-journey", kHerosJourney},
    {"seven-point", kSevenPoint},
    {"dramatic-pyramid", kDramaticPyramid},
}};

// The names `id`, `readingIndex` and `sourceCardCount` are the ones `format_source_batch` writes
// into each batch, so a rename there has to be made here too. The model returns just ids and
// labels, never an order, which keeps reading order out of its hands.
constexpr std::string_view kOutlineSystemPrompt =
    "# Generate outline from Story \xE2\x80\x94 system prompt\r\n"
    "\r\n"
    "You help Norvi authors map an existing manuscript onto a chosen plot framework.\r\n"
    "\r\n"
    "Rules:\r\n"
    "\r\n"
    "- Evidence only: assign cards by what their text shows. Do not invent plot, motivations, or beats to make the "
    "style fit.\r\n"
    "- Return every card in the current source batch exactly once in `assignments`, using its exact `id`. Use "
    "`readingIndex` and `sourceCardCount` for its global position.\r\n"
    "- Assign each card to exactly one of the supplied beat labels. Multiple cards may share a beat.\r\n"
    "- Keep source reading order. Norvi supplies the final order, so do not merge or summarize cards.\r\n"
    "- Use the prior compact outline state only for beat balance (counts and recent beat labels). Do not copy or "
    "re-assign cards from it; assign only the cards in the current source batch.\r\n"
    "- Style is a lens, not fiction. Report unsupported beats and uncertain card assignments in `gaps`.\r\n"
    "- Never write or rewrite card titles, bodies, or fields. Never draft scenes, dialogue, summaries, gap cards, "
    "or placeholder cards.\r\n"
    "- Respond with JSON only. Copy each `sourceCardId` exactly from an `id` field of the current batch: never "
    "invent ids, never reuse ids from earlier batches, and never use placeholders such as `...` or angle-bracket "
    "tokens.\r\n"
    "- Shape: `{\"assignments\":[{\"sourceCardId\":\"<exact id from the batch>\",\"beatLabel\":\"<one supplied "
    "beat label>\"}],\"gaps\":[{\"beatId\":\"<optional beat id>\",\"sourceCardId\":\"<optional exact id>\","
    "\"message\":\"<why>\"}]}`\r\n"
    "- A gap may identify an unsupported beat, an uncertain card placement, or both. Write its message so the "
    "author can discuss it in Chat.\r\n";

}  // namespace

// The returned view points into a constant with static storage, so it stays valid for the whole
// run.
std::optional<std::string_view> outline_style_text(std::string_view style) {
  for (const auto& [id, text] : kStyles) {
    if (id == style) return text;
  }
  return std::nullopt;
}

// Labels come from the same text the model is shown, so the prompt and the board columns cannot
// drift apart. They are returned in template order; an unknown style and a template without labels
// are both errors.
Result<std::vector<std::string>> outline_style_template(std::string_view style) {
  const std::optional<std::string_view> text = outline_style_text(style);
  if (!text) return make_error("Unknown outline style: " + std::string(style));
  std::vector<std::string_view> lines;
  std::string_view rest = *text;
  while (!rest.empty()) {
    // On a last line without "\n", `end` is npos, `substr` takes all that is left and the loop
    // stops below. After a closing "\n" `rest` is empty, so no extra blank line is added.
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // The templates end their lines with "\r\n"; the split at "\n" leaves the "\r" behind.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::string_view beat_line;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    if (lines[at].size() > 20 && lines[at].starts_with("Columns / beat labels")) {
      // Blank lines between the heading and the labels are skipped. If nothing follows the
      // heading, `beat_line` stays empty and the function ends in the error below.
      for (std::size_t next = at + 1; next < lines.size(); ++next) {
        if (!model::trim_white_space(lines[next]).empty()) {
          beat_line = lines[next];
          break;
        }
      }
      break;
    }
  }
  std::vector<std::string> labels;
  while (true) {
    const std::size_t end = beat_line.find(';');
    // Trimming comes first so that a full stop is the last character when it is tested: "
    // Resolution." becomes "Resolution." and then "Resolution".
    std::string_view piece = model::trim_white_space(beat_line.substr(0, end));
    while (!piece.empty() && piece.back() == '.') piece.remove_suffix(1);
    // Empty pieces are skipped, so a doubled or closing semicolon adds no nameless column.
    if (!piece.empty()) labels.emplace_back(piece);
    if (end == std::string_view::npos) break;
    beat_line.remove_prefix(end + 1);
  }
  if (labels.empty()) return make_error("Outline style has no beat labels: " + std::string(style));
  return labels;
}

// The longest label in the templates has 29 characters, well under the limit of 48.
std::string outline_beat_id(std::string_view label) { return trimmed_slug(label, 48); }

std::string_view outline_system_prompt() { return kOutlineSystemPrompt; }

}  // namespace norvi::ai
