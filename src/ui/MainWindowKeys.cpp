// The main window's keys. The window sees every key before the focused control does (key
// preview); a key of the tables runs its command and goes no further.
#include "MainWindow.h"

#include <QKeyEvent>
#include <QPushButton>

namespace zefrin {

namespace {

// The modifiers a key of the table is taken with.
enum class Held {
    ShiftOnly, // Shift, without Ctrl or Alt
    Any,       // whatever is held (after the ShiftOnly rows of the same key)
    Control,   // Ctrl, with or without Shift: Ctrl+Shift+G is Ctrl+G
    Nothing,
};

using KeyCommand = void (MainWindow::*)();

struct KeyBinding
{
    int Key;
    Held When;
    KeyCommand Run;
};

// The characters typed without Ctrl or Alt that the window takes; those without a command are
// only kept from the focused control.
struct CharacterBinding
{
    char Character;
    KeyCommand Run;
};

bool Matches(Held when, Qt::KeyboardModifiers modifiers)
{
    switch (when) {
    case Held::ShiftOnly:
        return modifiers == Qt::ShiftModifier;
    case Held::Any:
        return true;
    case Held::Control:
        return (modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier;
    case Held::Nothing:
        return modifiers == Qt::NoModifier;
    }
    return false;
}

} // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return false;
    return FormKeyDown(static_cast<QKeyEvent*>(event));
}

bool MainWindow::FormKeyDown(QKeyEvent* event)
{
    // clang-format off
    static const KeyBinding keys[] = {
        {Qt::Key_F5,     Held::ShiftOnly, &MainWindow::ExportSettingsFile},
        {Qt::Key_F6,     Held::ShiftOnly, &MainWindow::ImportSettingsFile},
        {Qt::Key_F12,    Held::ShiftOnly, &MainWindow::WriteEnglishTemplateFile},
        {Qt::Key_F5,     Held::Any,       &MainWindow::EndFromBegin},
        {Qt::Key_F10,    Held::Any,       &MainWindow::MenuOptionsClick},
        {Qt::Key_G,      Held::Control,   &MainWindow::GenerateCueSheet},
        {Qt::Key_T,      Held::Control,   &MainWindow::ToggleTagsKept},
        {Qt::Key_U,      Held::Control,   &MainWindow::SplitByCueSheet},
        {Qt::Key_Escape, Held::Nothing,   &MainWindow::EscapeKey},
    };
    static const CharacterBinding characters[] = {
        {'+', nullptr},
        {'-', nullptr},
        {'.', nullptr},
        {'[', &MainWindow::TestBeginKey},
        {']', &MainWindow::TestEndKey},
    };
    // clang-format on

    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    for (const KeyBinding& binding : keys) {
        if (binding.Key == event->key() && Matches(binding.When, modifiers)) {
            (this->*binding.Run)();
            return true;
        }
    }
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier)) != 0)
        return false;
    const QString text = event->text();
    for (const CharacterBinding& binding : characters) {
        if (text == QLatin1Char(binding.Character)) {
            if (binding.Run != nullptr)
                (this->*binding.Run)();
            return true;
        }
    }
    return false;
}

void MainWindow::TestBeginKey()
{
    TogglePreviewButton(m_testBegin);
}

void MainWindow::TestEndKey()
{
    TogglePreviewButton(m_testEnd);
}

void MainWindow::TogglePreviewButton(QPushButton* button)
{
    if (!button->isEnabled())
        return;
    button->setChecked(!button->isChecked());
    if (button == m_testBegin)
        BitBtnTestBeginClick();
    else
        BitBtnTestEndClick();
}

} // namespace zefrin
