// Helpers of the window tests: dialogs answered from a script, and finding controls by their
// documented names.
#pragma once

#include "support/TestSupport.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTest>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace zefrin::test {

// Answers the window's dialogs from queues and records every message box and beep. A box
// without a scripted answer gets OK when it has that button, else Yes.
class ScriptedDialogs final : public Dialogs
{
  public:
    struct Box
    {
        QMessageBox::Icon Icon;
        QString Title;
        QString Text;
        QMessageBox::StandardButtons Buttons;
    };
    struct SaveRequest
    {
        QString Title;
        QString FileName;
        QString Filter;
        int FilterIndex;
        QString DefaultSuffix;
        bool AskOverwrite;
    };

    std::optional<QString> OpenFileName(QWidget* parent, const QString& title,
                                        const QString& folder, const QString& filter) override;
    std::optional<SaveChoice> SaveFileName(QWidget* parent, const QString& title,
                                           const QString& fileName, const QString& filter,
                                           int filterIndex, const QString& defaultSuffix,
                                           bool askOverwrite) override;
    QMessageBox::StandardButton Message(QWidget* parent, QMessageBox::Icon icon,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) override;
    void Beep() override { ++Beeps; }

    // Called as each message box shows, before it is answered: what the window shows then.
    std::function<void(const Box&)> OnBox;
    // Answers, taken in order; an empty queue cancels the dialog.
    std::deque<std::optional<QString>> OpenAnswers;
    std::deque<std::optional<SaveChoice>> SaveAnswers;
    std::deque<QMessageBox::StandardButton> MessageAnswers;

    // What the window asked.
    QStringList OpenTitles;
    QList<SaveRequest> SaveRequests;
    QList<Box> Boxes;
    int Beeps = 0;
};

// The main window shown and activated as the desktop would; `prepare` runs before it shows
// (to set the test's seams).
std::unique_ptr<MainWindow> ShowMainWindow(ScriptedDialogs& dialogs,
                                           const std::function<void(MainWindow&)>& prepare = {});

// The Open menu command with its dialog answered by `file`.
void OpenThroughMenu(MainWindow& window, ScriptedDialogs& dialogs,
                     const std::filesystem::path& file);

// An empty per-user settings store of its own, in force while the object lives.
class ScopedUserSettings
{
  public:
    ScopedUserSettings();
    ~ScopedUserSettings();
    ScopedUserSettings(const ScopedUserSettings&) = delete;
    ScopedUserSettings& operator=(const ScopedUserSettings&) = delete;

  private:
    TempDir m_folder;
};

// The columns of `image` in which `colour` covers at least `pixels` pixels, left to right.
std::vector<int> ColumnsDrawnIn(const QImage& image, const QColor& colour, int pixels = 10);

// The child of `parent` called `name`; fails the test when there is none.
template <class T> T* Control(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(QLatin1String(name))), __FILE__,
                     __LINE__);
    return found;
}

} // namespace zefrin::test
