/*
 * Builds the options dialog and moves settings between a SettingsRecord and its controls. Each
 * control is named after a row of the settings table. ShowSettings walks the table to load a
 * record into the controls, and CollectSettings walks it again to read them back into a new
 * record, which Apply and OK hand to OptionsHost. Every setting control's change signal ends in
 * CheckControlChange, which compares the collected record with the host's record and marks Apply
 * red and bold while they differ. m_settingsLoaded silences that comparison while a record is
 * being loaded. The constructor must build all pages before TagSettingsControls and
 * HookChangeNotification run, because both find the controls by name.
 */
#include "OptionsWindow.h"

#include "BlankZeroSpinBox.h"
#include "ControlNames.h"
#include "OptionsHost.h"
#include "RadioGroup.h"
#include "WindowPlacement.h"
#include "WrappingCheckBox.h"
#include "core/TrailingTags.h"
#include "settings/AppTables.h"
#include "settings/SettingsTable.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cstring>
#include <exception>

namespace zefrin {

namespace {

// Used both as the dialog's object name and as the key under which the window placement is saved
// and restored.
const std::string FormOptions = "FormOptions";

// Explanatory texts are tagged TagText; the scale captions under the track bar carry
// TagFixedText, which keeps them out of the language files.

// How the three-state boxes store their states: 0 unchecked, 1 checked, 2 grayed.
constexpr int32_t ThreeStateChecked = 1;
constexpr int32_t ThreeStateGrayed = 2;

// The ID3 update boxes in the order of the arrays, and the order their rules run in when an ID3
// radio button is clicked.
enum Id3Field { Track, Artist, Album, Year, Genre, Comment };
// The enum values index m_id3Boxes and m_id3Inputs, so the enum order must stay the order in which
// BuildId3Page creates the boxes and their inputs.
constexpr Id3Field Id3RuleOrder[] = {Comment, Genre, Year, Album, Artist, Track};
// The id of the first ID3 radio button ("remove"). While that button is checked,
// RadioButtonID3Click disables all six update boxes.
constexpr int Id3CodeRemove = 0;

// The genre numbers sorted by their names in byte order, and the position of each number in
// that order (-1 for the numbers without a name). The genre list shows them in this order
// after an empty first item.
struct GenreTables
{
    // Position in the list to genre number. For example, if genre 0 sorts third, Order[2] is 0,
    // and the list shows it at index 3, after the empty item.
    std::array<int, GenreCount> Order;
    // Genre number to position in the list, the inverse of Order. It has 256 slots, so GenreCount
    // must not exceed 256, and numbers from GenreCount up keep -1.
    std::array<int, 256> Position;
};

const GenreTables& Genres()
{
    // Built once, on the first call, as a function-local static; later calls return the same
    // tables.
    static const GenreTables tables = [] {
        GenreTables made;
        for (int i = 0; i < GenreCount; ++i)
            made.Order[i] = i;
        // strcmp compares bytes, not the user's locale, so the order does not change with the
        // language or the system settings.
        std::sort(made.Order.begin(), made.Order.end(),
                  [](int a, int b) { return std::strcmp(GenreNames[a], GenreNames[b]) < 0; });
        // The fill comes first, so that every number the loop below does not reach stays -1.
        made.Position.fill(-1);
        for (int position = 0; position < GenreCount; ++position)
            made.Position[made.Order[position]] = position;
        return made;
    }();
    return tables;
}

// Accepts texts of at most SettingTextLimit characters, counted as the settings count them
// (whole characters, not UTF-16 units), so that a character outside the basic plane is never
// cut in half.
class TextLimitValidator final : public QValidator
{
  public:
    using QValidator::QValidator;
    // Answers Invalid rather than Intermediate, so an edit that would pass the limit is refused
    // whole. With a limit of N characters, a text of N characters accepts no further keystroke,
    // and a paste that would pass N is dropped entirely rather than cut.
    State validate(QString& text, int&) const override
    {
        // toUcs4 gives one element per code point, so a character outside the basic plane counts
        // once here although QString holds it as two units.
        return text.toUcs4().size() <= qsizetype(SettingTextLimit) ? Acceptable : Invalid;
    }
};

// The name must be a row of the settings table. qFatal ends the program otherwise, so a misspelt
// control name fails while the dialog is being built rather than later.
const SettingRow& RowOf(const char* name)
{
    const SettingRow* row = FindSetting(name);
    if (row == nullptr)
        qFatal("no setting %s", name);
    return *row;
}

// The record's value as its control shows it: any non-zero flag is on, and a genre number
// without a name is no genre.
int32_t ShownValue(const SettingRow& row, int32_t value)
{
    // Maps a stored value to the form CollectSetting would produce for it. A stored flag of 1
    // becomes -1, the value a checked box collects. A genre number at or beyond GenreCount becomes
    // NoGenreNumber, the value the list gives when no genre is selected.
    switch (row.Kind) {
    case SettingKind::Flag:
    case SettingKind::RadioFlagItem0:
    case SettingKind::RadioFlagItem1:
        return value != 0 ? -1 : 0;
    case SettingKind::Genre:
        // Negative numbers are also no genre, which matches ShowSetting leaving the list without a
        // selection for them.
        return value >= 0 && value < GenreCount ? value : NoGenreNumber;
    default:
        return value;
    }
}

// Whether the controls show `record`: every setting compared by what its control can show, so
// that a stored flag of 1 counts as the -1 the check box collects.
bool ControlsShow(const SettingsRecord& collected, const SettingsRecord& record)
{
    // Text rows are compared as stored strings. Integer rows compare the collected value with the
    // host value in its shown form, so equal meanings with different encodings do not count as a
    // pending change.
    for (const SettingRow& row : SettingsTable()) {
        const bool same = row.IsText() ? SettingText(collected, row) == SettingText(record, row)
                                       : SettingInteger(collected, row) ==
                                             ShownValue(row, SettingInteger(record, row));
        if (!same)
            return false;
    }
    return true;
}

// Any value other than 1 or 2 shows as unchecked, so an unknown stored value collects back as 0.
Qt::CheckState ThreeStateShown(int32_t value)
{
    switch (value) {
    case ThreeStateChecked:
        return Qt::Checked;
    case ThreeStateGrayed:
        return Qt::PartiallyChecked;
    default:
        return Qt::Unchecked;
    }
}

// The inverse of ThreeStateShown: checked gives 1, grayed gives 2, unchecked gives 0.
int32_t ThreeStateValue(Qt::CheckState state)
{
    switch (state) {
    case Qt::Checked:
        return ThreeStateChecked;
    case Qt::PartiallyChecked:
        return ThreeStateGrayed;
    default:
        return 0;
    }
}

QColor ToQColor(FormColor color)
{
    return QColor(color.Red, color.Green, color.Blue);
}

QWidget* NewPage(const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

} // namespace

// The host reference is kept for the dialog's lifetime. The store is only used to restore and save
// the window placement.
OptionsWindow::OptionsWindow(OptionsHost& host, SettingsStore* store)
    : m_host(host)
    , m_store(store)
{
    setObjectName(QString::fromStdString(FormOptions));
    setWindowTitle(QStringLiteral("Options"));
    // CustomizeWindowHint keeps only the hints listed, so the frame has a title, a system menu and
    // a close button, but no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The settings are not read yet when the dialog is made.
    SetFormColor(0);

    m_pageControl = new QTabWidget;
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    // Every tab in sight, as the pages are few.
    m_pageControl->setUsesScrollButtons(false);
    // The tabs are added in this order, and index 0 (File) is selected below as the starting page.
    m_pageControl->addTab(BuildFilePage(), QStringLiteral("&File"));
    m_pageControl->addTab(BuildAdvancedPage(), QStringLiteral("&Advanced"));
    m_pageControl->addTab(BuildSilencePage(), QStringLiteral("&Silence"));
    m_pageControl->addTab(BuildSilence2Page(), QStringLiteral("Silence2"));
    m_pageControl->addTab(BuildVolumePage(), QStringLiteral("&Volume"));
    m_pageControl->addTab(BuildPreviewPage(), QStringLiteral("&Preview"));
    // Kept so that ShowSetting can tell whether the ID3 page is the one on top before it moves the
    // focus to a radio button.
    m_id3Page = BuildId3Page();
    m_pageControl->addTab(m_id3Page, QStringLiteral("ID&3 tag"));
    m_pageControl->addTab(BuildCuePage(), QStringLiteral("Cue"));
    m_pageControl->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pageControl);
    layout->addWidget(BuildButtons());
    // SetFixedSize pins the window to its layout's size hint, so the user cannot resize the
    // dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The size is settled before the stored position is checked against it.
    adjustSize();

    // The stored position is checked against the size that adjustSize settled just above.
    RestoreWindowPlacement(*this, m_store, FormOptions);

    // Both calls look the controls up by the row names with findChild, so every page must already
    // be built. HookChangeNotification uses each found control without a null check, so every row
    // must have its control on one of the pages.
    TagSettingsControls();
    HookChangeNotification();
}

OptionsWindow::~OptionsWindow()
{
    // Saving can throw from the store; the destructor must not let the exception escape.
    try {
        SaveWindowPlacement(*this, m_store, FormOptions);
    } catch (const std::exception&) {
        // The program is ending: nothing is left to show the failure in.
    }
}

// ---------------------------------------------------------------------------------------------
// The pages. Controls are named once here with their captions; their values move through the
// settings table (ShowSettings, CollectSettings).

namespace {

// The name must equal the row's Name in the settings table, because ShowSettings and
// CollectSettings find the control by that name.
QCheckBox* FlagBox(const char* name, const QString& caption)
{
    return Named<QCheckBox>(new WrappingCheckBox(caption), name);
}

QCheckBox* ThreeStateBox(const char* name, const QString& caption)
{
    QCheckBox* box = FlagBox(name, caption);
    // Enables the third, grayed state; ThreeStateShown and ThreeStateValue map the three states to
    // 0, 1 and 2.
    box->setTristate(true);
    return box;
}

// The items keep the given order, and a Combo setting stores the index of the selected item, so
// reordering the list changes what stored values mean.
QComboBox* DropDownList(const char* name, const QStringList& items)
{
    auto* list = Named(new QComboBox, name);
    list->addItems(items);
    // The box widens to its longest item instead of cutting captions.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

// A spin box with the limits of its setting.
QSpinBox* SpinBox(const char* name, QSpinBox* spin)
{
    // The range comes from the settings table, so the box cannot hold a value outside the row's
    // limits. Range.Minimum and Range.Maximum are passed straight to setRange.
    const SettingRow& row = RowOf(name);
    Named(spin, name);
    spin->setRange(row.Range.Minimum, row.Range.Maximum);
    return spin;
}

QLineEdit* TextBox(const char* name)
{
    auto* edit = Named(new QLineEdit, name);
    // At most SettingTextLimit characters; a character may take two UTF-16 units.
    edit->setMaxLength(int(SettingTextLimit) * 2);
    // The length limit above lets through any text of up to twice SettingTextLimit UTF-16 units.
    // The validator then enforces the real count in characters, so a text of N characters outside
    // the basic plane (2N units) still fits a limit of N. The validator is parented to the edit
    // and goes with it.
    edit->setValidator(new TextLimitValidator(edit));
    return edit;
}

RadioGroup* RadioItems(const char* name, const QString& caption, const QStringList& items)
{
    return Named(new RadioGroup(caption, items), name);
}

// An explanatory text, wrapped to the page's width.
QLabel* Text(const char* name, const QString& text)
{
    auto* label = Named(new QLabel(text), name);
    // Word wrap lets the label grow in height instead of widening the fixed-size dialog.
    label->setWordWrap(true);
    return label;
}

// A caption beside a control, in one line.
QLabel* Caption(const char* name, const QString& text)
{
    return Named(new QLabel(text), name);
}

// A row of controls side by side, left-aligned.
QHBoxLayout* Row(std::initializer_list<QWidget*> controls)
{
    auto* row = new QHBoxLayout;
    for (QWidget* control : controls)
        row->addWidget(control);
    // The trailing stretch takes up the spare width, which keeps the controls at the left.
    row->addStretch(1);
    return row;
}

} // namespace

QWidget* OptionsWindow::BuildFilePage()
{
    QWidget* page = NewPage("TabSheetFile");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        FlagBox("CheckBoxAskBeforeExiting", QStringLiteral("Ask before exiting Zefrin")));
    layout->addWidget(
        FlagBox("CheckBoxOverwriteAsk", QStringLiteral("Ask before overwriting a file")));
    layout->addWidget(
        FlagBox("CheckBoxPreserveDate", QStringLiteral("Preserve the original file dates")));
    layout->addWidget(FlagBox("CheckBoxFileOpenInCurrentDirectory",
                              QStringLiteral("File-open defaults to the current directory")));
    layout->addWidget(FlagBox("CheckBoxCloseAfterSave",
                              QStringLiteral("Close the file automatically after saving")));
    layout->addWidget(FlagBox(
        "CheckBoxWarnWhenMissingFH",
        QStringLiteral("Display a warning when opening a file with missing frame header(s)")));
    layout->addWidget(
        Text("LabelWarnWhenMissingFH",
             QStringLiteral("Note: this is recommended, since missing frame headers are usually "
                            "a sign of file corruption.")));
    layout->addWidget(FlagBox("CheckBoxSaveWAV", QStringLiteral("Save with '.WAV' extension")));
    layout->addWidget(
        Text("LabelSaveAsWAV", QStringLiteral("Use this setting to create WAV-embedded MP3s. "
                                              "Note that this is incompatible with ID3v2 tags.")));
    layout->addWidget(FlagBox(
        "CheckBoxSave_WithTime",
        QStringLiteral("Add the length of the track into the file name when using 'Save'")));
    layout->addWidget(FlagBox(
        "CheckBoxSaveAs_WithTime",
        QStringLiteral("Add the length of the track into the file name when using 'Save As'")));
    layout->addWidget(FlagBox("CheckBoxResetTrimmingPointsWhenOpen",
                              QStringLiteral("Reset the trimming points after each file opening")));
    layout->addWidget(FlagBox("CheckBoxResetFadeControlsWhenOpen",
                              QStringLiteral("Reset the fade controls after each file opening")));
    // Kept because its toggle recolours the dialog at once, through
    // CheckBox_ColorClassicThemeClick.
    m_colorClassicTheme = FlagBox("CheckBox_ColorClassicTheme",
                                  QStringLiteral("Use Windows classic theme color scheme"));
    layout->addWidget(m_colorClassicTheme);
    layout->addWidget(FlagBox("CheckBoxStayOnTop", QStringLiteral("Stay on top")));
    m_buttonLanguage = Named(new QPushButton(QStringLiteral("Change Language")), "ButtonLanguage");
    // The language button sets no setting; it only opens the host's language dialog.
    connect(m_buttonLanguage, &QPushButton::clicked, this, [this] { ButtonLanguageClick(); });
    layout->addLayout(Row({m_buttonLanguage}));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::BuildAdvancedPage()
{
    QWidget* page = NewPage("TabSheetAdvanced");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(FlagBox("CheckBoxCleanup", QStringLiteral("Cleanup the MP3s (default)")));
    layout->addWidget(
        Text("LabelCleanup", QStringLiteral("This option allows to throw away unrecognized "
                                            "information contained in corrupted MP3s.")));
    layout->addWidget(FlagBox("CheckBoxRemoveLastFrame",
                              QStringLiteral("Remove last frame of MP3 when incomplete")));
    layout->addWidget(FlagBox("CheckBoxSmartCBR",
                              QStringLiteral("Use advanced CBR/VBR detection (recommended)")));
    layout->addWidget(
        Text("LabelSmartCBR",
             QStringLiteral("Use this setting especially on MP3s downloaded from the net, since "
                            "chances of encountering corrupted MP3s are higher in this case.")));
    layout->addWidget(FlagBox("CheckBoxKeepExtraInfo",
                              QStringLiteral("Keep VBR seek or extra info header if present")));
    layout->addWidget(FlagBox("CheckBoxCreateVBRseekInfo",
                              QStringLiteral("Re-create the VBR seek information (if missing)")));
    layout->addWidget(
        Text("LabelVBRseekInfo",
             QStringLiteral("The seek information helps MP3 players to display accurate time, "
                            "and seek in correct positions for VBR MP3s.")));
    layout->addWidget(
        FlagBox("CheckBoxNoExtraInfoInMPEG2",
                QStringLiteral("Do not put VBR seek or extra info header in MPEG2/mp3PRO files")));
    layout->addWidget(
        FlagBox("CheckBoxAllowPatchedStreams",
                QStringLiteral("Allow streams made of MP3s with different characteristics")));
    layout->addWidget(FlagBox(
        "CheckBoxSeamlessCuts",
        QStringLiteral(
            "Seamless cuts: keep the few frames a gapless player needs around each cut (bit "
            "reservoir, filter bank), and mark them in the LAME tag")));
    layout->addWidget(
        FlagBox("CheckBoxUnlimitedFrameTable",
                QStringLiteral("Open files of any length (the frame table grows with the file)")));
    layout->addWidget(
        FlagBox("CheckBoxShowOverview",
                QStringLiteral("Show the loudness overview with the trimming points")));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::BuildSilencePage()
{
    // A Combo setting stores the index into this list: index 13, for example, is "2.0s" (0.0 to
    // 0.9 take indices 0 to 9, then 1.0, 1.2, 1.5, 2.0). Both silence lists share it, so their
    // stored indices mean the same durations.
    const QStringList durations = {QStringLiteral("0.0s"), QStringLiteral("0.1s"),
                                   QStringLiteral("0.2s"), QStringLiteral("0.3s"),
                                   QStringLiteral("0.4s"), QStringLiteral("0.5s"),
                                   QStringLiteral("0.6s"), QStringLiteral("0.7s"),
                                   QStringLiteral("0.8s"), QStringLiteral("0.9s"),
                                   QStringLiteral("1.0s"), QStringLiteral("1.2s"),
                                   QStringLiteral("1.5s"), QStringLiteral("2.0s"),
                                   QStringLiteral("3.0s"), QStringLiteral("5.0s"),
                                   QStringLiteral("7.0s"), QStringLiteral("10s"),
                                   QStringLiteral("15s"),  QStringLiteral("30s"),
                                   QStringLiteral("45s"),  QStringLiteral("60s (1 minute)"),
                                   QStringLiteral("75s"),  QStringLiteral("90s"),
                                   QStringLiteral("115s"), QStringLiteral("120s (2 minutes)"),
                                   QStringLiteral("180s")};

    QWidget* page = NewPage("TabSheetSilence");
    auto* layout = new QVBoxLayout(page);
    // The group box is not a setting; only the controls inside it are named after rows.
    auto* group = Named(new QGroupBox(QStringLiteral("Do you want to add silence to the MP3s?")),
                        "GroupBoxAddSilence");
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addLayout(
        Row({DropDownList("ComboBoxAddSilenceBeginning", durations),
             Caption("LabelAddSilenceBeginning", QStringLiteral("of silence at the beginning"))}));
    inGroup->addLayout(
        Row({DropDownList("ComboBoxAddSilenceEnd", durations),
             Caption("LabelAddSilenceEnd", QStringLiteral("of silence at the end"))}));
    inGroup->addWidget(FlagBox("CheckBoxResetAddSilenceWhenOpen",
                               QStringLiteral("Reset these values after each file opening")));
    layout->addWidget(group);
    layout->addWidget(FlagBox("CheckBoxAutoDetectSilence",
                              QStringLiteral("Auto-detect the silence when opening a file")));
    layout->addWidget(FlagBox("CheckBoxFastSilenceDetection",
                              QStringLiteral("Fast silence detection (recommended)")));
    layout->addWidget(Text("LabelFastSilenceDetection",
                           QStringLiteral("Note: turn this off if you have large silence areas.")));
    layout->addWidget(
        FlagBox("CheckBoxWarnWhenTrimBeginning_mp3PRO",
                QStringLiteral("Display a warning when trimming the beginning of mp3PRO files")));
    layout->addWidget(
        FlagBox("CheckBoxDisableSilenceDetectionBeginning_mp3PRO",
                QStringLiteral("Disable the silence detection at the beginning of mp3PRO files")));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::BuildSilence2Page()
{
    QWidget* page = NewPage("TabSheetSilence2");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        RadioItems("RadioGroupTrimAggressivity",
                   QStringLiteral("How aggressive do you want the silence detection to be?"),
                   {QStringLiteral("accurate (default) (fast)"), QStringLiteral("aggressive"),
                    QStringLiteral("very aggressive")}));
    layout->addWidget(
        Text("LabelAggressiveWarning",
             QStringLiteral("The aggressive silence detection feature allows to get rid of near "
                            "silent parts of MP3s. Please use it with care on MP3s with soft "
                            "beginning or end. ")));
    layout->addWidget(
        Text("LabelNoteAggressive",
             QStringLiteral("Note: If this setting is changed while a file is opened, the file "
                            "will be read again automatically.")));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::BuildVolumePage()
{
    QWidget* page = NewPage("TabSheetVolume");
    auto* layout = new QVBoxLayout(page);

    auto* group =
        Named(new QGroupBox(QStringLiteral("Volume Normalization")), "GroupBoxNormalization");
    auto* inGroup = new QVBoxLayout(group);
    // The normalisation threshold and the clipping threshold are stored as list indices as well.
    // For example, index 2 of the second list is "99.8%".
    inGroup->addLayout(
        Row({Caption("LabelNormalizeAt", QStringLiteral("Set the normalization threshold at")),
             DropDownList("ComboBoxNormlizeAt",
                          {QStringLiteral("0dB"), QStringLiteral("-3dB"), QStringLiteral("-6dB"),
                           QStringLiteral("-9dB"), QStringLiteral("-12dB")})}));
    inGroup->addLayout(Row(
        {Caption("LabelVolumeNormalizeClip1", QStringLiteral("Get")),
         DropDownList("ComboBoxNormalizeClippingThreshold",
                      {QStringLiteral("100%"), QStringLiteral("99.9%"), QStringLiteral("99.8%"),
                       QStringLiteral("99.7%"), QStringLiteral("99.6%"), QStringLiteral("99.5%"),
                       QStringLiteral("99.4%"), QStringLiteral("99.3%"), QStringLiteral("99.2%"),
                       QStringLiteral("99.1%"), QStringLiteral("99.0%")}),
         Caption("LabelVolumeNormalizeClip2",
                 QStringLiteral("of the samples below the threshold."))}));
    inGroup->addWidget(
        FlagBox("CheckBoxNormalizationIncOnly",
                QStringLiteral("Restrict the normalization from reducing the volume")));
    inGroup->addWidget(
        Text("LabelNormalizationIncOnly",
             QStringLiteral("Note: when enabled, Zefrin shows '-0dB' instead of the calculated "
                            "normalization value for the MP3s that should have otherwise "
                            "received a volume reduction.")));
    layout->addWidget(group);

    layout->addWidget(FlagBox("CheckBoxAutoNormalizeVolume",
                              QStringLiteral("Auto-normalize the volume when opening a file")));
    layout->addWidget(
        Text("LabelDefaultVolume",
             QStringLiteral("When opening an MP3, default the volume control bar to:")));
    // The slider is not built through a helper, so its row is looked up here to take its name and
    // range from the table.
    const SettingRow& amplification = RowOf("TrackBarDefaultAmplification");
    auto* trackBar = Named(new QSlider(Qt::Horizontal), amplification.Name);
    trackBar->setRange(amplification.Range.Minimum, amplification.Range.Maximum);
    // A tick every 2 steps, and PageUp/PageDown or a click on the groove move by the same 2 steps.
    trackBar->setTickInterval(2);
    trackBar->setTickPosition(QSlider::TicksBelow);
    trackBar->setPageStep(2);
    layout->addWidget(trackBar);
    auto* scale = new QHBoxLayout;
    // Five labels spread under the slider. Negative values are navy, 0dB is black and positive
    // values are red. They carry TagFixedText, so the language files leave them as they are.
    const std::pair<const char*, QColor> captions[] = {{"-12", QColor(0, 0, 128)},
                                                       {"-6", QColor(0, 0, 128)},
                                                       {"0dB", QColor(Qt::black)},
                                                       {"+6", QColor(Qt::red)},
                                                       {"+12", QColor(Qt::red)}};
    for (const auto& [text, color] : captions) {
        auto* caption = new QLabel(QString::fromLatin1(text));
        caption->setProperty(TagProperty, TagFixedText);
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, color);
        caption->setPalette(palette);
        // A stretch only between labels, none before the first or after the last, so "-12" and
        // "+12" sit at the slider's two ends.
        if (scale->count() > 0)
            scale->addStretch(1);
        scale->addWidget(caption);
    }
    layout->addLayout(scale);

    layout->addLayout(Row(
        {Caption("LabelFadeDepth", QStringLiteral("How deep do you want fade in/out to go?")),
         DropDownList("ComboBoxFadeDepth", {QStringLiteral("-15dB"), QStringLiteral("-30dB"),
                                            QStringLiteral("-45dB"), QStringLiteral("-60dB")})}));
    layout->addWidget(
        Text("LabelFadeDepthExplanation",
             QStringLiteral("This value is combined with the duration that is set on the main "
                            "page to determine the slope of the fade.")));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::BuildPreviewPage()
{
    QWidget* page = NewPage("TabSheetPreview");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        Text("LabelPreview",
             QStringLiteral(
                 "Previewing allows you to check the trimming points before saving a file.")));
    layout->addLayout(
        Row({Caption("LabelPreviewButtonsLength", QStringLiteral("The preview-buttons play clips")),
             SpinBox("SpinEditPreviewLength", new QSpinBox),
             Caption("LabelPreviewLengthSeconds", QStringLiteral("second(s) long."))}));
    layout->addWidget(
        RadioItems("RadioGroupPreviewPlaysWhat",
                   QStringLiteral("What behavior do you want for the preview-buttons?"),
                   {QStringLiteral("They should play the file as it is after trimming (default)"),
                    QStringLiteral("No, they should play the trimmed part instead")}));
    // Kept because the chosen item decides whether the sticky-button box is enabled
    // (RadioGroupPreviewModeClick).
    m_previewMode =
        RadioItems("RadioGroupPreviewMode",
                   QStringLiteral("Do you want to use an external MP3 player for previewing?"),
                   {QStringLiteral("No, use Windows internal ACM MP3 decoder (default)"),
                    QStringLiteral("Yes, use the shell's default MP3 player")});
    layout->addWidget(m_previewMode);
    // Kept so that RadioGroupPreviewModeClick can enable or disable it.
    m_stickyPreviewButtons =
        FlagBox("CheckBoxStickyPreviewButtons",
                QStringLiteral("Use sticky preview buttons (stick down while preview is going)"));
    layout->addWidget(m_stickyPreviewButtons);
    layout->addWidget(Text("LabelWhilePreview",
                           QStringLiteral("Note: while pressing a preview-play button, you can:")));
    layout->addWidget(
        Text("LabelPreviewCtrl",
             QStringLiteral("* use the CTRL key to boost temporarily the preview volume.")));
    layout->addWidget(
        Text("LabelPreviewShift",
             QStringLiteral(
                 "* use the SHIFT key to reduce temporarily the preview length to 1 second.")));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::BuildId3Page()
{
    QWidget* page = NewPage("TabSheetID3");
    auto* layout = new QVBoxLayout(page);
    auto* group = Named(new QGroupBox(QStringLiteral("Do you want an ID3v1 tag?")), "GroupBoxID3");
    auto* inGroup = new QVBoxLayout(group);

    // The buttons' ids are the ID3v1 codes they stand for.
    auto* buttons = new QButtonGroup(group);
    // The order in this array gives each button its id: 0 remove, 1 keep, 2 recreate. These ids
    // are the stored ID3 code, and Id3CodeRemove points at the first button.
    m_id3Buttons = {
        Named(new QRadioButton(QStringLiteral("No, remove it if present")), "RadioButtonID3Remove"),
        Named(new QRadioButton(QStringLiteral("Yes, keep it if present")), "RadioButtonID3Keep"),
        Named(
            new QRadioButton(QStringLiteral("Yes, (re)create the tag based on the MP3 file name")),
            "RadioButtonID3recreate")};
    for (int code = 0; code < int(m_id3Buttons.size()); ++code) {
        // The button group makes the three buttons exclusive and reports the checked id.
        // CollectSetting reads checkedId, and ShowSetting finds the button by id.
        buttons->addButton(m_id3Buttons[code], code);
        inGroup->addWidget(m_id3Buttons[code]);
    }
    inGroup->addWidget(
        Text("LabelNoteID3",
             QStringLiteral("Note: the MP3 file name must be in the \"artist - track name\" "
                            "format (dash separated) for this last option to work.")));

    // The first item is empty and stands for no genre. Each name is therefore one index further
    // down than its Genres().Position, so position p appears at list index p + 1.
    m_genre = DropDownList("ComboBoxID3Genre", {QString()});
    for (int number : Genres().Order)
        m_genre->addItem(QString::fromLatin1(GenreNames[number]));
    m_genre->setMaxVisibleItems(20);
    // Lets eventFilter see the list's key presses, so that Delete can clear the selection.
    m_genre->installEventFilter(this);
    // Same order as Id3Field: track, artist, album, year, genre, comment. Element i here and
    // element i of m_id3Inputs form one row.
    m_id3Boxes = {
        ThreeStateBox("CheckBoxID3UpdateTrackName", QStringLiteral("Update the track to be")),
        ThreeStateBox("CheckBoxID3UpdateArtistName", QStringLiteral("Update the artist to be")),
        ThreeStateBox("CheckBoxID3UpdateAlbumName", QStringLiteral("Update the album to be")),
        ThreeStateBox("CheckBoxID3UpdateAlbumYear", QStringLiteral("Update the album year to be")),
        ThreeStateBox("CheckBoxID3UpdateGenre", QStringLiteral("Update the genre to be")),
        ThreeStateBox("CheckBoxID3UpdateCommentName", QStringLiteral("Update the comment to be"))};
    // The inputs are of mixed types (line edits, a spin box and the genre list), so they are held
    // as plain widgets and only enabled, recoloured or focused as a group.
    m_id3Inputs = {TextBox("EditID3Track"),
                   TextBox("EditID3Artist"),
                   TextBox("EditID3Album"),
                   SpinBox("SpinEditID3Year", new BlankZeroSpinBox),
                   m_genre,
                   TextBox("EditID3Comment")};
    auto* grid = new QGridLayout;
    // Row i of the grid holds the update box in column 0 and its input in column 1; column 1 takes
    // the spare width.
    for (int i = 0; i < int(m_id3Boxes.size()); ++i) {
        grid->addWidget(m_id3Boxes[i], i, 0);
        grid->addWidget(m_id3Inputs[i], i, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
    inGroup->addLayout(grid);
    inGroup->addWidget(
        Text("LabelNoteGrayedCheckBox",
             QStringLiteral("Note: a grayed check-box means that if information is already "
                            "present, it will not be overwritten.")));
    layout->addWidget(group);

    layout->addWidget(
        FlagBox("CheckBoxKeepID3v2", QStringLiteral("Keep the ID3v2 tag if present")));
    layout->addWidget(
        Text("LabelNoteID3v2",
             QStringLiteral("Note: files saved as WAV-embedded MP3s won't have an ID3v2 tag.")));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::BuildCuePage()
{
    QWidget* page = NewPage("TabSheetCue");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Text(
        "LabelCue1",
        QStringLiteral("Zefrin can re-generate a cue files from an MP3 (ctrl-G). A cue file is "
                       "used when a big MP3 contains multiple tracks, it indicates the position "
                       "of each track within the big MP3.")));
    layout->addLayout(
        Row({Caption("LabelMinimumCueTrackLength",
                     QStringLiteral("The minimum CUE track length allowed is")),
             SpinBox("SpinEditMinimumCueTrackLength", new QSpinBox),
             Caption("LabelMinimumCueTrackLengthSeconds", QStringLiteral("seconds."))}));
    layout->addWidget(Text(
        "LabelCue2", QStringLiteral("Zefrin can split an MP3 according to a CUE file (ctrl-U).")));
    layout->addWidget(RadioItems("RadioGroupCueSplit",
                                 QStringLiteral("How should the splitting occur?"),
                                 {QStringLiteral("Save each track fully"),
                                  QStringLiteral("Limit each track to 30 seconds, centered")}));
    layout->addWidget(FlagBox("CheckBoxCueTagTracks",
                              QStringLiteral("Tag each track with the title, performer, album and "
                                             "track number of the cue file")));
    layout->addWidget(FlagBox("CheckBoxCueCdFrames",
                              QStringLiteral("Cue times count CD frames (1/75 s), as CD rippers "
                                             "write them, instead of hundredths of a second")));
    layout->addStretch(1);
    return page;
}

QWidget* OptionsWindow::BuildButtons()
{
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // Makes one named push button with a tooltip and connects its click to the given member
    // function of this dialog.
    auto button = [&](const char* name, const QString& caption, const QString& hint,
                      void (OptionsWindow::*click)()) {
        auto* made = Named(new QPushButton(caption), name);
        made->setToolTip(hint);
        // Enter on a focused button presses that button, as in a dialog.
        made->setAutoDefault(true);
        // The member pointer is captured by value, so each button calls its own handler.
        connect(made, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        layout->addWidget(made);
        return made;
    };
    button("ButtonResetDefaults", QStringLiteral("&Reset defaults"),
           QStringLiteral(
               "Change all options to their default setting. Then click on \"Apply\" or \"OK\" to "
               "confirm the changes."),
           &OptionsWindow::ButtonResetDefaultsClick);
    // The stretch pushes Apply, OK and Cancel to the right, away from Reset defaults.
    layout->addStretch(1);
    // Kept because CheckControlChange recolours and bolds this button while changes are pending.
    m_buttonApply =
        button("BitBtnApply", QStringLiteral("&Apply"),
               QStringLiteral("Turns red if any change is pending. Click Apply or Ok to validate "
                              "the changes or Cancel to forget the changes."),
               &OptionsWindow::ButtonApplyClick);
    m_buttonOK = button("ButtonOK", QStringLiteral("&Ok"),
                        QStringLiteral("Take the changes into account and close the dialog box."),
                        &OptionsWindow::ButtonOKClick);
    // OK is the default button; a press of Enter with no button in focus goes to it.
    m_buttonOK->setDefault(true);
    m_buttonCancel = button("ButtonCancel", QStringLiteral("&Cancel"),
                            QStringLiteral("Discard the changes and close the options dialog box."),
                            &OptionsWindow::ButtonCancelClick);
    return bar;
}

// ---------------------------------------------------------------------------------------------
// The settings table against the controls.

namespace {

template <class Control> Control* ControlOf(const QWidget& window, const SettingRow& row)
{
    // findChild searches all descendants by object name and returns null when no child of that
    // type has the name.
    return window.findChild<Control*>(QString::fromLatin1(row.Name));
}

} // namespace

void OptionsWindow::TagSettingsControls()
{
    // The index follows the row's position in the table; it advances for rows without a control as
    // well, so each tag always matches its row.
    int index = 0;
    for (const SettingRow& row : SettingsTable()) {
        // A row without a control on these pages is skipped here. HookChangeNotification and the
        // value transfer, by contrast, assume the control exists.
        if (QWidget* control = ControlOf<QWidget>(*this, row))
            control->setProperty(TagProperty, SettingTagBase + index);
        ++index;
    }
}

void OptionsWindow::HookChangeNotification()
{
    // Every setting control ends in the same comparison, whatever signal its type emits.
    const auto changed = [this] { CheckControlChange(); };
    for (const SettingRow& row : SettingsTable()) {
        switch (row.Kind) {
        case SettingKind::Flag:
        case SettingKind::ThreeState:
            connect(ControlOf<QCheckBox>(*this, row), &QCheckBox::stateChanged, this, changed);
            break;
        case SettingKind::Combo:
        case SettingKind::Genre:
            connect(ControlOf<QComboBox>(*this, row), &QComboBox::currentIndexChanged, this,
                    changed);
            break;
        case SettingKind::Spin:
            connect(ControlOf<QSpinBox>(*this, row), &QSpinBox::valueChanged, this, changed);
            break;
        case SettingKind::TrackBar:
            connect(ControlOf<QSlider>(*this, row), &QSlider::valueChanged, this, changed);
            break;
        case SettingKind::Text:
            connect(ControlOf<QLineEdit>(*this, row), &QLineEdit::textChanged, this, changed);
            break;
        case SettingKind::RadioIndex:
        case SettingKind::RadioFlagItem0:
        case SettingKind::RadioFlagItem1:
            connect(ControlOf<RadioGroup>(*this, row), &RadioGroup::itemIndexChanged, this,
                    changed);
            break;
        case SettingKind::Id3Code:
            // The three buttons have a handler of their own, which ends with the notification.
            connect(ControlOf<QRadioButton>(*this, row)->group(), &QButtonGroup::idToggled, this,
                    [this](int, bool checked) {
                        // idToggled fires for the button that is unchecked as well as for the one
                        // that is checked. The filter runs the handler once per change of choice.
                        if (checked)
                            RadioButtonID3Click();
                    });
            break;
        }
    }

    // The classic-theme box also has a handler of its own, which recolours the dialog at once.
    connect(m_colorClassicTheme, &QCheckBox::toggled, this,
            [this] { CheckBox_ColorClassicThemeClick(); });
    for (int i = 0; i < int(m_id3Boxes.size()); ++i) {
        // stateChanged also fires when ShowSetting sets a box, so an input's enabled state follows
        // its box whether the user or a loaded record changed it.
        connect(m_id3Boxes[i], &QCheckBox::stateChanged, this,
                [this, i] { CheckBoxID3UpdateClick(i); });
        // A box the user ticks hands the focus on to its input, ready for typing.
        connect(m_id3Boxes[i], &QCheckBox::clicked, this, [this, i] {
            QWidget* input = m_id3Inputs[i];
            // A disabled input (box unticked, or the remove button chosen) keeps the focus where
            // it is.
            if (input->isEnabled() && input->isVisible())
                input->setFocus(Qt::OtherFocusReason);
        });
    }
    // Enables or disables the sticky-button box whenever the preview mode changes.
    connect(m_previewMode, &RadioGroup::itemIndexChanged, this,
            [this] { RadioGroupPreviewModeClick(); });
}

void OptionsWindow::ShowSettings(const SettingsRecord& record)
{
    // While false, CheckControlChange does nothing, so the signals fired by each control as it is
    // set do not compare a half-loaded dialog.
    m_settingsLoaded = false;
    // Rows are loaded in table order, one at a time, each through its control's setter.
    for (const SettingRow& row : SettingsTable())
        ShowSetting(row, record);
    // The rules that follow from the values, also where a control kept its state and so
    // fired no handler.
    RadioButtonID3Click();
    // The sticky-button box is enabled according to the preview mode just loaded.
    RadioGroupPreviewModeClick();
    // -1 picks the classic colour and 0 the other; this is the same convention
    // CheckBox_ColorClassicThemeClick uses.
    SetFormColor(m_colorClassicTheme->isChecked() ? -1 : 0);
    // From here on, each control change compares the controls with the host record again.
    // showEvent and ButtonResetDefaultsClick call CheckControlChange after this, because the
    // comparisons made during loading were skipped.
    m_settingsLoaded = true;
}

void OptionsWindow::ShowSetting(const SettingRow& row, const SettingsRecord& record)
{
    // Text rows read this integer too but do not use it; their case reads the text instead.
    const int32_t value = SettingInteger(record, row);
    switch (row.Kind) {
    case SettingKind::Flag:
        // Any non-zero flag shows as ticked, matching ShownValue.
        ControlOf<QCheckBox>(*this, row)->setChecked(value != 0);
        break;
    case SettingKind::ThreeState:
        ControlOf<QCheckBox>(*this, row)->setCheckState(ThreeStateShown(value));
        break;
    case SettingKind::Combo:
        // An index beyond the list selects nothing.
        ControlOf<QComboBox>(*this, row)->setCurrentIndex(value);
        break;
    case SettingKind::Genre: {
        // A number outside the genre table, or a number without a name (position -1), leaves the
        // list with no selection at index -1, not even the empty item.
        const int position = value >= 0 && value < GenreCount ? Genres().Position[value] : -1;
        // For example, a genre at position 4 in the sorted order is selected at index 5, one past
        // the empty first item.
        ControlOf<QComboBox>(*this, row)->setCurrentIndex(position < 0 ? -1 : position + 1);
        break;
    }
    case SettingKind::Spin:
        ControlOf<QSpinBox>(*this, row)->setValue(value);
        break;
    case SettingKind::TrackBar:
        ControlOf<QSlider>(*this, row)->setValue(value);
        break;
    case SettingKind::Text:
        ControlOf<QLineEdit>(*this, row)->setText(QString::fromStdString(SettingText(record, row)));
        break;
    case SettingKind::RadioIndex:
    case SettingKind::RadioFlagItem0:
    case SettingKind::RadioFlagItem1: {
        RadioGroup* group = ControlOf<RadioGroup>(*this, row);
        // Moves the focus out of the group to the page first, but only when the group lies on the
        // page on top.
        LeaveRadioGroup(group);
        int item = value;
        // A flag row shown as two radio items. For RadioFlagItem0, a non-zero value selects item 0
        // and zero selects item 1; RadioFlagItem1 is the reverse. CollectSetting turns the chosen
        // item back into -1 or 0.
        if (row.Kind == SettingKind::RadioFlagItem0)
            item = value != 0 ? 0 : 1;
        else if (row.Kind == SettingKind::RadioFlagItem1)
            item = value != 0 ? 1 : 0;
        group->SetItemIndex(item);
        break;
    }
    case SettingKind::Id3Code: {
        QButtonGroup* buttons = ControlOf<QRadioButton>(*this, row)->group();
        // A stored code that is not 0, 1 or 2 has no button. Then no button is checked, and
        // CollectSetting gives the row's default for it.
        if (QAbstractButton* button = buttons->button(value)) {
            // On the page on top the button takes the focus as well.
            if (m_pageControl->currentWidget() == m_id3Page)
                button->setFocus(Qt::OtherFocusReason);
            button->setChecked(true);
        } else if (QAbstractButton* checked = buttons->checkedButton()) {
            // An exclusive QButtonGroup does not let its checked button be unchecked. Exclusivity
            // is switched off for that one step so that no button is left checked.
            buttons->setExclusive(false);
            checked->setChecked(false);
            buttons->setExclusive(true);
        }
        break;
    }
    }
}

void OptionsWindow::LeaveRadioGroup(QWidget* group)
{
    QWidget* page = m_pageControl->currentWidget();
    // isAncestorOf is true only for widgets inside the page, so a group on a hidden page leaves
    // the focus alone.
    if (page != nullptr && page->isAncestorOf(group))
        page->setFocus(Qt::OtherFocusReason);
}

SettingsRecord OptionsWindow::CollectSettings() const
{
    // Value-initialised so that fields not written below are zero. Every row of the table is
    // written from its control.
    SettingsRecord record{};
    for (const SettingRow& row : SettingsTable())
        CollectSetting(row, record);
    return record;
}

void OptionsWindow::CollectSetting(const SettingRow& row, SettingsRecord& record) const
{
    int32_t value = 0;
    switch (row.Kind) {
    case SettingKind::Flag:
        // A ticked box is stored as -1 and a clear one as 0; ShownValue maps a stored 1 to the
        // same -1 when comparing.
        value = ControlOf<QCheckBox>(*this, row)->isChecked() ? -1 : 0;
        break;
    case SettingKind::ThreeState:
        value = ThreeStateValue(ControlOf<QCheckBox>(*this, row)->checkState());
        break;
    case SettingKind::Combo:
        value = ControlOf<QComboBox>(*this, row)->currentIndex();
        break;
    case SettingKind::Genre: {
        const int index = ControlOf<QComboBox>(*this, row)->currentIndex();
        // Index -1 (nothing selected, for example after Delete) and index 0 (the empty item) both
        // give NoGenreNumber. Index 1 gives Order[0], the name that sorts first.
        value = index <= 0 ? NoGenreNumber : Genres().Order[index - 1];
        break;
    }
    case SettingKind::Spin: {
        // An emptied box gives 0 where 0 is a value it can hold; elsewhere the value it goes
        // back to when the user leaves it.
        const QSpinBox* spin = ControlOf<QSpinBox>(*this, row);
        // For example, a box with a range from 0 up stores 0 when emptied. A box with a range from
        // 1 up stores whatever value() still holds.
        const bool zeroAllowed = spin->minimum() <= 0 && 0 <= spin->maximum();
        value = spin->cleanText().trimmed().isEmpty() && zeroAllowed ? 0 : spin->value();
        break;
    }
    case SettingKind::TrackBar:
        value = ControlOf<QSlider>(*this, row)->value();
        break;
    case SettingKind::Text:
        // Text rows write through SetSettingText and return, so the integer write at the end is
        // skipped for them.
        SetSettingText(record, row, ControlOf<QLineEdit>(*this, row)->text().toStdString());
        return;
    case SettingKind::RadioIndex:
        value = ControlOf<RadioGroup>(*this, row)->ItemIndex();
        break;
    case SettingKind::RadioFlagItem0:
        value = ControlOf<RadioGroup>(*this, row)->ItemIndex() == 0 ? -1 : 0;
        break;
    case SettingKind::RadioFlagItem1:
        // The flag is -1 when the chosen item is the item the row kind names, and 0 for any other
        // item.
        value = ControlOf<RadioGroup>(*this, row)->ItemIndex() == 1 ? -1 : 0;
        break;
    case SettingKind::Id3Code: {
        const int checked = ControlOf<QRadioButton>(*this, row)->group()->checkedId();
        // checkedId is -1 when no button is checked; then the row's default is stored rather than
        // -1.
        value = checked < 0 ? row.Default : checked;
        break;
    }
    }
    SetSettingInteger(record, row, value);
}

void OptionsWindow::CheckControlChange()
{
    if (!m_settingsLoaded)
        return;
    // The whole record is collected and compared on each change, so the result does not depend on
    // which control fired.
    const bool pending = !ControlsShow(CollectSettings(), m_host.Settings());
    QPalette palette = m_buttonApply->palette();
    // When nothing is pending the caption goes back to black and to a normal weight.
    palette.setColor(QPalette::ButtonText, pending ? QColor(Qt::red) : QColor(Qt::black));
    m_buttonApply->setPalette(palette);
    QFont font = m_buttonApply->font();
    font.setBold(pending);
    m_buttonApply->setFont(font);
}

// ---------------------------------------------------------------------------------------------
// The buttons and the handlers of single controls.

void OptionsWindow::showEvent(QShowEvent* event)
{
    // The base handler runs first; the settings are loaded after it.
    QWidget::showEvent(event);
    // A window the system shows again (after minimising) keeps what the user was editing.
    if (event->spontaneous())
        return;
    // Each show called by the program loads the record in force. Values left in the controls by
    // Cancel, or by an Apply that was refused, are replaced here.
    ShowSettings(m_host.Settings());
    // Needed because the comparisons made while ShowSettings was loading were skipped.
    CheckControlChange();
}

void OptionsWindow::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is masked out, so the Enter key of the number pad counts as Enter.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // With Ctrl, Alt or Shift held, Escape and Enter go to the base handler instead. Only keys
    // that reach the window itself arrive here.
    if (modifiers == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            ButtonCancelClick();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Enter applies and closes the dialog as OK would; when Apply is refused, the dialog
            // stays open.
            ButtonOKClick();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

bool OptionsWindow::eventFilter(QObject* watched, QEvent* event)
{
    // ComboBoxID3GenreKeyDown: Delete clears the genre selection.
    if (watched == m_genre && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // Selecting index -1 fires currentIndexChanged, which runs the change check;
        // CollectSetting then stores NoGenreNumber.
        m_genre->setCurrentIndex(-1);
        // Returning true keeps the Delete key from reaching the list.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void OptionsWindow::ButtonResetDefaultsClick()
{
    // Only the controls change; nothing reaches the host until Apply or OK. Apply then turns red
    // wherever the defaults differ from the record in force.
    ShowSettings(DefaultSettings());
    CheckControlChange();
}

bool OptionsWindow::ApplyControls()
{
    // The host decides whether the record can be put in force now; on false, nothing was applied.
    const bool applied = m_host.ApplySettings(CollectSettings());
    // The controls show the record now in force: a reading of the open file that Apply caused
    // may have changed it (the added silence reset at each opening), and OK must not put the
    // dialog's older values back.
    if (applied)
        ShowSettings(m_host.Settings());
    // After a refusal, this keeps Apply red, because the edits are still pending.
    CheckControlChange();
    return applied;
}

void OptionsWindow::ButtonApplyClick()
{
    // The result is not needed here: a refused Apply leaves the edits and the red button as they
    // were.
    ApplyControls();
}

void OptionsWindow::ButtonOKClick()
{
    // Edits that could not be applied are never dropped by closing the dialog over them.
    if (ApplyControls())
        hide();
}

// Closing does not reset the controls; the next call to show reloads them in showEvent.
void OptionsWindow::ButtonCancelClick()
{
    // The controls keep the discarded values until the next show loads the record again.
    hide();
}

void OptionsWindow::ButtonLanguageClick()
{
    // Modal, so this call returns only when the language dialog has been closed.
    m_host.ShowLanguageDialog();
}

void OptionsWindow::SetFormColor(int32_t colorClassicTheme)
{
    QPalette palette = this->palette();
    // FormColorFor turns the -1/0 choice into a colour, and the Window role paints the dialog's
    // background with it.
    palette.setColor(QPalette::Window, ToQColor(FormColorFor(colorClassicTheme)));
    setPalette(palette);
}

void OptionsWindow::RepaintPageControl()
{
    // Schedules a repaint of the tab widget, so the pages are redrawn after the colour change.
    if (m_pageControl != nullptr)
        m_pageControl->update();
}

void OptionsWindow::CheckBox_ColorClassicThemeClick()
{
    // The dialog follows the box at once; the other windows at Apply.
    SetFormColor(m_colorClassicTheme->isChecked() ? -1 : 0);
    // The new colour is also repainted on the pages.
    RepaintPageControl();
    // The box is a setting as well, so toggling it may make a change pending.
    CheckControlChange();
}

void OptionsWindow::RadioButtonID3Click()
{
    const bool loaded = m_settingsLoaded;
    // Cleared for the six box handlers below, so only the one check at the end compares the
    // record. The earlier value is restored afterwards, so a call made during ShowSettings keeps
    // loading silenced.
    m_settingsLoaded = false;
    // Keep (id 1), recreate (id 2) and no checked button all leave the boxes enabled; only remove
    // disables them.
    const bool boxesEnabled = !m_id3Buttons[Id3CodeRemove]->isChecked();
    for (QCheckBox* box : m_id3Boxes)
        box->setEnabled(boxesEnabled);
    // Reapplies each box's rule after the boxes' enabled state changed. Disabling a box does not
    // change its check state, so stateChanged does not run these rules by itself.
    for (Id3Field field : Id3RuleOrder)
        CheckBoxID3UpdateClick(field);
    m_settingsLoaded = loaded;
    // When called from ShowSettings, m_settingsLoaded is false again by this point, so this check
    // returns at once.
    CheckControlChange();
}

void OptionsWindow::CheckBoxID3UpdateClick(int which)
{
    QCheckBox* box = m_id3Boxes[which];
    QWidget* input = m_id3Inputs[which];
    // A ticked or grayed box on an enabled row enables its input. For example, after remove is
    // chosen, every box is disabled, so all six inputs are disabled whatever their boxes show.
    const bool enabled = box->isEnabled() && box->checkState() != Qt::Unchecked;
    input->setEnabled(enabled);
    QPalette palette = input->palette();
    // An enabled input goes back to the application palette's base colour; a disabled one gets
    // ClassicFormColor as its background.
    palette.setColor(QPalette::Base, enabled ? QApplication::palette(input).color(QPalette::Base)
                                             : ToQColor(ClassicFormColor));
    input->setPalette(palette);
    CheckControlChange();
}

void OptionsWindow::RadioGroupPreviewModeClick()
{
    // Sticky buttons need the internal decoder, which tells when the clip ends.
    m_stickyPreviewButtons->setEnabled(m_previewMode->ItemIndex() == 0);
    // The preview mode is a setting, so changing it may make a change pending.
    CheckControlChange();
}

} // namespace zefrin
