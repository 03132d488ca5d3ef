// The settings file that earlier versions of the program kept through QSettings: its text read
// without Qt, so that the per-user store can take the user's values over once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zefrin {

struct QtSettingsValue
{
    std::string Group; // empty for the top level ("[General]" in the file)
    std::string Key;
    std::string Value; // UTF-8
};

// The values of a QSettings ini text, in file order: percent-escaped group and key names and
// backslash-escaped, possibly quoted values decoded as QSettings decodes them, "@@" read as a
// leading "@". Values that QSettings would not read as one text (lists made by unquoted commas,
// "@Invalid()", "@Variant(...)" and the other typed values, none of which the store wrote) are
// left out, as are lines that are neither a group nor a key.
std::vector<QtSettingsValue> ReadQtSettingsText(std::string_view text);

} // namespace zefrin
