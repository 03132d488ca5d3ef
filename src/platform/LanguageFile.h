// Language files: the ini files that replace the texts of the windows and the messages at run
// time ("French.Zefrin.ini"), their list values, the naming rule that turns a file name into a
// language's name, and the languages the program knows by the user's locale. No Qt here: the
// reading is fuzzed on its own.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zefrin {

inline constexpr std::string_view LanguageFileSuffix = ".Zefrin.ini";
// The suffix of the files of earlier versions, still read.
inline constexpr std::string_view OldLanguageFileSuffix = ".Zefrin3.ini";

// A language file's text as UTF-8. The files the program writes and ships are UTF-8; a file that
// is not valid UTF-8 is an older one in the 8-bit code page of its translator's system and is
// read as Windows-1252 (Latin-1 with the printable characters at 0x80-0x9F), so that its
// accented letters arrive as written. A UTF-8 byte order mark at the start is dropped.
std::string LanguageFileText(std::string_view bytes);

bool IsValidUtf8(std::string_view text);

// The values of one language file, read by the ini rules of IniFile (sections and keys without
// regard to letter case, one pair of enclosing quotes removed; when a key occurs twice, the
// first counts). A file may come from the network, so everything is bounded: the file is read
// up to ReadLimit bytes, a value up to ValueLimit characters (never cutting a character in
// half) and up to its first NUL or carriage return; lines that are no section and no key are
// ignored.
class LanguageFile
{
  public:
    static constexpr size_t ValueLimit = 2047;
    static constexpr size_t ReadLimit = 1 << 20;

    LanguageFile() = default;
    // The bytes of a whole file, in either encoding (LanguageFileText).
    static LanguageFile FromBytes(std::string_view bytes);
    // Raises an Error with the path followed by " not found" when there is no such file, and a
    // SystemError ("Unable to read " and the path) when it cannot be read.
    static LanguageFile Load(const std::filesystem::path& path);

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string& defaultValue) const;
    // A list value (ParseListValue); the default when the key is missing.
    std::vector<std::string> ReadList(std::string_view section, std::string_view key,
                                      const std::vector<std::string>& defaultValue) const;

  private:
    std::unordered_map<std::string, std::string> m_values; // by "section\nkey" in small letters
};

// List values hold the lines of a memo, the items of a radio group and the lines of a message
// in one line of comma-separated items. Reading: blanks (characters 1 to 32) before the first
// item are skipped; an item that starts with a double quote runs to the closing quote (a
// doubled quote stands for one; without a closing quote it runs to the end), any other item up
// to the next blank or comma; after an item, blanks are skipped, then a comma and the blanks
// after it. A comma that is the value's last character adds one more, empty, item.
std::vector<std::string> ParseListValue(std::string_view value);

// Writing: items joined with commas; an item holding a blank, a control character, a comma or a
// double quote is enclosed in double quotes with its quotes doubled. One empty item is written
// as two double quotes, no item as nothing. ParseListValue gives the items back.
std::string ListValueText(const std::vector<std::string>& items);

// The language of a language file's path: the text between the last '/' before the first
// ".Zefrin.ini" (letter case counting) and that suffix, or before the first ".Zefrin3.ini"
// when the path holds no ".Zefrin.ini". Raises an Error "Unknown extension" when it holds
// neither.
std::string LanguageNameFromPath(std::string_view path);

// Whether a control's text goes into the language files: not for the tags 1, 3, 5 and 7 (odd
// and below 8), which sit on texts the program fills in itself (values, scale marks, links).
constexpr bool IsTranslatable(int tag)
{
    return !(tag < 8 && tag % 2 != 0);
}

// The entries of the language dialog, in its order; each names its file (entry + suffix).
inline constexpr std::array<const char*, 24> LanguageEntries = {"English",
                                                                "Bulgarian",
                                                                "Chinese_Simplified",
                                                                "Chinese_Traditional",
                                                                "Croatian",
                                                                "Czech",
                                                                "Danish",
                                                                "Nederlands",
                                                                "French",
                                                                "German",
                                                                "Hebrew",
                                                                "Magyar",
                                                                "Italian",
                                                                "Japanese",
                                                                "Korean",
                                                                "Macedonian",
                                                                "Polish",
                                                                "Portuguese",
                                                                "Russian",
                                                                "Serbian",
                                                                "Spanish",
                                                                "Swedish",
                                                                "Turkce",
                                                                "Ukrainian"};

// The primary language identifier of a POSIX locale name such as "fr_FR.UTF-8" or "de_AT@euro",
// as the identifiers of the Windows language table number the languages (9 English, 12 French,
// 7 German, 16 Italian …); 9 for the "C" and "POSIX" locales and an empty name; 0 (neutral) for
// a language missing from the table. Raises an Error "Invalid country code" for a name whose
// language code is not two or three letters.
int PrimaryLanguageId(std::string_view locale);

// The language dialog's entry for a locale name ("fr_CA.UTF-8" gives "French", "zh_TW"
// "Chinese_Traditional"); empty when the dialog has none, or for a malformed name.
std::string LanguageEntryForLocale(std::string_view locale);

// The first file in `folder` whose name ends in `suffix`, letters compared without regard to
// case, as a search with "*" + suffix finds it: regular files only, by name in byte order, except
// that the file of `preferred` (preferred + suffix, letter case not counting) comes first when
// it is there. Nothing when no file matches or the folder cannot be read.
std::optional<std::filesystem::path> FindLanguageFile(const std::filesystem::path& folder,
                                                      std::string_view suffix,
                                                      std::string_view preferred = {});

} // namespace zefrin
