// Where the program keeps its files: the program folder, the folder it writes its own files to
// (settings export file, language files), the translations installed with it, the preview
// file, and the settings export and import through Zefrin.ini.
#pragma once

#include "settings/SettingsRecord.h"
#include "settings/SettingsTable.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zefrin {

// The folder of the running executable, ending with '/'; fixed at the first call.
const std::string& ProgramFolder();

// The read-only data installed with the program, ending with '/': <prefix>/share/zefrin/ for
// an executable in <prefix>/bin/ (the installed program finds it wherever the prefix is).
std::string InstalledDataFolder();

// The folder the program writes its own files to (the language files the language dialog
// fetches, the English template, the settings export), ending with '/': the program folder when
// the program may write there and it is not a "bin" folder, as for a build run from its build
// folder; otherwise, for an installed program (even one run by root), "Zefrin/" in the user's
// configuration folder ($XDG_CONFIG_HOME, usually
// ~/.config), made when missing. Worked out at each call.
std::string WritableProgramFolder();
// The same rule for a program in `programFolder`.
std::string WritableFolderFor(const std::string& programFolder);
// Makes WritableProgramFolder() answer `folder` (with '/' added); an empty path goes back to the
// rule. For tests, which must not write into the folder every test program shares.
void SetWritableProgramFolderForTests(const std::filesystem::path& folder);

// The translations that ship with the program, read-only: InstalledDataFolder() +
// "translations/", so an installation puts them into <prefix>/share/zefrin/translations/ (and
// the build copies them to the same place relative to the programs it builds).
std::string ShippedTranslationsFolder();

// The preview clip file, fixed at the first call: "Zefrin.preview.mp3" in the user's data
// folder ($XDG_DATA_HOME, usually ~/.local/share, standing in for the application-data
// folder); where that is missing and cannot be made, the documents folder, then the home
// folder, then the temporary folder.
const std::string& PreviewFilePath();
// The same rule, worked out anew at each call (the environment may have changed).
std::string FindPreviewFilePath();

// WritableProgramFolder() + "Zefrin.ini".
std::string SettingsExportPath();

// Writes every setting into section "Zefrin" of the ini file at `path`, keeping the file's
// other sections and keys. Raises an Error with the system's text when it cannot be written.
void ExportSettings(const SettingsRecord& record, const std::filesystem::path& path);

// Reads the settings from the ini file at `path`; keys missing from the file leave the
// record's values, values out of range are brought into it (ReadSettings) and returned for
// the caller to report. Raises an Error (path followed by " not found") when there is no such
// file, rather than importing nothing in silence.
std::vector<SettingAdjustment> ImportSettings(SettingsRecord& record,
                                              const std::filesystem::path& path);

} // namespace zefrin
