/*
 * Scripted dialogs, window start-up and pixel helpers for the window tests. Each ScriptedDialogs
 * method records the request it gets, then takes the front of its own answer queue. An empty queue
 * or a queued empty optional both return nullopt, a cancel. OpenThroughMenu queues its answer
 * before it triggers the menu action, so the open dialog finds it. ScopedUserSettings points the
 * settings store at its temporary folder for its lifetime and clears that setting when destroyed.
 */
#include "UiTestSupport.h"

#include "platform/UserSettingsStore.h"

#include <QAction>

namespace zefrin::test {

std::optional<QString> ScriptedDialogs::OpenFileName(QWidget*, const QString& title, const QString&,
                                                     const QString&)
{
    OpenTitles << title;
    if (OpenAnswers.empty())
        return std::nullopt;
    // Whether an answer was chosen is read before the pop, because the front entry is gone
    // afterwards; a queued nullopt uses up one entry.
    const bool chosen = OpenAnswers.front().has_value();
    const QString answer = OpenAnswers.front().value_or(QString());
    OpenAnswers.pop_front();
    if (!chosen)
        return std::nullopt;
    return answer;
}

std::optional<SaveChoice> ScriptedDialogs::SaveFileName(QWidget*, const QString& title,
                                                        const QString& fileName,
                                                        const QString& filter, int filterIndex,
                                                        const QString& defaultSuffix,
                                                        bool askOverwrite)
{
    // The request is recorded even when no answer is queued.
    SaveRequests << SaveRequest{title, fileName, filter, filterIndex, defaultSuffix, askOverwrite};
    if (SaveAnswers.empty())
        return std::nullopt;
    const bool chosen = SaveAnswers.front().has_value();
    const SaveChoice answer = SaveAnswers.front().value_or(SaveChoice{});
    SaveAnswers.pop_front();
    if (!chosen)
        return std::nullopt;
    return answer;
}

QMessageBox::StandardButton ScriptedDialogs::Message(QWidget*, QMessageBox::Icon icon,
                                                     const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons)
{
    Boxes << Box{icon, title, text, buttons};
    // OnBox runs before an answer is taken, so it sees the window while the box is up.
    if (OnBox)
        OnBox(Boxes.last());
    if (!MessageAnswers.empty()) {
        const QMessageBox::StandardButton answer = MessageAnswers.front();
        MessageAnswers.pop_front();
        return answer;
    }
    // A Yes|No box with no scripted answer gets Yes; a box that offers neither Ok nor Yes is still
    // answered Yes.
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
}

std::unique_ptr<MainWindow> ShowMainWindow(ScriptedDialogs& dialogs,
                                           const std::function<void(MainWindow&)>& prepare)
{
    auto window = std::make_unique<MainWindow>(dialogs);
    if (prepare)
        prepare(*window);
    window->show();
    window->activateWindow();
    // A window that is never activated only logs a warning and is still returned.
    if (!QTest::qWaitForWindowActive(window.get()))
        qWarning("the window was not activated");
    return window;
}

void OpenThroughMenu(MainWindow& window, ScriptedDialogs& dialogs,
                     const std::filesystem::path& file)
{
    dialogs.OpenAnswers.push_back(QString::fromStdString(file.string()));
    Control<QAction>(&window, "MenuOpen")->trigger();
}

std::vector<int> ColumnsDrawnIn(const QImage& image, const QColor& colour, int pixels)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        int found = 0;
        // Only exact colour matches count; with pixels at 10, a column with 9 matches is left out.
        for (int y = 0; y < image.height(); ++y)
            found += image.pixelColor(x, y) == colour;
        if (found >= pixels)
            columns.push_back(x);
    }
    return columns;
}

ScopedUserSettings::ScopedUserSettings()
{
    SetUserSettingsFolderForTests(m_folder.Path());
}

ScopedUserSettings::~ScopedUserSettings()
{
    // An empty path clears the folder set for tests.
    SetUserSettingsFolderForTests({});
}

} // namespace zefrin::test
