// libFuzzer target over the language files, which the language dialog fetches from the network:
// the decoding (UTF-8, else Windows-1252), the ini reading with its bounds, list values, the
// naming rule and the locale names. Besides crashes and sanitizer reports, it checks what the
// windows rely on: every value read is valid UTF-8 of at most ValueLimit characters without NUL
// or carriage return, and a list value's items written back read as the same items.
#include "core/Errors.h"
#include "platform/IniFile.h"
#include "platform/LanguageFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace zefrin;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

size_t Characters(std::string_view text)
{
    size_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

void CheckValue(const std::string& value)
{
    Check(IsValidUtf8(value));
    Check(value.find('\0') == std::string::npos && value.find('\r') == std::string::npos);
    Check(Characters(value) <= LanguageFile::ValueLimit);
    const std::vector<std::string> items = ParseListValue(value);
    Check(ParseListValue(ListValueText(items)) == items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = LanguageFileText(bytes);
    Check(IsValidUtf8(text));

    const LanguageFile file = LanguageFile::FromBytes(bytes);
    // The keys the input names itself, and some the windows always ask for.
    size_t asked = 0;
    for (const IniFile::Entry& entry : IniFile::FromText(text).Entries()) {
        if (++asked > 256)
            break;
        const std::optional<std::string> value = file.Read(entry.Section, entry.Key);
        Check(value.has_value());
        CheckValue(*value);
    }
    for (const char* key : {"FontName", "FontSize"})
        if (const std::optional<std::string> value = file.Read("Global", key))
            CheckValue(*value);
    for (const char* key : {"MessageStrings", "MenuOpen", "MessageDlgErrorMissingFH"})
        if (const std::optional<std::string> value = file.Read("FormMain", key))
            CheckValue(*value);

    try {
        const std::string name = LanguageNameFromPath(bytes);
        Check(name.size() < size);
    } catch (const Error&) {
        // A path without either suffix.
    }
    try {
        (void)PrimaryLanguageId(bytes.substr(0, 64));
    } catch (const Error&) {
        // A malformed locale name.
    }
    (void)LanguageEntryForLocale(bytes.substr(0, 64));
    return 0;
}
