// The message boxes, file dialogs and beeps of the window, behind one interface: the program
// shows Qt's, the window's tests answer them from a script.
#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

class QWidget;

namespace zefrin {

// What a Save dialog returns: the chosen path and the chosen file type (the 1-based index of
// the filter, as the dialog's FilterIndex counts).
struct SaveChoice
{
    QString FileName;
    int FilterIndex = 1;
};

class Dialogs
{
  public:
    virtual ~Dialogs() = default;

    // An Open dialog for an existing file; nothing when cancelled. `filter` is written as
    // description|patterns pairs: "MP3 files (*.mp3)|*.mp3|Any file (*.*)|*.*". An empty
    // `folder` leaves the choice of folder to the system.
    virtual std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                                const QString& folder, const QString& filter) = 0;
    // A Save dialog titled `title` (the system's title when empty) proposing `fileName` with file
    // type `filterIndex` (1-based); it appends `defaultSuffix` to a name without one and asks
    // before overwriting when `askOverwrite`.
    virtual std::optional<SaveChoice> SaveFileName(QWidget* parent, const QString& title,
                                                   const QString& fileName, const QString& filter,
                                                   int filterIndex, const QString& defaultSuffix,
                                                   bool askOverwrite) = 0;
    // A modal message box; returns the button pressed.
    virtual QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons) = 0;
    virtual void Beep() = 0;
};

// Qt's own dialogs and the system's beep.
class QtDialogs final : public Dialogs
{
  public:
    std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                        const QString& folder, const QString& filter) override;
    std::optional<SaveChoice> SaveFileName(QWidget* parent, const QString& title,
                                           const QString& fileName, const QString& filter,
                                           int filterIndex, const QString& defaultSuffix,
                                           bool askOverwrite) override;
    QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
    void Beep() override;
};

// A description|patterns filter as Qt's name filters: "MPEG files (*.mpg *.mpeg)".
QStringList NameFilters(const QString& filter);

// An error that no command caught: a box titled "Zefrin" with the error icon and OK, the text
// followed by a period when its last character sorts after ".".
void ShowError(Dialogs& dialogs, QWidget* parent, const std::string& text);

} // namespace zefrin
