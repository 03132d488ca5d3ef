// The options dialog as a user meets it: controls found by their setting names, edited with
// keys and clicks, checked by what they show and by what reaches the host at Apply.
#include "ui/OptionsWindow.h"

#include "UiTestSupport.h"
#include "core/TrailingTags.h"
#include "settings/AppTables.h"
#include "settings/SettingsFakeStore.h"
#include "settings/SettingsTable.h"
#include "ui/OptionsHost.h"
#include "ui/RadioGroup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace zefrin;
using zefrin::test::Control;

namespace {

// Stands in for the main window: the record in force, and the Apply calls it received (each of
// which puts the collected record in force, as the main window does, unless it is Busy).
class FakeHost final : public OptionsHost
{
  public:
    // One Apply call as the host received it; the record is held by value, so later edits in the
    // dialog cannot change what a test reads back.
    struct Applied
    {
        SettingsRecord Record;
    };

    const SettingsRecord& Settings() const override { return Record; }
    // The call is logged before the Busy check, so a refused Apply still counts:
    // applyRefusedWhileBusyKeepsTheEditsPending expects one call while Record keeps its old value.
    bool ApplySettings(const SettingsRecord& record) override
    {
        Calls.push_back({record});
        if (Busy)
            return false;
        Record = record;
        return true;
    }
    void ShowLanguageDialog() override { ++LanguageDialogs; }

    // Starts at the defaults; tests change it before Show, and the dialog shows what the host
    // holds each time it opens.
    SettingsRecord Record = DefaultSettings();
    // Empty until something reaches Apply; tests check it stays empty after edits, Cancel and
    // Reset.
    std::vector<Applied> Calls;
    int LanguageDialogs = 0;
    bool Busy = false; // an analysis runs: nothing can be applied
};

// Paired by index with Id3Inputs: box i enables input i, which id3ButtonsEnableTheUpdateBoxes and
// updateBoxStateEnablesItsInput walk together with one counter.
const char* const Id3Boxes[] = {"CheckBoxID3UpdateTrackName", "CheckBoxID3UpdateArtistName",
                                "CheckBoxID3UpdateAlbumName", "CheckBoxID3UpdateAlbumYear",
                                "CheckBoxID3UpdateGenre",     "CheckBoxID3UpdateCommentName"};
const char* const Id3Inputs[] = {"EditID3Track",    "EditID3Artist",    "EditID3Album",
                                 "SpinEditID3Year", "ComboBoxID3Genre", "EditID3Comment"};

// A text of exactly SettingTextLimit characters, one of them outside the basic plane (two
// UTF-16 units), so that a limit counted in UTF-16 units would cut it.
std::string FullText(const char* name)
{
    // The fill after the name makes the text longer than the limit whatever the name's length, so
    // the cut always has something to remove and the result always starts with the two non-ASCII
    // characters.
    std::string text = "\xF0\x9F\x8E\xB5\xC3\xA9 " + std::string(name); // 🎵é
    text += std::string(SettingTextLimit, 'x');
    return CutToCharacters(text, SettingTextLimit);
}

// A record in which every setting differs from its default and is a value its control can
// show. `other` picks a second set of such values where a kind has more than one.
SettingsRecord ChangedSettings(bool other)
{
    // Starts from the defaults so every field is set, then overwrites each row's field.
    SettingsRecord record = DefaultSettings();
    for (const SettingRow& row : SettingsTable()) {
        const SettingRange& range = row.Range;
        int32_t value = 0;
        switch (row.Kind) {
        case SettingKind::Flag:
        case SettingKind::RadioFlagItem0:
        case SettingKind::RadioFlagItem1:
            // Flags are stored as 0 for off and -1 for on, so the opposite of the default is
            // picked: a default of -1 (or 1) gives 0, a default of 0 gives -1.
            value = row.Default != 0 ? 0 : -1;
            break;
        case SettingKind::ThreeState:
            // 1 shows as checked and 2 as grayed, as updateBoxStateEnablesItsInput maps them;
            // shownRecordIsCollectedBack checks that both differ from every default.
            value = other ? 2 : 1;
            break;
        case SettingKind::Combo:
        case SettingKind::RadioIndex:
            // The far end of the range unless the default already sits there. Range 0..2 with
            // default 2 gives 0; default 0 gives 2, or with `other` 0, which equals the default
            // and so falls back to 1 below.
            value = row.Default == range.Maximum || other ? range.Minimum : range.Maximum;
            if (value == row.Default)
                value = range.Minimum + 1;
            break;
        case SettingKind::Id3Code:
            // The ID3 button numbers collected for Remove (0) and recreate (2);
            // id3ButtonsEnableTheUpdateBoxes shows the middle one, 1, is Keep.
            value = other ? 0 : 2;
            break;
        case SettingKind::Genre:
            // Two genre numbers with names in the list; 17 collects as Rock in genreChoices.
            value = other ? 202 : 17;
            break;
        case SettingKind::Spin:
        case SettingKind::TrackBar:
            // Same choice of ends as for lists, with the fallback to Minimum + 1 when the chosen
            // end is the default: range 1..10 with default 1 and `other` gives 1, then 2.
            value = other ? range.Minimum : range.Maximum;
            if (value == row.Default)
                value = range.Minimum + 1;
            break;
        case SettingKind::Text:
            // Texts are set through their own setter; `continue` skips the integer setter at the
            // end of the loop.
            SetSettingText(record, row, FullText(row.Name));
            continue;
        }
        SetSettingInteger(record, row, value);
    }
    return record;
}

// Joins setting names into one line for a failure message, e.g. "EditID3Track, CheckBoxCleanup".
QString Names(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return list.join(QStringLiteral(", "));
}

// The Apply caption as the user sees it.
QString Caption(OptionsWindow& window)
{
    // Read from the button's palette and font, not from any flag in the dialog, so the test sees
    // only what is drawn.
    auto* apply = Control<QPushButton>(&window, "BitBtnApply");
    const QColor color = apply->palette().color(QPalette::ButtonText);
    // Red and black get words so the expected strings read plainly; any other colour shows as its
    // "#rrggbb" name and fails the comparison with a readable value.
    const QString shade = color == QColor(Qt::red)     ? QStringLiteral("red")
                          : color == QColor(Qt::black) ? QStringLiteral("black")
                                                       : color.name();
    // Two states appear in the tests: "red bold" while a change is pending, "black regular" when
    // nothing is.
    return shade + (apply->font().bold() ? QStringLiteral(" bold") : QStringLiteral(" regular"));
}

QColor ToQColor(FormColor color)
{
    return QColor(color.Red, color.Green, color.Blue);
}

// Brings the page holding `control` on top, as a click on its tab does.
void ShowPageOf(OptionsWindow& window, QWidget* control)
{
    // Takes the first tab widget found; if no page holds the control, the page on top stays as it
    // was.
    auto* pages = window.findChild<QTabWidget*>();
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->widget(i)->isAncestorOf(control))
            pages->setCurrentIndex(i);
    }
}

void Press(QAbstractButton* button)
{
    // The space key presses a focused button as a user would, so the same signals fire as for a
    // real key press.
    QTest::keyClick(button, Qt::Key_Space);
}

// One step of a user's edit of a setting's control, and the steps that take it back by hand.
void UserEdit(QWidget* control, const SettingRow& row)
{
    // Every kind must change its setting in one step, because applyCaptionFollowsEachControl then
    // expects exactly that one setting to differ from the host's record.
    switch (row.Kind) {
    case SettingKind::Flag:
    case SettingKind::ThreeState:
        QTest::mouseClick(control, Qt::LeftButton);
        break;
    case SettingKind::Combo:
    case SettingKind::Genre:
    case SettingKind::Spin:
        QTest::keyClick(control, Qt::Key_Down);
        break;
    case SettingKind::TrackBar:
        QTest::keyClick(control, Qt::Key_Right);
        break;
    case SettingKind::Text:
        // One added character; UserUndo removes it with Backspace, which relies on the cursor
        // sitting at the end after typing.
        QTest::keyClicks(control, QStringLiteral("x"));
        break;
    case SettingKind::RadioIndex:
    case SettingKind::RadioFlagItem0:
    case SettingKind::RadioFlagItem1: {
        auto* group = static_cast<RadioGroup*>(control);
        // The next item with wrap-around: in a group of 3 with item 2 shown, item 0 is pressed.
        Press(group->Item((group->ItemIndex() + 1) % group->Count()));
        break;
    }
    case SettingKind::Id3Code:
        // Presses the button with id 2 in its group, the one UserUndo does not press, so the two
        // steps move away and back between ids 2 and 1.
        Press(static_cast<QRadioButton*>(control)->group()->button(2));
        break;
    }
}

void UserUndo(QWidget* control, const SettingRow& row, OptionsWindow& window)
{
    // Each case reverses the step of the same kind in UserEdit, leaving the control showing the
    // host's value again.
    switch (row.Kind) {
    case SettingKind::Flag:
        QTest::mouseClick(control, Qt::LeftButton);
        break;
    case SettingKind::ThreeState:
        // Three states in a cycle: two more clicks, the first leaving the change pending.
        QTest::mouseClick(control, Qt::LeftButton);
        // A failing QCOMPARE in a helper returns only from the helper, but the test is still
        // marked failed.
        QCOMPARE(Caption(window), QStringLiteral("red bold"));
        QTest::mouseClick(control, Qt::LeftButton);
        break;
    case SettingKind::Combo:
    case SettingKind::Genre:
    case SettingKind::Spin:
        QTest::keyClick(control, Qt::Key_Up);
        break;
    case SettingKind::TrackBar:
        QTest::keyClick(control, Qt::Key_Left);
        break;
    case SettingKind::Text:
        QTest::keyClick(control, Qt::Key_Backspace);
        break;
    case SettingKind::RadioIndex:
    case SettingKind::RadioFlagItem0:
    case SettingKind::RadioFlagItem1: {
        auto* group = static_cast<RadioGroup*>(control);
        // The previous item; adding Count before the modulo keeps the index from going negative:
        // index 0 in a group of 3 gives 2.
        Press(group->Item((group->ItemIndex() + group->Count() - 1) % group->Count()));
        break;
    }
    case SettingKind::Id3Code:
        Press(static_cast<QRadioButton*>(control)->group()->button(1));
        break;
    }
}

} // namespace

class OptionsWindowTest : public QObject
{
    Q_OBJECT

  private:
    // One host for each test, reset in init; the window keeps using it, so it must outlive
    // m_window.
    FakeHost m_host;
    // Owned here so that cleanup can destroy each test's window before init builds the next one.
    std::unique_ptr<OptionsWindow> m_window;

    OptionsWindow& Window() { return *m_window; }
    // Reads the controls as they are now, each time it is called, so it reflects edits that have
    // not been applied.
    SettingsRecord Collected() { return m_window->CollectSettings(); }
    void Show()
    {
        m_window->show();
        // The QVERIFY in a helper ends only Show on failure; the test is still marked failed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void ShowActive()
    {
        m_window->show();
        m_window->activateWindow();
        // Needed where a test checks keyboard focus, which an inactive window does not hand out.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    template <class T> T* Find(const char* name) { return Control<T>(m_window.get(), name); }
    // The control, with its page brought on top.
    template <class T> T* OnItsPage(const char* name)
    {
        T* control = Find<T>(name);
        ShowPageOf(*m_window, control);
        return control;
    }

  private slots:
    void init()
    {
        // A fresh host first, so the new window is built against default settings and an empty
        // call log.
        m_host = FakeHost();
        // No settings store: this window neither reads nor saves a position;
        // positionIsRestoredAndSaved builds its own window with a store.
        m_window = std::make_unique<OptionsWindow>(m_host, nullptr);
    }
    void cleanup() { m_window.reset(); }

    // Checks, for each row of the table, one widget by that exact name, a tag at or above
    // SettingTagBase not used by another setting, and a widget type and size that fit the row's
    // kind.
    void everySettingHasOneControlOfItsKind()
    {
        QSet<int> tags;
        for (const SettingRow& row : SettingsTable()) {
            const QString name = QString::fromLatin1(row.Name);
            const QList<QWidget*> found = Window().findChildren<QWidget*>(name);
            QVERIFY2(found.size() == 1, row.Name);
            QWidget* control = found.first();
            const int tag = control->property("tag").toInt();
            QVERIFY2(tag >= SettingTagBase && !tags.contains(tag), row.Name);
            tags.insert(tag);

            bool fits = false;
            switch (row.Kind) {
            case SettingKind::Flag:
            case SettingKind::ThreeState: {
                auto* box = qobject_cast<QCheckBox*>(control);
                fits = box != nullptr && box->isTristate() == (row.Kind == SettingKind::ThreeState);
                break;
            }
            case SettingKind::Combo: {
                auto* list = qobject_cast<QComboBox*>(control);
                fits = list != nullptr && list->count() == row.Range.Items;
                break;
            }
            case SettingKind::Genre: {
                auto* list = qobject_cast<QComboBox*>(control);
                // One more item than there are genres: the empty item at index 0, which
                // genreListShowsNamesInOrder checks.
                fits = list != nullptr && list->count() == GenreCount + 1;
                break;
            }
            case SettingKind::Spin: {
                auto* spin = qobject_cast<QSpinBox*>(control);
                fits = spin != nullptr && spin->minimum() == row.Range.Minimum &&
                       spin->maximum() == row.Range.Maximum;
                break;
            }
            case SettingKind::TrackBar: {
                auto* bar = qobject_cast<QSlider*>(control);
                fits = bar != nullptr && bar->minimum() == row.Range.Minimum &&
                       bar->maximum() == row.Range.Maximum;
                break;
            }
            case SettingKind::Text:
                fits = qobject_cast<QLineEdit*>(control) != nullptr;
                break;
            case SettingKind::RadioIndex:
            case SettingKind::RadioFlagItem0:
            case SettingKind::RadioFlagItem1: {
                auto* group = qobject_cast<RadioGroup*>(control);
                // Flag radio groups always have two items; index radio groups have as many as the
                // range lists.
                const int items = row.Kind == SettingKind::RadioIndex ? row.Range.Items : 2;
                fits = group != nullptr && group->Count() == items;
                break;
            }
            case SettingKind::Id3Code: {
                auto* button = qobject_cast<QRadioButton*>(control);
                // Each ID3 button stands for the whole choice, so its group must hold as many
                // buttons as the range has items, all inside GroupBoxID3.
                fits = button != nullptr && button->group() != nullptr &&
                       button->group()->buttons().size() == row.Range.Items &&
                       Find<QWidget>("GroupBoxID3")->isAncestorOf(button);
                break;
            }
            }
            QVERIFY2(fits, row.Name);
        }
    }

    void theWindowAndItsPages()
    {
        QCOMPARE(Window().objectName(), QStringLiteral("FormOptions"));
        QCOMPARE(Window().windowTitle(), QStringLiteral("Options"));
        // No minimise or maximise buttons, and after showing, equal minimum and maximum sizes, so
        // the dialog cannot be resized.
        QVERIFY(!Window().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!Window().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(Window().windowModality(), Qt::NonModal);
        auto* pages = Window().findChild<QTabWidget*>();
        QStringList tabs;
        for (int i = 0; i < pages->count(); ++i)
            tabs << pages->tabText(i);
        QCOMPARE(tabs, QStringList({"&File", "&Advanced", "&Silence", "Silence2", "&Volume",
                                    "&Preview", "ID&3 tag", "Cue"}));
        Show();
        QCOMPARE(Window().minimumSize(), Window().maximumSize());
        QCOMPARE(pages->currentIndex(), 0);

        // The page on top stays between shows.
        pages->setCurrentIndex(4);
        Window().hide();
        Show();
        QCOMPARE(pages->currentIndex(), 4);

        // The language button is on the File page; its click asks the host for the dialog.
        pages->setCurrentIndex(0);
        auto* language = Find<QPushButton>("ButtonLanguage");
        QCOMPARE(language->text(), QStringLiteral("Change Language"));
        QVERIFY(language->isVisible());
        language->click();
        QCOMPARE(m_host.LanguageDialogs, 1);
    }

    // The cue sheet settings sit on the Cue page: tagging on, CD frames off by default.
    void cueSettingsOnTheCuePage()
    {
        Window().ShowSettings(DefaultSettings());
        Show();
        QWidget* page = Find<QWidget>("TabSheetCue");
        auto* tags = OnItsPage<QCheckBox>("CheckBoxCueTagTracks");
        auto* cdFrames = Find<QCheckBox>("CheckBoxCueCdFrames");
        QVERIFY(page->isAncestorOf(tags));
        QVERIFY(page->isAncestorOf(cdFrames));
        QVERIFY(tags->isVisible() && cdFrames->isVisible());
        QVERIFY(tags->isChecked());
        QVERIFY(!cdFrames->isChecked());
        // Both boxes clicked 5 pixels in from the left at half height rather than at the widget
        // centre.
        QTest::mouseClick(cdFrames, Qt::LeftButton, {}, QPoint(5, cdFrames->height() / 2));
        QTest::mouseClick(tags, Qt::LeftButton, {}, QPoint(5, tags->height() / 2));
        // Clicking flips both defaults: CD frames now on (nonzero), tagging off (0).
        QVERIFY(Collected().CheckBoxCueCdFrames != 0);
        QCOMPARE(Collected().CheckBoxCueTagTracks, 0);
    }

    void shownRecordIsCollectedBack_data()
    {
        QTest::addColumn<int>("variant");
        QTest::newRow("defaults") << 0;
        QTest::newRow("every setting changed") << 1;
        QTest::newRow("every setting changed, other values") << 2;
    }
    void shownRecordIsCollectedBack()
    {
        QFETCH(int, variant);
        // Variant 1 uses the first set of changed values, variant 2 the other set.
        const SettingsRecord record =
            variant == 0 ? DefaultSettings() : ChangedSettings(variant == 2);
        if (variant != 0)
            QCOMPARE(DifferingSettings(record, DefaultSettings()).size(), SettingsTable().size());
        Window().ShowSettings(record);
        const std::vector<std::string> differing = DifferingSettings(Collected(), record);
        QVERIFY2(differing.empty(), qPrintable(Names(differing)));

        // What the host holds is shown each time the dialog opens.
        m_host.Record = record;
        Window().ShowSettings(DefaultSettings());
        Show();
        QVERIFY(DifferingSettings(Collected(), record).empty());
        QCOMPARE(Caption(Window()), QStringLiteral("black regular"));
    }

    // Every control: an edit by the user marks the change as pending, undoing it by hand
    // clears the mark again.
    void applyCaptionFollowsEachControl_data()
    {
        QTest::addColumn<QString>("name");
        for (const SettingRow& row : SettingsTable())
            QTest::newRow(row.Name) << QString::fromLatin1(row.Name);
    }
    // Runs once per row: one user step marks the change pending, the reverse step clears the mark,
    // and nothing is applied in between.
    void applyCaptionFollowsEachControl()
    {
        QFETCH(QString, name);
        const SettingRow& row = *FindSetting(name.toStdString());
        // Every ID3 input enabled, and a genre to step away from.
        for (const char* box : Id3Boxes)
            SetSettingInteger(m_host.Record, *FindSetting(box), 1);
        // Genre 0 (Blues) so Key_Down moves to another item and Key_Up back to it.
        m_host.Record.ComboBoxID3Genre = 0;
        // A non-zero year, since 0 shows as an empty box (emptyYearIsZero) and a step down then up
        // would not return to an empty text.
        m_host.Record.SpinEditID3Year = 2000;
        QWidget* control = OnItsPage<QWidget>(row.Name);
        Show();
        QCOMPARE(Caption(Window()), QStringLiteral("black regular"));
        QVERIFY(control->isEnabled());

        UserEdit(control, row);
        QCOMPARE(Caption(Window()), QStringLiteral("red bold"));
        // Only the edited setting differs from the host's record, which proves the step reached
        // the right field and left the others alone.
        QCOMPARE(DifferingSettings(Collected(), m_host.Record), std::vector<std::string>{row.Name});
        UserUndo(control, row, Window());
        QCOMPARE(Caption(Window()), QStringLiteral("black regular"));
        QVERIFY(m_host.Calls.empty());
    }

    void applyCaptionOnShowAndReset_data()
    {
        QTest::addColumn<bool>("atDefaults");
        QTest::addColumn<QString>("afterReset");
        QTest::newRow("at defaults") << true << "black regular";
        QTest::newRow("changed settings") << false << "red bold";
    }
    // Opening never shows a pending change, whatever the host holds; Reset puts the defaults in
    // the controls and is pending only when they differ from the host's record.
    void applyCaptionOnShowAndReset()
    {
        QFETCH(bool, atDefaults);
        QFETCH(QString, afterReset);
        m_host.Record = atDefaults ? DefaultSettings() : ChangedSettings(false);
        // Shown, hidden and shown again, to check a second opening also starts with nothing
        // pending.
        for (int i = 0; i < 2; ++i) {
            Show();
            QCOMPARE(Caption(Window()), QStringLiteral("black regular"));
            Window().hide();
        }
        Show();
        Find<QPushButton>("ButtonResetDefaults")->click();
        QCOMPARE(Caption(Window()), afterReset);
        QVERIFY(DifferingSettings(Collected(), DefaultSettings()).empty());
        // Nothing reaches the host before Apply.
        QVERIFY(m_host.Calls.empty());
        QVERIFY(DifferingSettings(m_host.Settings(),
                                  atDefaults ? DefaultSettings() : ChangedSettings(false))
                    .empty());
    }

    // A flag stored as 1 (what a user types on the command line) is on, like the -1 the dialog
    // writes: the controls show it unchanged, so nothing is pending.
    void flagsStoredAsOneAreNoPendingChange()
    {
        m_host.Record.CheckBoxCleanup = 1;
        m_host.Record.CheckBoxStayOnTop = 1;
        // A flag radio group with 1 shows item 1 here, while RadioGroupPreviewMode shows item 0
        // for the same value, as externalPlayerHasNoStickyButtons also shows (0 gives item 1).
        m_host.Record.RadioGroupPreviewPlaysWhat = 1;
        m_host.Record.RadioGroupPreviewMode = 1;
        Show();
        QVERIFY(Find<QCheckBox>("CheckBoxCleanup")->isChecked());
        QVERIFY(Find<QCheckBox>("CheckBoxStayOnTop")->isChecked());
        QCOMPARE(Find<RadioGroup>("RadioGroupPreviewPlaysWhat")->ItemIndex(), 1);
        QCOMPARE(Find<RadioGroup>("RadioGroupPreviewMode")->ItemIndex(), 0);
        QCOMPARE(Caption(Window()), QStringLiteral("black regular"));
        // Collected in the dialog's own form, -1, although the host holds 1; the caption still
        // compares what is shown, so nothing is pending.
        QCOMPARE(Collected().CheckBoxStayOnTop, -1);
    }

    void cancelForgetsTheEdits_data()
    {
        QTest::addColumn<bool>("classic");
        QTest::newRow("default colours") << false;
        QTest::newRow("classic colours") << true;
    }
    void cancelForgetsTheEdits()
    {
        QFETCH(bool, classic);
        // The colour the record selects, and the one the colour box switches to.
        const QColor recordColor = ToQColor(classic ? ClassicFormColor : DefaultFormColor);
        const QColor otherColor = ToQColor(classic ? DefaultFormColor : ClassicFormColor);
        // Made before the settings are known, the dialog starts in the default colour.
        QCOMPARE(Window().palette().color(QPalette::Window), ToQColor(DefaultFormColor));
        m_host.Record.CheckBox_ColorClassicTheme = classic ? -1 : 0;
        // Makes the album text box enabled, so the typing below reaches it.
        m_host.Record.CheckBoxID3UpdateAlbumName = 1;
        Show();
        QCOMPARE(Window().palette().color(QPalette::Window), recordColor);

        // The colour box recolours the dialog at once.
        QTest::mouseClick(Find<QCheckBox>("CheckBox_ColorClassicTheme"), Qt::LeftButton);
        QCOMPARE(Window().palette().color(QPalette::Window), otherColor);
        QTest::keyClicks(Find<QLineEdit>("EditID3Album"), QStringLiteral("Album"));
        // Set from code, not by the user, yet still dropped when the dialog shows again.
        Find<QSpinBox>("SpinEditPreviewLength")->setValue(9);
        // Cancel hides the dialog without any Apply call.
        Find<QPushButton>("ButtonCancel")->click();
        QVERIFY(!Window().isVisible());
        QVERIFY(m_host.Calls.empty());
        // The edits stay in the controls until the dialog shows again.
        QCOMPARE(Collected().SpinEditPreviewLength, 9);

        // Showing again loads the host's record, which undoes both the edits and the recolouring.
        Show();
        QVERIFY(DifferingSettings(Collected(), m_host.Record).empty());
        QCOMPARE(Window().palette().color(QPalette::Window), recordColor);
        QCOMPARE(Caption(Window()), QStringLiteral("black regular"));
    }

    void id3ButtonsEnableTheUpdateBoxes_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("remove") << "RadioButtonID3Remove" << false;
        QTest::newRow("keep") << "RadioButtonID3Keep" << true;
        QTest::newRow("recreate") << "RadioButtonID3recreate" << true;
    }
    // Pressing an ID3 button enables or disables all six update boxes and their inputs, and gives
    // disabled inputs the classic form colour as background; the box states themselves stay as
    // they were.
    void id3ButtonsEnableTheUpdateBoxes()
    {
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        // Checked and grayed boxes alike; the dialog opens with the other choice.
        for (int i = 0; i < 6; ++i)
            SetSettingInteger(m_host.Record, *FindSetting(Id3Boxes[i]), i % 2 == 0 ? 1 : 2);
        // 1 (Keep) when Remove is pressed and 0 (Remove) otherwise, so each press is a change from
        // the shown choice.
        m_host.Record.RadioButtonID3Remove = enabled ? 0 : 1;
        auto* chosen = OnItsPage<QRadioButton>(qPrintable(button));
        Show();
        const QColor white = QApplication::palette().color(QPalette::Base);
        const QColor face = ToQColor(ClassicFormColor);

        Press(chosen);
        // The collected numbers: Remove 0, Keep 1, recreate 2.
        QCOMPARE(Collected().RadioButtonID3Remove, button == "RadioButtonID3Remove" ? 0
                                                   : button == "RadioButtonID3Keep" ? 1
                                                                                    : 2);
        for (int i = 0; i < 6; ++i) {
            QVERIFY2(Find<QCheckBox>(Id3Boxes[i])->isEnabled() == enabled, Id3Boxes[i]);
            QWidget* input = Find<QWidget>(Id3Inputs[i]);
            QVERIFY2(input->isEnabled() == enabled, Id3Inputs[i]);
            QCOMPARE(input->palette().color(QPalette::Base), enabled ? white : face);
        }
        // The box states themselves are kept.
        QVERIFY(DifferingSettings(Collected(), m_host.Record) ==
                std::vector<std::string>{"RadioButtonID3Remove"});
    }

    void updateBoxStateEnablesItsInput_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<Qt::CheckState>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("unchecked") << 0 << Qt::Unchecked << false;
        QTest::newRow("checked") << 1 << Qt::Checked << true;
        QTest::newRow("grayed") << 2 << Qt::PartiallyChecked << true;
    }
    void updateBoxStateEnablesItsInput()
    {
        QFETCH(int, state);
        QFETCH(Qt::CheckState, shown);
        QFETCH(bool, enabled);
        for (const char* box : Id3Boxes)
            SetSettingInteger(m_host.Record, *FindSetting(box), state);
        Show();
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(Find<QCheckBox>(Id3Boxes[i])->checkState(), shown);
            // Each update box field is a uint8_t member; std::get picks that pointer out of the
            // row's Field and throws std::bad_variant_access if the row holds another type.
            QCOMPARE(Collected().*
                         std::get<uint8_t SettingsRecord::*>(FindSetting(Id3Boxes[i])->Field),
                     uint8_t(state));
            QVERIFY2(Find<QWidget>(Id3Inputs[i])->isEnabled() == enabled, Id3Inputs[i]);
        }
    }

    void clickedUpdateBoxHandsTheFocusToItsInput()
    {
        Find<QTabWidget>("PageControl")->setCurrentWidget(Find<QWidget>("TabSheetID3"));
        ShowActive();
        auto* box = Find<QCheckBox>("CheckBoxID3UpdateArtistName");
        auto* input = Find<QLineEdit>("EditID3Artist");
        // With the host's default record the artist box starts unchecked and its input disabled.
        QVERIFY(!input->isEnabled());
        // A click on the caption's second line counts too, where a wrapped caption has one.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() - 2));
        // One click from unchecked gives grayed, which already enables the input.
        QCOMPARE(box->checkState(), Qt::PartiallyChecked); // grayed
        QVERIFY(input->isEnabled());
        // Waits, because the focus may move only once pending events have been processed.
        QTRY_VERIFY(input->hasFocus());
        QTest::keyClicks(input, QStringLiteral("Artist"));
        QCOMPARE(Collected().EditID3Artist, std::string("Artist"));
    }

    void externalPlayerHasNoStickyButtons()
    {
        // 0 shows as item 1 and -1 as item 0; sticky buttons are enabled only with item 0.
        m_host.Record.RadioGroupPreviewMode = 0; // the shell's player
        OnItsPage<QWidget>("RadioGroupPreviewMode");
        Show();
        auto* sticky = Find<QCheckBox>("CheckBoxStickyPreviewButtons");
        auto* mode = Find<RadioGroup>("RadioGroupPreviewMode");
        QCOMPARE(mode->ItemIndex(), 1);
        QVERIFY(!sticky->isEnabled());
        Press(mode->Item(0));
        QVERIFY(sticky->isEnabled());
        QCOMPARE(Collected().RadioGroupPreviewMode, -1);
        Press(mode->Item(1));
        QVERIFY(!sticky->isEnabled());
        QCOMPARE(Collected().RadioGroupPreviewMode, 0);
    }

    // While an analysis runs the host cannot apply: the edits stay pending, and OK does not
    // close the dialog over them.
    void applyRefusedWhileBusyKeepsTheEditsPending()
    {
        Show();
        auto* apply = Find<QPushButton>("BitBtnApply");
        // Aggressivity starts at 0 in the host's default record and is set to 2 by pressing item
        // 2.
        OnItsPage<QWidget>("RadioGroupTrimAggressivity");
        Press(Find<RadioGroup>("RadioGroupTrimAggressivity")->Item(2));
        QCOMPARE(Caption(Window()), QStringLiteral("red bold"));

        m_host.Busy = true;
        // Refused by the busy host: one call is logged, the host keeps 0, and the caption stays
        // red.
        apply->click();
        QCOMPARE(m_host.Calls.size(), size_t(1));
        QCOMPARE(m_host.Record.RadioGroupTrimAggressivity, 0);
        QCOMPARE(Caption(Window()), QStringLiteral("red bold"));
        // OK also goes through Apply; when that is refused the dialog stays open with the edit
        // still shown.
        Find<QPushButton>("ButtonOK")->click();
        QVERIFY(Window().isVisible());
        QCOMPARE(Collected().RadioGroupTrimAggressivity, 2);

        m_host.Busy = false;
        // With the host free, OK applies the pending change and closes.
        Find<QPushButton>("ButtonOK")->click();
        QCOMPARE(m_host.Record.RadioGroupTrimAggressivity, 2);
        QVERIFY(!Window().isVisible());
    }

    void genreListShowsNamesInOrder()
    {
        auto* genre = Find<QComboBox>("ComboBoxID3Genre");
        QCOMPARE(genre->itemText(0), QString());
        // Starts at 2 to skip the empty item 0; the names must be in strict byte order, so a
        // duplicate name fails too.
        for (int i = 2; i < genre->count(); ++i)
            QVERIFY2(
                std::strcmp(qPrintable(genre->itemText(i - 1)), qPrintable(genre->itemText(i))) < 0,
                qPrintable(genre->itemText(i)));
        // Every genre number shows as its name and is collected back.
        for (int number = 0; number < GenreCount; ++number) {
            m_host.Record.ComboBoxID3Genre = number;
            Window().ShowSettings(m_host.Record);
            QCOMPARE(genre->currentText(), QString::fromLatin1(GenreNames[number]));
            QCOMPARE(Collected().ComboBoxID3Genre, number);
        }
    }

    void genreChoices_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("number");
        QTest::newRow("Blues") << "Blues" << 0;
        QTest::newRow("Rock") << "Rock" << 17;
        // The empty item stands for 255.
        QTest::newRow("empty item") << "" << 255;
    }
    void genreChoices()
    {
        QFETCH(QString, choice);
        QFETCH(int, number);
        m_host.Record.CheckBoxID3UpdateGenre = 1;
        // 80 as the starting value, so each choice in the table is a change from what the dialog
        // shows.
        m_host.Record.ComboBoxID3Genre = 80;
        OnItsPage<QWidget>("ComboBoxID3Genre");
        Show();
        auto* genre = Find<QComboBox>("ComboBoxID3Genre");
        genre->setCurrentIndex(genre->findText(choice));
        QCOMPARE(Collected().ComboBoxID3Genre, number);
    }

    void genreWithoutNameShowsNoSelection_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("none") << 255;
        // Neither number selects an item, and both collect as 255, the number the empty item
        // gives.
        QTest::newRow("unnamed") << 230;
    }
    void genreWithoutNameShowsNoSelection()
    {
        QFETCH(int, number);
        m_host.Record.ComboBoxID3Genre = number;
        Show();
        QCOMPARE(Find<QComboBox>("ComboBoxID3Genre")->currentIndex(), -1);
        QCOMPARE(Collected().ComboBoxID3Genre, 255);
    }

    void deleteClearsTheGenre()
    {
        m_host.Record.CheckBoxID3UpdateGenre = 1;
        m_host.Record.ComboBoxID3Genre = 0;
        OnItsPage<QWidget>("ComboBoxID3Genre");
        Show();
        auto* genre = Find<QComboBox>("ComboBoxID3Genre");
        QCOMPARE(genre->currentText(), QStringLiteral("Blues"));
        // Delete empties the selection, collects as 255, and counts as a pending change.
        QTest::keyClick(genre, Qt::Key_Delete);
        QCOMPARE(genre->currentIndex(), -1);
        QCOMPARE(Collected().ComboBoxID3Genre, 255);
        QCOMPARE(Caption(Window()), QStringLiteral("red bold"));
    }

    void emptyYearIsZero()
    {
        m_host.Record.CheckBoxID3UpdateAlbumYear = 1;
        m_host.Record.SpinEditID3Year = 1999;
        OnItsPage<QWidget>("SpinEditID3Year");
        Show();
        auto* year = Find<QSpinBox>("SpinEditID3Year");
        QCOMPARE(year->text(), QStringLiteral("1999"));
        // The whole text is selected, so a single Backspace empties the box.
        year->selectAll();
        QTest::keyClick(year, Qt::Key_Backspace);
        QCOMPARE(year->text(), QString());
        QCOMPARE(Collected().SpinEditID3Year, 0);
        QCOMPARE(Caption(Window()), QStringLiteral("red bold"));

        QTest::keyClicks(year, QStringLiteral("2024"));
        QCOMPARE(Collected().SpinEditID3Year, 2024);
        // The year takes four digits at most, so the fifth key leaves 2024.
        QTest::keyClicks(year, QStringLiteral("5")); // a fifth digit is refused
        QCOMPARE(Collected().SpinEditID3Year, 2024);

        // A stored 0 shows as an empty box again, and collects back as 0.
        m_host.Record.SpinEditID3Year = 0;
        Window().ShowSettings(m_host.Record);
        QCOMPARE(year->text(), QString());
        QCOMPARE(Collected().SpinEditID3Year, 0);
    }

    // While a spin box is empty it gives 0 where 0 is a value it can hold; the preview length
    // (1 to 10 seconds) gives the length it goes back to when the user leaves it.
    void emptiedSpinBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("collected");
        QTest::newRow("cue track length") << "SpinEditMinimumCueTrackLength" << 0;
        QTest::newRow("preview length") << "SpinEditPreviewLength" << 5;
    }
    void emptiedSpinBoxes()
    {
        QFETCH(QString, name);
        QFETCH(int, collected);
        // The row gives the field behind each spin box name, so the collected value and the host's
        // value are read through SettingInteger.
        const SettingRow& row = *FindSetting(name.toStdString());
        auto* spin = OnItsPage<QSpinBox>(row.Name);
        Show();
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Backspace);
        QCOMPARE(spin->text(), QString());
        // While empty: 0 for the cue track length, 5 for the preview length, as the data rows
        // give.
        QCOMPARE(SettingInteger(Collected(), row), collected);
        // Enter: the box takes its value back, then OK applies it.
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(spin->text(), QString::number(SettingInteger(m_host.Record, row)));
        QCOMPARE(m_host.Calls.size(), size_t(1));
        QVERIFY(DifferingSettings(m_host.Calls.back().Record, DefaultSettings()).empty());
    }

    void textBoxesHoldThirtyCharacters()
    {
        m_host.Record.CheckBoxID3UpdateTrackName = 1;
        OnItsPage<QWidget>("EditID3Track");
        Show();
        auto* track = Find<QLineEdit>("EditID3Track");
        QTest::keyClicks(track, QString(31, QLatin1Char('a')));
        // 31 keys typed, 30 kept.
        QCOMPARE(Collected().EditID3Track, std::string(30, 'a'));
        // Characters, not UTF-16 units: one outside the basic plane and 29 more fit.
        track->clear();
        // Sent as one key event holding the whole character, because keyClicks sends a string one
        // UTF-16 unit at a time.
        QTest::sendKeyEvent(QTest::Click, track, Qt::Key_unknown, QStringLiteral("\U0001F3B5"),
                            Qt::NoModifier);
        QTest::keyClicks(track, QString(30, QLatin1Char('b')));
        // The note takes one of the 30 places, so 29 of the 30 b's fit; the collected text is
        // UTF-8, four bytes for the note.
        QCOMPARE(Collected().EditID3Track, "\xF0\x9F\x8E\xB5" + std::string(29, 'b'));
    }

    void closingKeysAndButtons_data()
    {
        // Key 0 marks a row where the target is a button to click instead of a widget to receive a
        // key.
        QTest::addColumn<QString>("target"); // where the key goes, or the button clicked
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("applied");
        QTest::newRow("Ok") << "ButtonOK" << 0 << true;
        QTest::newRow("Cancel") << "ButtonCancel" << 0 << false;
        QTest::newRow("Enter") << "FormOptions" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter in a text box") << "EditID3Comment" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter in a spin box")
            << "SpinEditPreviewLength" << int(Qt::Key_Enter) << true;
        QTest::newRow("Esc") << "FormOptions" << int(Qt::Key_Escape) << false;
        QTest::newRow("Esc in a text box") << "EditID3Comment" << int(Qt::Key_Escape) << false;
    }
    void closingKeysAndButtons()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(bool, applied);
        // Makes the comment box enabled, so a key sent to it reaches the box.
        m_host.Record.CheckBoxID3UpdateCommentName = 1;
        Show();
        // Turns stay-on-top on, a change that shows up as -1 in an applied record.
        QTest::mouseClick(Find<QCheckBox>("CheckBoxStayOnTop"), Qt::LeftButton);
        QWidget* widget =
            target == "FormOptions" ? m_window.get() : Find<QWidget>(qPrintable(target));
        if (key == 0)
            static_cast<QPushButton*>(widget)->click();
        else
            QTest::keyClick(widget, Qt::Key(key));
        // Each way closes the dialog; only Cancel and Esc close it without an Apply call.
        QVERIFY(!Window().isVisible());
        QCOMPARE(m_host.Calls.size(), size_t(applied ? 1 : 0));
        if (applied)
            QCOMPARE(m_host.Calls.back().Record.CheckBoxStayOnTop, -1);
    }

    void focusGoesToTheChosenId3Button()
    {
        Find<QTabWidget>("PageControl")->setCurrentWidget(Find<QWidget>("TabSheetID3"));
        // 2 is the recreate choice, and the focus must land on that button when the ID3 page opens
        // on an active window.
        m_host.Record.RadioButtonID3Remove = 2;
        ShowActive();
        QCOMPARE(QApplication::focusWidget(), Find<QWidget>("RadioButtonID3recreate"));
    }

    void positionIsRestoredAndSaved()
    {
        // A store of its own, with the position written before the window reads it at
        // construction.
        test::FakeSettingsStore store;
        store.WriteInteger(SettingsSection, "FormOptionsTop", 40);
        store.WriteInteger(SettingsSection, "FormOptionsLeft", 30);
        // A second window besides m_window, so it can be destroyed here and its saved position
        // read back.
        auto window = std::make_unique<OptionsWindow>(m_host, &store);
        QCOMPARE(window->pos(), QPoint(30, 40));
        window->move(50, 60);
        // The position is written back to the store when the window is destroyed: left 50 and top
        // 60 after the move.
        window.reset();
        QCOMPARE(store.ReadInteger(SettingsSection, "FormOptionsTop", 0), 60);
        QCOMPARE(store.ReadInteger(SettingsSection, "FormOptionsLeft", 0), 50);
    }
};

// Builds the application and runs each private slot as a test; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(OptionsWindowTest)
#include "OptionsWindowTest.moc"
