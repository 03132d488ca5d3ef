/*
 * Carries the program's window texts to and from language files. Each window is a section named
 * after its objectName, with keys named after its menu items and named controls, plus name+"Hint"
 * and name+"Items" for hints and radio items; Global holds the font, and FormMain also holds the
 * file dialog and message texts. Apply reads every key WriteTemplate writes, over the same windows
 * and controls. RecordBuiltInTexts keeps the template of whatever texts stand when it runs, which
 * LoadBuiltInEnglish applies again.
 */
#include "Translation.h"

#include "ControlNames.h"
#include "RadioGroup.h"
#include "UrlLabel.h"
#include "core/MessageTexts.h"
#include "platform/IniFile.h"
#include "platform/LanguageFile.h"
#include "platform/ProgramPaths.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolTip>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace zefrin {

namespace {

// Section names: Global holds the font keys, FormMain the main window's own texts plus the file
// dialog and message texts.
const std::string Global = "Global";
const std::string FormMain = "FormMain";

// The sizes a FontSize may give: beyond them a file would make the windows unusable.
constexpr int SmallestFontSize = 4;
constexpr int LargestFontSize = 72;

// QString's std::string conversions use UTF-8, the encoding the language files are kept in.
std::string Utf8(const QString& text)
{
    return text.toStdString();
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

std::vector<std::string> Utf8Lines(const QStringList& lines)
{
    std::vector<std::string> converted;
    for (const QString& line : lines)
        converted.push_back(Utf8(line));
    return converted;
}

QStringList FromUtf8Lines(const std::vector<std::string>& lines)
{
    QStringList converted;
    for (const std::string& line : lines)
        converted << FromUtf8(line);
    return converted;
}

void WriteText(IniFile& file, const std::string& section, const std::string& key,
               const QString& text)
{
    file.Write(section, key, IniValueText(Utf8(text)));
}

// A list value goes inside one more pair of quotes, which reading removes.
void WriteList(IniFile& file, const std::string& section, const std::string& key,
               const std::vector<std::string>& items)
{
    file.Write(section, key, "\"" + ListValueText(items) + "\"");
}

bool IsNamed(const QWidget& widget)
{
    const QString name = widget.objectName();
    // Names Qt gives its own internal widgets begin with qt_; those and unnamed widgets have no
    // key in the file.
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Plain containers hold controls of the window; any other widget's children are pieces of its own.
bool HoldsControls(const QWidget& widget)
{
    const QMetaObject* type = widget.metaObject();
    // An exact type match, not inheritance: a RadioGroup is a QGroupBox subclass, so its buttons
    // are not walked and its items go through the Items key instead.
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject ||
           type == &QGroupBox::staticMetaObject || type == &QTabWidget::staticMetaObject ||
           type == &QStackedWidget::staticMetaObject || type == &QScrollArea::staticMetaObject;
}

void CollectControls(const QWidget& parent, QList<QWidget*>& controls)
{
    // A page control's pages in the order of their tabs: the order of the children changes
    // with the page on top.
    QObjectList children = parent.children();
    if (const auto* pages = qobject_cast<const QStackedWidget*>(&parent)) {
        children.clear();
        for (int i = 0; i < pages->count(); ++i)
            children << pages->widget(i);
    }
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow())
            continue;
        // A named container is itself a control (a group box has a title) and its contents are
        // walked too; an unnamed one is only walked.
        if (IsNamed(*widget))
            controls << widget;
        if (HoldsControls(*widget))
            CollectControls(*widget, controls);
    }
}

// The named controls of a window, in the order of the widget tree.
QList<QWidget*> WindowControls(const QWidget& window)
{
    QList<QWidget*> controls;
    CollectControls(window, controls);
    return controls;
}

// The named items of a window's menu bar, sub-menus included.
void CollectMenuItems(const QList<QAction*>& actions, QList<QAction*>& items)
{
    for (QAction* action : actions) {
        // Separators and unnamed actions have no key; a sub-menu's own action is kept when named,
        // and its items follow it.
        if (!action->objectName().isEmpty() && !action->isSeparator())
            items << action;
        if (QMenu* menu = action->menu())
            CollectMenuItems(menu->actions(), items);
    }
}

QList<QAction*> MenuItems(const QWidget& window)
{
    QList<QAction*> items;
    if (const auto* main = qobject_cast<const QMainWindow*>(&window))
        if (const auto* bar = qobject_cast<const QMenuBar*>(main->menuWidget()))
            CollectMenuItems(bar->actions(), items);
    return items;
}

int TagOf(const QWidget& control)
{
    return control.property(TagProperty).toInt();
}

bool IsTextEntry(const QWidget& control)
{
    // A combo box counts as an entry only when editable; a fixed list goes on to the caption and
    // hint checks.
    if (const auto* list = qobject_cast<const QComboBox*>(&control))
        return list->isEditable();
    return qobject_cast<const QLineEdit*>(&control) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&control) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(&control) != nullptr ||
           qobject_cast<const QTextEdit*>(&control) != nullptr;
}

bool IsPanel(const QWidget& control)
{
    const auto* frame = qobject_cast<const QFrame*>(&control);
    // A label drawn with a panel frame counts as a panel too, since QLabel is a QFrame, and so
    // keeps its caption out of the file.
    return frame != nullptr &&
           (frame->frameShape() == QFrame::Panel || frame->frameShape() == QFrame::StyledPanel);
}

// A page of a page control: its caption is its tab's.
struct TabOf
{
    // The tab widget and the page's index in it; Tabs stays null when the widget is no tab page.
    QTabWidget* Tabs = nullptr;
    int Index = -1;
};

TabOf FindTab(QWidget& page)
{
    // A QTabWidget keeps its pages in an inner QStackedWidget, so a page's parent is the stack and
    // the tab widget is one level up.
    auto* stack = qobject_cast<QStackedWidget*>(page.parentWidget());
    if (stack == nullptr)
        return {};
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    // indexOf is -1 when the page is not one of its tabs.
    if (tabs == nullptr || tabs->indexOf(&page) < 0)
        return {};
    return {tabs, tabs->indexOf(&page)};
}

std::optional<QString> CaptionOf(QWidget& control)
{
    // Tried in this order, so a group box used as a tab page gives its own title, not the tab's
    // text.
    if (const auto* box = qobject_cast<const QGroupBox*>(&control))
        return box->title();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return label->text();
    if (const TabOf tab = FindTab(control); tab.Tabs != nullptr)
        return tab.Tabs->tabText(tab.Index);
    return std::nullopt;
}

void SetCaption(QWidget& control, const QString& caption)
{
    // Same order as CaptionOf, so the text set is the one that was read.
    if (auto* box = qobject_cast<QGroupBox*>(&control))
        box->setTitle(caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(&control))
        button->setText(caption);
    else if (auto* label = qobject_cast<QLabel*>(&control))
        label->setText(caption);
    else if (const TabOf tab = FindTab(control); tab.Tabs != nullptr)
        tab.Tabs->setTabText(tab.Index, caption);
}

// The caption that goes into the file: a non-empty one of a control that is no panel and whose
// tag lets it be translated.
std::optional<QString> TranslatableCaption(QWidget& control)
{
    if (!IsTranslatable(TagOf(control)) || IsPanel(control))
        return std::nullopt;
    std::optional<QString> caption = CaptionOf(control);
    if (!caption || caption->isEmpty())
        return std::nullopt;
    return caption;
}

QString HintOf(const QWidget& control)
{
    const QVariant held = control.property(HintProperty);
    // A control carrying HintProperty takes its hint from there even when its tool tip is empty;
    // others use the tool tip.
    return held.isValid() ? held.toString() : control.toolTip();
}

void SetHint(QWidget& control, const QString& hint)
{
    // The property always takes the new hint; the tool tip follows only when it shows one now, so
    // an empty tool tip stays empty.
    if (control.property(HintProperty).isValid()) {
        control.setProperty(HintProperty, hint);
        if (control.toolTip().isEmpty())
            return;
    }
    control.setToolTip(hint);
}

QStringList MemoLines(const QPlainTextEdit& memo)
{
    const QString text = memo.toPlainText();
    // An empty memo is no lines rather than one empty line, which split would give.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList RadioItems(const RadioGroup& group)
{
    QStringList items;
    for (int i = 0; i < group.Count(); ++i)
        items << group.Item(i)->text();
    return items;
}

// FontSize: a whole number of points within the sizes the windows can take.
std::optional<int> FontSizeOf(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    std::string_view text = *value;
    // Leading blanks are skipped, which from_chars does not do; text after the number is allowed.
    // E.g. " 12pt" gives 12, while "3", "-5" and "abc" give none.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (error != std::errc() || end == text.data() || size < SmallestFontSize ||
        size > LargestFontSize)
        return std::nullopt;
    return size;
}

} // namespace

Translator::Translator(LanguageHost& host)
    : m_host(host)
{
    // Until a file is applied the font is the main window's; QFontInfo gives the point size
    // actually matched, also for a font set in pixels.
    const QFont font = m_host.MainForm().font();
    m_fontName = font.family();
    m_fontSize = QFontInfo(font).pointSize();
}

void Translator::RecordBuiltInTexts()
{
    // Writes the current texts into an empty ini file and keeps its text; run before any language
    // file is applied, that text is the built-in English.
    IniFile file;
    WriteTemplate(file);
    m_builtInTexts = file.Text();
}

void Translator::LoadLanguageFile(const std::string& path)
{
    const LanguageFile file = LanguageFile::Load(path);
    Apply(file);
    // Set only after Apply returns, so an exception from Load or Apply leaves the previous name.
    m_currentLanguage = LanguageNameFromPath(path);
}

void Translator::LoadBuiltInEnglish()
{
    // The recorded template is parsed and applied like any file, resetting each text it covers.
    Apply(LanguageFile::FromBytes(m_builtInTexts));
    m_currentLanguage = "English";
}

void Translator::Apply(const LanguageFile& file)
{
    // LanguageApplying and LanguageApplied bracket the whole change: before the first text moves
    // and after the layouts are redone.
    m_host.LanguageApplying();
    QWidget& main = m_host.MainForm();
    const QFont mainFont = main.font();
    // A missing FontName keeps the main window's family, a missing or out-of-range FontSize its
    // point size; e.g. FontSize=100 is beyond 72 and is ignored.
    m_fontName = FromUtf8(file.ReadString(Global, "FontName", Utf8(mainFont.family())));
    m_fontSize =
        FontSizeOf(file.Read(Global, "FontSize")).value_or(QFontInfo(mainFont).pointSize());
    // Tool tips have one application-wide font, set apart from the windows'.
    QFont hintFont = QToolTip::font();
    hintFont.setFamily(m_fontName);
    hintFont.setPointSize(m_fontSize);
    QToolTip::setFont(hintFont);

    TranslateForm(file, main);
    // The file dialog texts live in FormMain beside the main window's controls; each keeps its
    // current text when the file lacks the key.
    FileDialogTexts& dialogs = m_host.DialogTexts();
    const auto dialogText = [&](const char* key, QString& text) {
        text = FromUtf8(file.ReadString(FormMain, key, Utf8(text)));
    };
    dialogText("OpenDialogTitle", dialogs.OpenDialogTitle);
    dialogText("OpenDialogFilter", dialogs.OpenDialogFilter);
    dialogText("SaveDialogTitle", dialogs.SaveDialogTitle);
    dialogText("SaveDialogFilterM", dialogs.SaveDialogFilter);
    TranslateMessages(file);

    const std::vector<QWidget*> others = m_host.OtherForms();
    for (QWidget* window : others)
        TranslateForm(file, *window);
    // The controls that follow a label on the same line stand in rows of a layout, which move
    // them by the label's new width; likewise the right-aligned captions of the About links.
    if (QLayout* layout = main.layout())
        layout->activate();
    for (QWidget* window : others)
        if (QLayout* layout = window->layout())
            layout->activate();
    m_host.LanguageApplied();
}

void Translator::TranslateMessages(const LanguageFile& file)
{
    MessageTexts& texts = m_host.Texts();
    // Each entry names a key and points at either a list of lines or a single text in texts; the
    // passes below fill them.
    const std::vector<MessageTextEntry> entries = MessageTextEntries(texts);
    for (const MessageTextEntry& entry : entries)
        if (entry.Lines != nullptr)
            *entry.Lines = file.ReadList(FormMain, entry.Name, *entry.Lines);

    // The whole list first, where its items are not empty; a key of a single entry wins.
    const std::vector<std::string> strings = file.ReadList(FormMain, "MessageStrings", {});
    // MessageStrings replaces by position, up to the shorter list: a file list of 3 items for 5
    // strings changes the first 3, and an empty item keeps its string.
    for (size_t i = 0; i < texts.MessageStrings.size() && i < strings.size(); ++i)
        if (!strings[i].empty())
            texts.MessageStrings[i] = strings[i];
    for (const MessageTextEntry& entry : entries)
        if (entry.Text != nullptr)
            *entry.Text = file.ReadString(FormMain, entry.Name, *entry.Text);
}

void Translator::TranslateForm(const LanguageFile& file, QWidget& window)
{
    const std::string section = Utf8(window.objectName());
    QFont font = window.font();
    // Family and size come from Global for every window, not from its section.
    font.setFamily(m_fontName);
    font.setPointSize(m_fontSize);
    window.setFont(font);

    // The main window's title is not translated; every other window reads its Caption key.
    if (&window != &m_host.MainForm())
        window.setWindowTitle(
            FromUtf8(file.ReadString(section, "Caption", Utf8(window.windowTitle()))));
    for (QAction* item : MenuItems(window)) {
        const std::string name = Utf8(item->objectName());
        item->setText(FromUtf8(file.ReadString(section, name, Utf8(item->text()))));
    }

    for (QWidget* control : WindowControls(window)) {
        const std::string name = Utf8(control->objectName());
        // Text entries hold the user's input and are skipped, except a plain-text memo whose tag
        // is translatable: its lines form one list value.
        if (IsTextEntry(*control)) {
            auto* memo = qobject_cast<QPlainTextEdit*>(control);
            if (memo != nullptr && IsTranslatable(TagOf(*memo))) {
                const QStringList lines =
                    FromUtf8Lines(file.ReadList(section, name, Utf8Lines(MemoLines(*memo))));
                memo->setPlainText(lines.join(QLatin1Char('\n')));
            }
            continue;
        }
        // Keys: the control's name for its caption, name+"Hint" and name+"Items"; e.g. a group
        // named Sort reads Sort, SortHint and SortItems.
        if (const std::optional<QString> caption = TranslatableCaption(*control))
            SetCaption(*control, FromUtf8(file.ReadString(section, name, Utf8(*caption))));
        if (const QString hint = HintOf(*control); !hint.isEmpty())
            SetHint(*control, FromUtf8(file.ReadString(section, name + "Hint", Utf8(hint))));
        if (auto* group = qobject_cast<RadioGroup*>(control)) {
            // Only the texts change: a file with more or fewer items leaves the group's choices
            // (and so the setting it stands for) as they are.
            const std::vector<std::string> items =
                file.ReadList(section, name + "Items", Utf8Lines(RadioItems(*group)));
            // Only the first min(Count, items) buttons change: 3 items for a 4-button group leave
            // the fourth's text.
            for (int i = 0; i < group->Count() && i < int(items.size()); ++i)
                group->Item(i)->setText(FromUtf8(items[size_t(i)]));
        }
    }

    // findChildren searches the whole subtree, so links inside pages and group boxes are found
    // too; every link's copy action reads the one UrlLabelCopy key.
    for (UrlLabel* link : window.findChildren<UrlLabel*>()) {
        if (auto* copy = link->findChild<QAction*>(QStringLiteral("UrlLabelCopy")))
            copy->setText(FromUtf8(file.ReadString(section, "UrlLabelCopy", Utf8(copy->text()))));
    }
}

// Writes what TranslateForm reads, for the same controls and keys, minus the fonts and the links'
// Copy item, which WriteTemplate handles.
void Translator::WriteFormTexts(IniFile& file, QWidget& window) const
{
    const std::string section = Utf8(window.objectName());
    if (&window != &m_host.MainForm())
        WriteText(file, section, "Caption", window.windowTitle());
    for (QAction* item : MenuItems(window))
        WriteText(file, section, Utf8(item->objectName()), item->text());

    for (QWidget* control : WindowControls(window)) {
        const std::string name = Utf8(control->objectName());
        if (IsTextEntry(*control)) {
            auto* memo = qobject_cast<QPlainTextEdit*>(control);
            if (memo != nullptr && IsTranslatable(TagOf(*memo)))
                WriteList(file, section, name, Utf8Lines(MemoLines(*memo)));
            continue;
        }
        if (const std::optional<QString> caption = TranslatableCaption(*control))
            WriteText(file, section, name, *caption);
        if (const QString hint = HintOf(*control); !hint.isEmpty())
            WriteText(file, section, name + "Hint", hint);
        // A RadioGroup is also a QGroupBox, so one with a title has already written its caption
        // above; the items come on top of that.
        if (auto* group = qobject_cast<RadioGroup*>(control))
            WriteList(file, section, name + "Items", Utf8Lines(RadioItems(*group)));
    }
}

void Translator::WriteTemplate(IniFile& file) const
{
    QWidget& main = m_host.MainForm();
    const QFont font = main.font();
    // The font written is the main window's current one, so a template made after applying a file
    // records that file's font.
    WriteText(file, Global, "FontName", font.family());
    file.Write(Global, "FontSize", std::to_string(QFontInfo(font).pointSize()));

    WriteFormTexts(file, main);
    const FileDialogTexts& dialogs = m_host.DialogTexts();
    WriteText(file, FormMain, "OpenDialogTitle", dialogs.OpenDialogTitle);
    WriteText(file, FormMain, "OpenDialogFilter", dialogs.OpenDialogFilter);
    WriteText(file, FormMain, "SaveDialogTitle", dialogs.SaveDialogTitle);
    WriteText(file, FormMain, "SaveDialogFilterM", dialogs.SaveDialogFilter);
    for (const MessageTextEntry& entry : MessageTextEntries(m_host.Texts())) {
        if (entry.Lines != nullptr)
            WriteList(file, FormMain, entry.Name, *entry.Lines);
        else
            file.Write(FormMain, entry.Name, IniValueText(*entry.Text));
    }

    for (QWidget* window : m_host.OtherForms()) {
        WriteFormTexts(file, *window);
        // The links' pop-up menus share one "Copy" item, written once.
        const auto* link = window->findChild<UrlLabel*>();
        if (link != nullptr)
            if (const auto* copy = link->findChild<QAction*>(QStringLiteral("UrlLabelCopy")))
                WriteText(file, Utf8(window->objectName()), "UrlLabelCopy", copy->text());
    }
}

std::string Translator::WriteEnglishTemplate() const
{
    // Always English plus the current suffix in the writable folder, whatever language is applied;
    // the texts written are those the windows show now.
    const std::string path = WritableProgramFolder() + "English" + std::string(LanguageFileSuffix);
    // Keys of an existing file are replaced, its others stay; the file is UTF-8 afterwards.
    IniFile file = IniFile::FromText(LanguageFileText(IniFile::Load(path).Text()));
    WriteTemplate(file);
    file.Save(path);
    return path;
}

} // namespace zefrin
