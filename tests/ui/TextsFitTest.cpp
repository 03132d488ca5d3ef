// Every text of the windows in the room its control gives it: the captions in English and in
// each shipped translation, and the figures the main window shows while a file is open, at
// their longest. A text wider than its control is cut off, or it makes the window grow under
// the pointer. Run offscreen with the desktop's default font at 96 dpi.
#include "UiTestSupport.h"
#include "audio/VolumeAnalysis.h"
#include "core/FileInformation.h"
#include "core/FrameHeader.h"
#include "edit/Fades.h"
#include "edit/TrimControls.h"
#include "edit/TrimFigures.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "session/EditSession.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"
#include "ui/OverviewStrip.h"
#include "ui/TimeSpin.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace zefrin;
using zefrin::test::Control;
using zefrin::test::OpenThroughMenu;
using zefrin::test::ScriptedDialogs;

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The control's place for a report: its named ancestors and itself.
QString PathOf(const QWidget* control)
{
    QStringList names;
    for (const QObject* object = control; object != nullptr; object = object->parent()) {
        if (!object->objectName().isEmpty())
            names.prepend(object->objectName());
        if (object->isWidgetType() && static_cast<const QWidget*>(object)->isWindow())
            break;
    }
    return names.join(QLatin1Char('/'));
}

int TextWidth(const QWidget& control, const QString& text)
{
    return control.fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

// The pixels a line edit draws its text in, as it decides whether to scroll the text.
int LineEditRoom(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.contentsRect();
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.state |= QStyle::State_Sunken;
    if (edit.isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    const QRect contents = edit.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                               .marginsRemoved(edit.textMargins());
    // Two pixels of margin on either side, as the edit keeps them.
    return contents.width() - 4;
}

// The edit scrolls its text, hiding the start, when the cursor after the text falls outside.
int LineEditNeed(const QLineEdit& edit, const QString& text)
{
    return int(std::lround(QFontMetricsF(edit.font()).horizontalAdvance(text))) + 1;
}

class Misfits
{
  public:
    void Check(const QWidget* control, const QString& text, int needed, int room)
    {
        if (needed > room)
            m_found << QStringLiteral("%1 \"%2\": needs %3 pixels, has %4")
                           .arg(PathOf(control), text)
                           .arg(needed)
                           .arg(room);
    }
    void Add(const QString& misfit) { m_found << misfit; }
    // Logs each on a line of its own, as a failure message would cut a long list short, and
    // tells how many there are.
    qsizetype LogAll() const
    {
        for (const QString& misfit : m_found)
            qWarning().noquote() << misfit;
        return m_found.size();
    }

  private:
    QStringList m_found;
};

// A caption that wraps: it needs its lines' height, and room for its longest word.
void CheckWrapped(Misfits& misfits, const QWidget& control, const QString& text, int room)
{
    const QRect lines = control.fontMetrics().boundingRect(
        QRect(0, 0, room, 100000), Qt::TextWordWrap | Qt::TextShowMnemonic, text);
    misfits.Check(&control, text, lines.width(), room);
    const int height = control.heightForWidth(control.width());
    if (height > control.height())
        misfits.Add(QStringLiteral("%1 \"%2\": needs %3 pixels of height, has %4")
                        .arg(PathOf(&control), text)
                        .arg(height)
                        .arg(control.height()));
}

void CheckLabel(Misfits& misfits, const QLabel& label)
{
    if (label.text().isEmpty())
        return;
    int room = label.contentsRect().width() - 2 * label.margin();
    if (label.wordWrap()) {
        CheckWrapped(misfits, label, label.text(), room);
        return;
    }
    // A framed label keeps half an x of indent on the side it is aligned to.
    const int indent = label.indent() >= 0 ? label.indent()
                       : label.frameWidth() > 0
                           ? label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                           : 0;
    if ((label.alignment() & (Qt::AlignLeft | Qt::AlignRight)) != 0)
        room -= indent;
    const QString shown =
        label.buddy() != nullptr ? QString(label.text()).remove(QLatin1Char('&')) : label.text();
    misfits.Check(&label, label.text(),
                  int(std::lround(QFontMetricsF(label.font()).horizontalAdvance(shown))), room);
}

void CheckButton(Misfits& misfits, const QAbstractButton& button)
{
    if (button.text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (const auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
    } else if (qobject_cast<const QRadioButton*>(&button) != nullptr) {
        contents = QStyle::SE_RadioButtonContents;
    } else if (qobject_cast<const QCheckBox*>(&button) != nullptr) {
        contents = QStyle::SE_CheckBoxContents;
    } else {
        return;
    }
    if (button.hasHeightForWidth()) {
        // A caption that wraps beside its box.
        const int indent =
            button.style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, &button) +
            button.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, &button);
        CheckWrapped(misfits, button, button.text(), button.width() - indent);
        return;
    }
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    misfits.Check(&button, button.text(), TextWidth(button, button.text()) + icon, room.width());
}

void CheckLineEdit(Misfits& misfits, const QLineEdit& edit, const QString& text)
{
    if (!text.isEmpty())
        misfits.Check(&edit, text, LineEditNeed(edit, text), LineEditRoom(edit));
}

// A spin box shows any value of its range: the extremes are its widest.
void CheckSpinBox(Misfits& misfits, const QAbstractSpinBox& spin)
{
    const auto* edit = spin.findChild<QLineEdit*>();
    if (edit == nullptr)
        return;
    QStringList texts = {spin.text(), spin.specialValueText()};
    if (const auto* numbers = qobject_cast<const QSpinBox*>(&spin))
        for (const int value : {numbers->minimum(), numbers->maximum()})
            texts << numbers->prefix() + QString::number(value) + numbers->suffix();
    for (const QString& text : texts)
        CheckLineEdit(misfits, *edit, text);
}

void CheckComboBox(Misfits& misfits, const QComboBox& list)
{
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.editable = list.isEditable();
    option.frame = list.hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field = list.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, &list);
    // Each item in turn stands in the closed list; it is drawn a pixel in from either side.
    for (int i = 0; i < list.count(); ++i)
        misfits.Check(&list, list.itemText(i),
                      list.fontMetrics().horizontalAdvance(list.itemText(i)), field.width() - 2);
}

void CheckTabBar(Misfits& misfits, const QTabBar& bar)
{
    const int padding = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
    for (int i = 0; i < bar.count(); ++i)
        misfits.Check(&bar, bar.tabText(i), TextWidth(bar, bar.tabText(i)),
                      bar.tabRect(i).width() - padding);
}

void CheckMenuBar(Misfits& misfits, const QMenuBar& bar)
{
    for (QAction* item : bar.actions()) {
        const QRect place = bar.actionGeometry(item);
        if (!bar.rect().contains(place) || place.isEmpty())
            misfits.Add(
                QStringLiteral("%1 \"%2\": out of the menu bar").arg(PathOf(&bar), item->text()));
        else
            misfits.Check(&bar, item->text(), TextWidth(bar, item->text()), place.width());
    }
}

// One control, by its kind. Group boxes need their title's width besides their contents'.
void CheckControl(Misfits& misfits, const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        CheckLabel(misfits, *label);
    else if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        CheckButton(misfits, *button);
    else if (const auto* group = qobject_cast<const QGroupBox*>(&control))
        misfits.Check(group, group->title(), group->minimumSizeHint().width(), group->width());
    else if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&control))
        CheckSpinBox(misfits, *spin);
    else if (const auto* list = qobject_cast<const QComboBox*>(&control))
        CheckComboBox(misfits, *list);
    else if (const auto* tabs = qobject_cast<const QTabBar*>(&control))
        CheckTabBar(misfits, *tabs);
    else if (const auto* bar = qobject_cast<const QMenuBar*>(&control))
        CheckMenuBar(misfits, *bar);
    else if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        // The text of a spin box or a list is its owner's.
        if (qobject_cast<const QAbstractSpinBox*>(edit->parentWidget()) == nullptr &&
            qobject_cast<const QComboBox*>(edit->parentWidget()) == nullptr)
            CheckLineEdit(misfits, *edit, edit->text());
    }
}

// The layouts run, then the window takes the size they give it from the platform.
void Settle()
{
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Every control that shows in `window`, each page of its page controls brought to the top in
// turn.
void CheckWindow(Misfits& misfits, QWidget& window)
{
    std::set<const QWidget*> seen;
    const auto checkShown = [&] {
        Settle();
        for (const QWidget* control : window.findChildren<QWidget*>())
            if (control->isVisible() && seen.insert(control).second)
                CheckControl(misfits, *control);
    };
    checkShown();
    for (QTabWidget* pages : window.findChildren<QTabWidget*>()) {
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            checkShown();
        }
        pages->setCurrentIndex(shown);
    }
}

// A stream of every kind the header tables allow, in turn.
struct StreamKind
{
    uint8_t Version; // raw version bits: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    uint8_t Layer;   // raw layer bits: 3 Layer I, 2 Layer II, 1 Layer III
    int BitrateIndex;
    int SampleRateIndex;
    uint8_t ChannelMode;
};

FrameHeader HeaderOf(const StreamKind& kind)
{
    test::SynthFrameShape shape;
    shape.Version = kind.Version;
    shape.Layer = kind.Layer;
    shape.BitrateIndex = kind.BitrateIndex;
    shape.SampleRateIndex = kind.SampleRateIndex;
    shape.ChannelMode = kind.ChannelMode;
    FrameHeader header;
    if (!DecodeFrameHeader(header, test::SynthHeaderWord(shape)))
        qFatal("no header for version %d layer %d", kind.Version, kind.Layer);
    return header;
}

std::vector<StreamKind> EveryStreamKind()
{
    std::vector<StreamKind> kinds;
    for (const uint8_t version : {3, 2, 0})
        for (const uint8_t layer : {3, 2, 1})
            for (int bitrate = 1; bitrate <= 14; ++bitrate)
                for (int rate = 0; rate <= 2; ++rate)
                    for (uint8_t mode = 0; mode <= 3; ++mode)
                        kinds.push_back({version, layer, bitrate, rate, mode});
    return kinds;
}

// What the information fields show for the streams of every kind, constant or variable
// bitrate, with and without an extra-information frame, in the texts of the language loaded.
std::map<QString, std::set<QString>> InformationTexts(const MessageTexts& texts)
{
    std::map<QString, std::set<QString>> shown;
    const auto add = [&](const FileInformation& info) {
        shown[QStringLiteral("EditType")].insert(Text(info.EditType));
        shown[QStringLiteral("EditBitrate")].insert(Text(info.EditBitrate));
        shown[QStringLiteral("EditID3")].insert(Text(info.EditID3));
        shown[QStringLiteral("EditCRC")].insert(Text(info.EditCRC));
        shown[QStringLiteral("EditEnding")].insert(Text(info.EditEnding));
    };
    constexpr int32_t Frames = 1000;
    for (const StreamKind& kind : EveryStreamKind()) {
        StreamModel model(16);
        StreamInfo& info = model.Info;
        info.Reference = HeaderOf(kind);
        info.FrameCount = Frames;
        // A variable stream averages the bitrate of its frames: at most the kind's own.
        info.FileSize = int64_t(Frames) * info.Reference.FrameLength;
        const bool mpeg2LayerIII = kind.Version == 2 && kind.Layer == 1;
        for (const bool variable : {false, true})
            for (const bool extraInfo : {false, true})
                for (const bool mp3Pro : {false, mpeg2LayerIII}) {
                    info.ConstantBits = variable ? ~uint32_t(BitrateMask) : ~uint32_t(0);
                    info.HasExtraInfo = extraInfo;
                    info.Mp3Pro = mp3Pro;
                    add(ShowFileInformation(model, texts));
                }
    }
    // The tags, the CRC states and the endings.
    StreamModel model(16);
    model.Info.Reference = HeaderOf({3, 1, 9, 0, 1});
    for (int variant = 0; variant < 8; ++variant) {
        model.Info.Id3v1Size = (variant & 1) != 0 ? 128 : 0;
        model.Id3v2.TotalSize = (variant & 2) != 0 ? 1000 : 0;
        model.Info.BadCrcCount = variant == 4 ? 1 : 0;
        model.Info.Reference.HasCrc = (variant & 4) != 0;
        model.Info.EndingAbrupt = (variant & 1) != 0;
        add(ShowFileInformation(model, texts));
    }
    return shown;
}

// A file of 4 GiB made of the shortest frames there are, which also last the longest for their
// size: MPEG-2 Layer III at 8 kbit/s and 24 kHz, 24 bytes for 24 milliseconds. Its frame count,
// its length and its times are the largest the window shows.
StreamModel LargestFile()
{
    StreamModel model(16);
    StreamInfo& info = model.Info;
    info.Reference = HeaderOf({2, 1, 1, 1, 3});
    info.ConstantBits = ~uint32_t(0);
    info.FrameCount = int32_t((int64_t(4) << 30) / info.Reference.FrameLength);
    info.FrameBytes = int64_t(info.FrameCount) * info.Reference.FrameLength;
    info.FileSize = info.FrameBytes;
    return model;
}

// LabelSpaceSaved at its ends: the largest file trimmed to nothing, and an empty one given the
// longest silence at both ends in the largest silent frames.
std::vector<QString> SpaceSavedExtremes()
{
    std::vector<QString> texts;
    SettingsRecord settings = DefaultSettings();
    {
        const StreamModel model = LargestFile();
        EditState state;
        state.FileOpen = true;
        UpdateDiskSpaceSavingDisplay(state, model, settings, model.Info.FrameCount, 0);
        texts.push_back(Text(state.SpaceSavedText));
    }
    {
        StreamModel model(16);
        model.Info.Reference = HeaderOf({3, 1, 14, 1, 0});
        model.Info.SilentFrameHeader = model.Info.Reference;
        model.Info.FrameBytes = 0;
        settings.ComboBoxAddSilenceBeginning = int32_t(AddSilenceDurations.size()) - 1;
        settings.ComboBoxAddSilenceEnd = settings.ComboBoxAddSilenceBeginning;
        EditState state;
        state.FileOpen = true;
        UpdateDiskSpaceSavingDisplay(state, model, settings, 0, 0);
        texts.push_back(Text(state.SpaceSavedText));
    }
    return texts;
}

// The volume panels: every amplification step, and the normalisation's gains for the quietest
// and the loudest peak at every target, or no figure yet.
std::vector<QString> VolumeTexts(const MessageTexts& texts)
{
    std::vector<QString> shown = {Text(texts.VolumeMaxUnknown)};
    for (int position = -AmplificationLimit; position <= AmplificationLimit; ++position)
        shown.push_back(Text(AmplificationText(position)));
    for (const uint32_t peak : {1u, 32768u})
        for (int target = 0; target < 5; ++target)
            shown.push_back(Text(FormatNormalisationGain(NormalisationGain(peak, target))));
    return shown;
}

QStringList Languages()
{
    return {QStringLiteral("English"), QStringLiteral("French"), QStringLiteral("German")};
}

} // namespace

class TextsFitTest : public QObject
{
    Q_OBJECT

  private:
    std::unique_ptr<test::TempDir> m_dir;
    std::filesystem::path m_hour;

    static void LoadLanguage(MainWindow& window, const QString& language)
    {
        if (language != QLatin1String("English"))
            window.Translation().LoadLanguageFile(ShippedTranslationsFolder() +
                                                  language.toStdString() + ".Zefrin.ini");
    }

    // The window's size and the strip's width: set when the window is shown, never changed
    // by what a control shows.
    struct Extent
    {
        QSize Window;
        int Strip;
        bool operator==(const Extent&) const = default;
    };
    static Extent ExtentOf(MainWindow& window)
    {
        return {window.size(), Control<OverviewStrip>(&window, "PaintBoxOverview")->width()};
    }

  private slots:
    void initTestCase()
    {
        m_dir = std::make_unique<test::TempDir>();
        // A place for the template the language dialog writes when it opens.
        SetWritableProgramFolderForTests(m_dir->Path());
        // An hour of MPEG-1 Layer III at 32 kbit/s: 137,813 frames.
        test::SynthFrameShape shape;
        shape.BitrateIndex = 1;
        m_hour = *m_dir / "hour.mp3";
        test::WriteFileBytes(m_hour, test::SynthStream(shape, 137813));
    }
    void cleanupTestCase() { SetWritableProgramFolderForTests({}); }

    void everyTextFits_data()
    {
        QTest::addColumn<QString>("language");
        for (const QString& language : Languages())
            QTest::newRow(qPrintable(language)) << language;
    }
    void everyTextFits()
    {
        QFETCH(QString, language);
        test::ScopedUserSettings settings;
        ScriptedDialogs dialogs;
        auto window = test::ShowMainWindow(dialogs);
        QCOMPARE(window->logicalDpiX(), 96);
        LoadLanguage(*window, language);
        SecondaryWindows& windows = window->Windows();
        QList<QWidget*> all = {window.get(), windows.Options.get(), windows.AdvancedInfo.get(),
                               windows.About.get(), windows.Language.get()};
        for (QWidget* shown : all) {
            shown->show();
            QVERIFY(QTest::qWaitForWindowExposed(shown));
        }
        Misfits misfits;
        for (QWidget* shown : all)
            CheckWindow(misfits, *shown);

        // What the main window shows with a file open, each text in its control in turn: it
        // fits, and the window keeps its size. The control shows its own text again after.
        const Extent extent = ExtentOf(*window);
        const auto show = [&](QWidget* control, const QString& text,
                              const std::function<void()>& put, const std::function<void()>& undo) {
            const QSignalBlocker quiet(control);
            put();
            Settle();
            CheckControl(misfits, *control);
            for (QWidget* part : control->findChildren<QWidget*>())
                CheckControl(misfits, *part);
            const Extent now = ExtentOf(*window);
            if (!(now == extent))
                misfits.Add(QStringLiteral("%1 \"%2\": the window went from %3x%4 to %5x%6, the "
                                           "strip from %7 to %8 pixels")
                                .arg(PathOf(control), text)
                                .arg(extent.Window.width())
                                .arg(extent.Window.height())
                                .arg(now.Window.width())
                                .arg(now.Window.height())
                                .arg(extent.Strip)
                                .arg(now.Strip));
            undo();
            Settle();
        };
        const auto showText = [&](const char* name, const QString& text) {
            auto* control = Control<QWidget>(window.get(), name);
            auto* edit = qobject_cast<QLineEdit*>(control);
            auto* label = qobject_cast<QLabel*>(control);
            QVERIFY(edit != nullptr || label != nullptr);
            const QString before = edit != nullptr ? edit->text() : label->text();
            const auto set = [=](const QString& shown) {
                if (edit != nullptr)
                    edit->setText(shown);
                else
                    label->setText(shown);
            };
            show(
                control, text, [&] { set(text); }, [&] { set(before); });
        };

        for (const auto& [name, texts] : InformationTexts(window->Texts()))
            for (const QString& text : texts)
                showText(name.toLatin1().constData(), text);
        for (const QString& text : SpaceSavedExtremes())
            showText("LabelSpaceSaved", text);
        for (const QString& text : VolumeTexts(window->Texts())) {
            showText("PanelVolume", text);
            showText("PanelVolumeMax", text);
        }

        StreamModel largest = LargestFile();
        showText("EditLength", Text(ShowFileInformation(largest, window->Texts()).EditLength));
        const SettingsRecord defaults = DefaultSettings();
        EditState state;
        TrimControls trim(largest, defaults, state);
        trim.Refresh(true);
        const int frames = largest.Info.FrameCount;
        // The time fields reach 99:59:59.
        constexpr int Seconds = 359999;
        auto* pages = Control<QTabWidget>(window.get(), "PageControlTrim");
        pages->setCurrentIndex(1);
        for (const char* name :
             {"LabelBeginTime", "LabelEndTime", "LabelEndP", "LabelDurationTime"})
            showText(name, Text(trim.Label(TrimValue::Duration)));
        for (const char* name :
             {"SpinEdit_F_begin", "SpinEdit_F_end", "SpinEdit_F_endP", "SpinEdit_F_duration"}) {
            auto* spin = Control<QSpinBox>(window.get(), name);
            const int maximum = spin->maximum();
            const int value = spin->value();
            show(
                spin, QString::number(frames),
                [&] {
                    spin->setMaximum(frames);
                    spin->setValue(frames);
                },
                [&] {
                    spin->setValue(value);
                    spin->setMaximum(maximum);
                });
        }
        pages->setCurrentIndex(0);
        for (const char* name :
             {"TimeSpin_S_begin", "TimeSpin_S_end", "TimeSpin_S_endP", "TimeSpin_S_Duration"}) {
            auto* spin = Control<TimeSpin>(window.get(), name);
            const int maximum = spin->MaxValue();
            show(
                spin, QString::number(Seconds),
                [&] {
                    spin->SetMaxValue(Seconds);
                    spin->SetValue(Seconds);
                },
                [&] {
                    spin->SetMaxValue(maximum);
                    spin->Clear();
                });
        }
        QVERIFY2(misfits.LogAll() == 0, "texts wider than their controls, listed above");
    }

    // An hour-long file: opening it leaves the window as it was; a right click on the strip
    // trims most of it, and the space saved takes many digits. The strip keeps its columns, so
    // a press where the end marker now stands takes hold of it rather than moving the begin.
    void trimmingOnTheStripKeepsItsColumns()
    {
        test::ScopedUserSettings settings;
        {
            UserSettingsStore store;
            store.WriteInteger(SettingsSection, "CheckBoxUnlimitedFrameTable", -1);
            store.Flush();
        }
        ScriptedDialogs dialogs;
        auto window = test::ShowMainWindow(dialogs);
        Settle();
        const Extent extent = ExtentOf(*window);
        OpenThroughMenu(*window, dialogs, m_hour);
        QVERIFY(window->Session().IsOpen());
        Settle();
        QVERIFY(ExtentOf(*window) == extent);
        auto* strip = Control<OverviewStrip>(window.get(), "PaintBoxOverview");
        auto* saved = Control<QLabel>(window.get(), "LabelSpaceSaved");
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        auto* end = Control<QSpinBox>(window.get(), "SpinEdit_F_end");

        const QPoint point(strip->width() / 10, strip->height() / 3);
        QTest::mouseClick(strip, Qt::RightButton, {}, point);
        Settle();
        QVERIFY(end->value() > 0);
        QVERIFY2(saved->text().size() >= 9, qPrintable(saved->text()));
        QVERIFY(ExtentOf(*window) == extent);

        const int trimmed = end->value();
        QTest::mousePress(strip, Qt::LeftButton, {}, point);
        QTest::mouseMove(strip, point + QPoint(40, 0));
        QTest::mouseRelease(strip, Qt::LeftButton, {}, point + QPoint(40, 0));
        QCOMPARE(begin->value(), 0);
        QVERIFY(end->value() < trimmed);
        QVERIFY(ExtentOf(*window) == extent);
    }
};

QTEST_MAIN(TextsFitTest)
#include "TextsFitTest.moc"
