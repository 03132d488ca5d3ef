// libFuzzer target over the ini reading that takes text from outside: IniFile (language files
// come from the network) and the reader of the Qt-era settings file. Besides crashes and
// sanitizer reports, it checks the writer's promise on the file as parsed: a value written
// under names taken from the input reads back as written, before and after a trip through the
// file's text.
#include "core/Errors.h"
#include "platform/IniFile.h"
#include "platform/QtSettingsText.h"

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

// Three names from the input's own lines, so that the write meets sections and keys the file
// has: the last section line before the middle, the key of the middle line, and a value.
struct Names
{
    std::string Section;
    std::string Key;
    std::string Value;
};

Names NamesFrom(std::string_view text)
{
    Names names{"Zefrin", "Key", "value"};
    const size_t middle = text.size() / 2;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (start > middle) {
            // A line after the middle: its text is the value (line breaks cannot be written).
            names.Value = std::string(line);
            break;
        }
        if (line.starts_with('[')) {
            names.Section = std::string(line.substr(1, line.find(']') - 1));
        } else if (size_t equals = line.find('='); equals != std::string_view::npos) {
            names.Key = std::string(line.substr(0, equals));
        }
        start = end + 1;
    }
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    for (const QtSettingsValue& value : ReadQtSettingsText(text))
        Check(!value.Key.empty());

    IniFile file = IniFile::FromText(text);
    const Names names = NamesFrom(text);
    (void)file.Read(names.Section, names.Key);
    const std::string before = file.Text();
    Check(IniFile::FromText(before).Text() == before);

    try {
        file.Write(names.Section, names.Key, IniValueText(names.Value));
    } catch (const zefrin::Error&) {
        // Names the format cannot hold are refused, and the file stays as it was.
        Check(file.Text() == before);
        return 0;
    }
    if (names.Value.size() <= IniFile::ValueLimit) {
        Check(file.Read(names.Section, names.Key) == names.Value);
        Check(IniFile::FromText(file.Text()).Read(names.Section, names.Key) == names.Value);
    }
    return 0;
}
