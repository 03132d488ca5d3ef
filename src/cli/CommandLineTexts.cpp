#include "CommandLineTexts.h"

namespace zefrin {

namespace {

MessageTexts MakeCommandLineTexts()
{
    MessageTexts texts;
    // Only --max-frames gives a table smaller than the file.
    texts.MessageStrings[MessageStringCheckFaq] =
        "--max-frames sets the size of the frame table; without it the table fits the file";
    texts.SaveAsOverwritesSource = "-o cannot be the file being saved (--in-place rewrites it)";
    // The system's text after the failure ("No space left on device") says it already.
    texts.IsYourDiskFull.clear();
    // The writer puts the name given by the user where the window's text has none.
    texts.CantCreateDestinationFile = "Can't create file \"%s\"";
    texts.FolderNotWritable =
        "Can't change file - the folder \"%s\" must be writable for a safe save (the new file is "
        "written beside the old one, then takes its name); -o OUT writes it to another folder";
    // Said when --mp3 or CheckBoxSaveWAV chose the type, and when neither did and nothing was
    // written; the lines after the empty one (the window's question) are not shown.
    texts.MessageDlgSaveWAVWithoutHeaderWarning = {
        "The file '%s' is going to be saved without its WAV header, under its .wav name.",
        "Such a file may need to be renamed to .mp3 before it plays.",
        "",
        "Do you want to continue anyway?",
    };
    return texts;
}

} // namespace

const MessageTexts& CommandLineTexts()
{
    static const MessageTexts texts = MakeCommandLineTexts();
    return texts;
}

} // namespace zefrin
