#pragma once

// How long a project file's name may be. Every place that makes the name of a file in a project
// folder out of a name that came from outside (a card's title, a board's or filter's name, the
// name of a file the author picked, a picture an import brings) makes it through
// `fitted_file_name`, so that no such name is ever longer than one folder entry may be: a name
// that would be is shortened (the end of its stem goes, its extension and any number that keeps
// it unique stay), and one that cannot be shortened enough is refused with a message saying why.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/file_name_length.hpp"
#include "core/base/result.hpp"

namespace norvi::model {

// The places that name project files after outside names. (A card image is named after its
// card's id and one of a few image extensions, never after the picked file's name.)
enum class OutsideNamePlace { card_file, board_file, filter_file, attachment, project_cover, imported_picture };

struct OutsideNamePlaceInfo {
  OutsideNamePlace place;
  std::string_view what;  // what the file is, as a message names it
};
inline constexpr OutsideNamePlaceInfo kOutsideNamePlaces[] = {
    {OutsideNamePlace::card_file, "the card's file"},
    {OutsideNamePlace::board_file, "the board's file"},
    {OutsideNamePlace::filter_file, "the filter's file"},
    {OutsideNamePlace::attachment, "the attachment"},
    {OutsideNamePlace::project_cover, "the cover"},
    {OutsideNamePlace::imported_picture, "the imported picture"},
};
std::string_view outside_name_what(OutsideNamePlace place);

// `stem` followed by `tail` (what comes after the stem: a number that keeps the name unique, the
// extension), the stem cut back as `base::stem_fitting` cuts it (and, where nothing follows it,
// to no dot or space at its end). A tail that leaves no room for even
// the stem's first character is refused: "{what} cannot be named {stem}{tail}: its extension is
// too long for a file name (at most 255 bytes)".
Result<std::string> fitted_file_name(OutsideNamePlace place, std::string_view stem, std::string_view tail);

}  // namespace norvi::model
