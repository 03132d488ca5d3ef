/*
 * Holds the built-in English texts and lists each of them under the name a language file uses, so
 * that a loader can replace texts by name; it also joins multi-line messages and fills %s marks.
 * MessageTextEntries hands out pointers into the MessageTexts it is given, so a list stays usable
 * only while that object lives in place. ReplaceMessageText builds a fresh list on each call and
 * looks the name up in it.
 */
#include "MessageTexts.h"

namespace zefrin {

// MessageStrings is filled by position, so the order of these 17 texts must match the
// MessageString index constants; the eighth, index 7, is the empty one.
MessageTexts::MessageTexts()
    : MessageStrings{
          "- no file opened -",
          "- done -",
          "- no tag found -",
          "- none -",
          "Failed to find a valid MPEG header - this is not an MP3 file!",
          "File too big",
          "Check Zefrin FAQ for more info.",
          "",
          "Access to file is denied (read only?)",
          "Failed to open the file",
          "Error analyzing this file - probably not an MPEG audio file",
          "yes",
          "no",
          "bad",
          "Error writing file!",
          "Nothing to preview.",
          "Do you want to exit Zefrin?",
      }
    , MessageDlgWarnWhenMissingFH{
          "This file has one or more missing frame headers and might be corrupted.",
          "Make sure to check the trimmed result (using 'save as') before committing any changes.",
          "",
          "Note: to disable this warning in the future, uncheck the option 'Display a warning "
          "when opening a file with missing frame header(s)'.",
      }
    , MessageDlgErrorMissingFH{
          "This file appears to be seriously corrupted.",
          "Make sure to check the result (using 'save as') before committing any changes.",
      }
    , MessageDlgPreviewFailed{
          "The preview failed - the playback output might be busy, or your system might be "
          "missing the ACM MP3 decoder.",
          "Do you want to try to use an external player instead?",
      }
    , MessageDlgAcmStreamOpenFailed{
          "acmStreamOpen failed",
          "",
          "Try (re)installing the Fraunhofer IIS MPEG Layer-3 Audio Decoder ACM Component",
      }
    , MessageDlgRemovedBeginning{
          "This file seems heavily damaged, at least at the beginning.",
          "",
          "Zefrin will automatically skip part of the beginning when editing and permanently "
          "delete that part if the file is saved.",
      }
    , MessageDlgUpdateWarning{
          "The file '%s' is going to be updated.",
          "Do you want to continue?",
          "",
          "Note: to disable this warning in the future, uncheck the option 'Ask before "
          "overwriting a file'.",
      }
    , MessageDlgSaveWAVWithoutHeaderWarning{
          "The file '%s' is going to be saved without WAV header, since the option setting "
          "'Save with .WAV extension' is currently un-checked.",
          "Such a file may need to be renamed manually from '.WAV' to '.MP3' before playback "
          "is possible.",
          "",
          "Do you want to continue anyway?",
      }
    , MessageDlgAbortWriteWarning{
          "Aborting the write process might leave the MP3 file in an unknown state and is not "
          "recommended.",
          "Abort anyway?",
      }
    , MessageDlgProcessingErrorAbortIgnore{
          "Error processing '%s'",
          "%s",
          "",
          "Do you want to 'Abort' (i.e. stop the batch processing) or 'Ignore' the error (i.e. "
          "skip this file and continue the batch)?",
      }
    , MessageDlgErrorCreatingLOGfile{
          "Error creating LOG file '%s'",
      }
    , MessageDlg_mp3PROwarning{
          "mp3PRO files are not completely streamable, so trimming the beginning can prevent "
          "an mp3PRO aware decoder to sync-up with the mp3PRO info. The file will still play "
          "but quality may be slightly degraded at the beginning, so make sure you check the "
          "result.",
          "",
          "Note: to disable this warning in the future, uncheck the option 'Display a warning "
          "when trimming the beginning of mp3PRO files' in Options/Silence.",
      }
{
}

std::vector<MessageTextEntry> MessageTextEntries(MessageTexts& texts)
{
    std::vector<MessageTextEntry> entries;
    // A multi-line message sets only Lines and leaves Text null, which is what makes
    // ReplaceMessageText skip it.
    const auto lines = [&](const char* name, std::vector<std::string>& list) {
        entries.push_back({name, nullptr, &list});
    };
    lines("MessageDlgWarnWhenMissingFH", texts.MessageDlgWarnWhenMissingFH);
    lines("MessageDlgErrorMissingFH", texts.MessageDlgErrorMissingFH);
    lines("MessageDlgPreviewFailed", texts.MessageDlgPreviewFailed);
    lines("MessageDlgAcmStreamOpenFailed", texts.MessageDlgAcmStreamOpenFailed);
    lines("MessageDlgRemovedBeginning", texts.MessageDlgRemovedBeginning);
    lines("MessageDlgUpdateWarning", texts.MessageDlgUpdateWarning);
    lines("MessageDlgSaveWAVWithoutHeaderWarning", texts.MessageDlgSaveWAVWithoutHeaderWarning);
    lines("MessageDlgAbortWriteWarning", texts.MessageDlgAbortWriteWarning);
    lines("MessageDlgProcessingErrorAbortIgnore", texts.MessageDlgProcessingErrorAbortIgnore);
    lines("MessageDlgErrorCreatingLOGfile", texts.MessageDlgErrorCreatingLOGfile);
    lines("MessageDlg_mp3PROwarning", texts.MessageDlg_mp3PROwarning);
    // Named by position: the text at index 8 becomes "MessageStrings8".
    for (size_t i = 0; i < texts.MessageStrings.size(); ++i)
        entries.push_back(
            {"MessageStrings" + std::to_string(i), &texts.MessageStrings[i], nullptr});
// The member name serves as both the key and the field, so X(NoFileOpen, ...) adds {"NoFileOpen",
// &texts.NoFileOpen, nullptr}; the English text is not used here.
#define ZEFRIN_LIST_TEXT(name, english) entries.push_back({#name, &texts.name, nullptr});
    ZEFRIN_NAMED_TEXTS(ZEFRIN_LIST_TEXT)
#undef ZEFRIN_LIST_TEXT
    return entries;
}

bool ReplaceMessageText(MessageTexts& texts, std::string_view name, std::string text)
{
    // The search is linear over the full list and stops at the first single text with that name; a
    // multi-line message's name finds nothing and gives false.
    for (const MessageTextEntry& entry : MessageTextEntries(texts)) {
        if (entry.Text != nullptr && entry.Name == name) {
            *entry.Text = std::move(text);
            return true;
        }
    }
    return false;
}

std::string JoinMessageLines(const std::vector<std::string>& lines)
{
    std::string text;
    // Every line gets a break, empty ones too: {"a", "", "b"} gives "a\n\nb\n", and an empty list
    // gives an empty string.
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

std::string FormatText(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string result;
    auto next = values.begin();
    size_t at = 0;
    // The loop runs until the values run out or the text has no further %s. Surplus values are
    // dropped, and unmatched %s marks remain for the final append.
    while (next != values.end()) {
        // The search goes on in `text` only, never in what was appended, so a value that holds %s
        // is not filled in turn. For example, "Could not open %s" with {"a.mp3"} finds the mark at
        // 15, appends "Could not open " and then "a.mp3", and sets at to 17.
        const size_t mark = text.find("%s", at);
        if (mark == std::string_view::npos)
            break;
        result.append(text, at, mark - at);
        result.append(*next++);
        at = mark + 2;
    }
    // Appends whatever follows the last filled mark, including any %s left without a value.
    result.append(text.substr(at));
    return result;
}

} // namespace zefrin
