#pragma once

#include <string>
#include <string_view>

namespace norvi::aids {

// How the names of files that other programs leave beside a project's entity files begin: those
// of sync tools and of the system (".DS_Store", "._Name.md", ".syncthing.Name.md.tmp"; a
// "Name.md.icloud" is no entity file by its extension), of editors (".~lock.Name.md#",
// ".Name.md.swp") and the owner file an Office program keeps beside a file it has open
// ("~$Name.md"). A file whose stem begins so is never an entity file, whatever it holds.
inline constexpr std::string_view kPassedOverStemStarts[] = {".", "~$"};
// Whether a file of that stem is one of those.
bool passed_over_stem(std::string_view stem);

// The rule every name the program makes for a file keeps, so that a project folder copied to
// Windows, macOS or Linux stays usable there: no character one of them refuses in a name
// (control characters, and < > : " / \ | ? * which Windows refuses), no dot or space at the end
// (Windows drops them, so the name would no longer be the file's), and never a device name
// Windows reserves in every folder, whatever extension follows it ("CON", "nul.txt", "COM1.md").
bool refused_in_file_names(char32_t c);
// Whether the part of `name` before its first dot, trailing spaces left out, is a device name
// Windows reserves: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM and LPT with 0 to 9, ¹, ² or ³,
// in any letter case.
bool reserved_device_name(std::string_view name);
// `name` with `mark` put after its reserved device name ("con.txt" and "-card": "con-card.txt");
// any other name as it is.
std::string off_device_names(std::string name, std::string_view mark);
// Whether `name` keeps the rule: not empty, at most base::kFileNameBytes bytes, no refused
// character, no dot or space at its end, no reserved device name.
bool portable_file_name(std::string_view name);

// A file name given from outside (a picked file's, an imported picture's) made to keep the rule:
// each refused character and each malformed byte as "_", without the dots and spaces that end
// it, and "_" after a reserved device name ("CON_.png"). Empty when nothing but dots is left.
std::string portable_file_name_from(std::string_view name);

// The stem of the file that holds a card, board or filter with this title: never empty, at
// most 64 characters and short enough for the file's name with its extension
// (base::stem_fitting), keeping the rule above, and never one that `passed_over_stem` passes
// over.
std::string sanitize_file_stem(std::string_view title);

// The composed form (NFC) of a text; malformed bytes as U+FFFD. macOS gives file names
// decomposed ("Cafe" and a combining acute accent) where Windows and Linux tools give them
// composed ("Caf\u00e9"), and the two look the same.
std::string composed(std::string_view text);

// The key under which two spellings of the same folder path or file name compare equal:
// backslashes as slashes, fully lower-cased and in composed form (NFC), since macOS gives names
// decomposed where Windows and Linux tools give them composed, and the file systems of macOS and
// Windows take names that differ only so, or only in letter case, for one name. Only for
// comparing, never used as a path.
std::string path_key(std::string_view path);

}  // namespace norvi::aids
