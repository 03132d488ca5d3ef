// TFormAdvancedInfo: the detailed analysis of the opened file on five pages (frames, header
// fields that vary, the two tags, the places of missing frame headers). It only shows what the
// engine's FileInformation holds; the main window fills it after every analysis and empties it
// when the file is closed.
#pragma once

#include "ColouredWindow.h"
#include "core/FileInformation.h"

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;

namespace zefrin {

// The fields of a tag page: title, artist, album, year, track, comment, genre.
inline constexpr size_t TagFieldCount = 7;

class SettingsStore;

class AdvancedInfoWindow : public ColouredWindow
{
    Q_OBJECT
  public:
    // Builds the pages and restores the position stored under FormAdvancedInfoTop and
    // FormAdvancedInfoLeft (none without a store). The window starts hidden and empty.
    AdvancedInfoWindow(SettingsStore* store, std::function<int32_t()> colorClassicTheme);
    // Saves the position under the same names; the store's owner makes it permanent.
    ~AdvancedInfoWindow() override;

    // Every page shows `info`; the lists are replaced, the tag boxes enabled when their tag
    // exists.
    void ShowFileInformation(const FileInformation& info);
    // No file: every edit box and every value label emptied, every list cleared. Captions stay.
    void Clear();

  private:
    QWidget* BuildFramesPage();
    QWidget* BuildListPage(const char* labelName, const QString& caption, const char* listName,
                           QListWidget*& list);
    QWidget* BuildTagPage(const char* suffix, std::array<QLineEdit*, TagFieldCount>& edits);

    SettingsStore* m_store;
    std::array<QLabel*, 8> m_frameValues{};
    QListWidget* m_listBoxInconsistent = nullptr;
    std::array<QLineEdit*, TagFieldCount> m_id3v1{};
    std::array<QLineEdit*, TagFieldCount> m_id3v2{};
    QListWidget* m_listBoxMissingFH = nullptr;
};

} // namespace zefrin
