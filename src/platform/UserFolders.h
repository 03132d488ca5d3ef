// The per-user folders of the freedesktop base-directory rules, worked out from the
// environment at each call: the program runs on desktops that set only some of the variables.
#pragma once

#include <filesystem>

namespace zefrin {

// $HOME; without it the home folder of the user's account, then "/".
std::filesystem::path UserHomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path, otherwise ~/.config.
std::filesystem::path UserConfigFolder();

// $XDG_DATA_HOME when it is an absolute path, otherwise ~/.local/share.
std::filesystem::path UserDataFolder();

// XDG_DOCUMENTS_DIR of user-dirs.dirs in the configuration folder (the file the desktop's
// user-dirs tool keeps, with the user's own, possibly translated, folder names); without it
// ~/Documents.
std::filesystem::path UserDocumentsFolder();

// $TMPDIR when set, otherwise /tmp.
std::filesystem::path TemporaryFolder();

} // namespace zefrin
