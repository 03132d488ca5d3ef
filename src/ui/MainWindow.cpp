#include "MainWindow.h"

#include "Dialogs.h"
#include "StartupLanguage.h"
#include "TimeSpin.h"
#include "WindowPlacement.h"
#include "core/Errors.h"
#include "core/FrameHeader.h"
#include "edit/Fades.h"
#include "platform/Mp3FrameDecoder.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "platform/mpris/PlayerLink.h"
#include "settings/AppTables.h"
#include "settings/SettingsTable.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace zefrin {

namespace {

const QString ProductName = QStringLiteral("Zefrin");
const QString ProgramVersion = QStringLiteral("3.07 beta");
const QString OpenFilter = QStringLiteral(
    "MP3 files (*.mp3)|*.mp3|MP2 files (*.mp2)|*.mp2|MPEG files (*.mpg;*.mpeg)|*.mpg;*.mpeg|"
    "WAV embedded MP3 files (*.wav)|*.wav|Any file (*.*)|*.*");
const QString SaveFilter =
    QStringLiteral("MP3 files (*.mp3)|*.mp3|WAV embedded MP3 files (*.wav)|*.wav");
constexpr int SaveFilterWav = 2;
constexpr int ProgressBarMaximum = 62;

// Where the window stands when the store holds no position.
constexpr WindowPosition DesignPosition{296, 839};
const std::string FormMain = "FormMain";
const std::string ControlTrimActivePage = "ControlTrimActivePage";

// The availability classes of the controls (their "tag"): 0 and 1 need an opened file, 2 and
// 3 an opened MPEG Layer III file, 4 are never switched. Odd classes keep their texts out of
// the language files.
constexpr int TagFileOpen = 0;
constexpr int TagFileOpenFixedText = 1;
constexpr int TagLayerIII = 2;
constexpr int TagLayerIIIFixedText = 3;
constexpr int TagAlways = 4;

template <class Control> Control* Named(Control* control, const char* name, int tag)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setProperty("tag", tag);
    return control;
}

QLabel* Panel(const char* name, const QString& text, int tag)
{
    auto* panel = Named(new QLabel(text), name, tag);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

// The warnings and questions of the commands, as message boxes.
class WindowQuestions final : public SessionQuestions
{
  public:
    WindowQuestions(Dialogs& dialogs, QWidget* parent)
        : m_dialogs(dialogs)
        , m_parent(parent)
    {
    }
    bool Confirm(Question, const std::string& text) override
    {
        // A question asked while the wait cursor shows gets the arrow back for its answer.
        const bool waiting = QApplication::overrideCursor() != nullptr;
        if (waiting)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
        const auto restore = qScopeGuard([waiting] {
            if (waiting)
                QApplication::restoreOverrideCursor();
        });
        return m_dialogs.Message(m_parent, QMessageBox::Warning, ProductName,
                                 QString::fromStdString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }
    void Warn(const std::string& text) override
    {
        m_dialogs.Message(m_parent, QMessageBox::Warning, ProductName, QString::fromStdString(text),
                          QMessageBox::Ok);
    }

  private:
    Dialogs& m_dialogs;
    QWidget* m_parent;
};

// Sets a flag for as long as the window moves its own controls.
class ShowingScope
{
  public:
    explicit ShowingScope(bool& flag)
        : m_flag(flag)
        , m_old(flag)
    {
        flag = true;
    }
    ~ShowingScope() { m_flag = m_old; }
    ShowingScope(const ShowingScope&) = delete;
    ShowingScope& operator=(const ShowingScope&) = delete;

  private:
    bool& m_flag;
    bool m_old;
};

// The black fade image beside a fade track bar: four 11-pixel bands, from no fade at the top
// to the slowest at the bottom, each drawn as its ramp. A click picks the band's position.
class FadeImage final : public QLabel
{
  public:
    FadeImage(bool fadeIn, std::function<void(int)> picked)
        : m_picked(std::move(picked))
    {
        QPixmap image(19, 43);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        const int widths[] = {0, 4, 10, 18};
        for (int band = 0; band < 4; ++band) {
            const int top = band * 11 + 1;
            const int bottom = top + 8;
            const int width = widths[band];
            const int from = fadeIn ? 0 : 18 - width;
            if (width == 0)
                painter.drawLine(0, top, 18, top);
            else if (fadeIn)
                painter.drawLine(from, bottom, from + width, top);
            else
                painter.drawLine(from, top, from + width, bottom);
            painter.drawLine(fadeIn ? from + width : 0, top, fadeIn ? 18 : from, top);
        }
        painter.end();
        setPixmap(image);
        setFixedSize(image.size());
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (isEnabled())
            m_picked(int(event->position().y()));
    }

  private:
    std::function<void(int)> m_picked;
};

} // namespace

MainWindow::MainWindow(Dialogs& dialogs)
    : m_dialogs(dialogs)
    , m_dialogTexts{tr("Open an MP3 file"), OpenFilter, QString(), SaveFilter}
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(ProductName + QLatin1Char(' ') + ProgramVersion);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    BuildControls();
    BuildMenu();
    m_pump = std::make_unique<WindowEventPump>(*m_progressBar);
    MakeSession();
    BuildOverview();
    MakePlayerLink();

    try {
        m_store = std::make_unique<UserSettingsStore>();
    } catch (const Error&) {
        // The window still works; the settings keep their defaults and nothing is saved.
    }
    move(DesignPosition.Left, DesignPosition.Top);
    if (m_store) {
        RestoreWindowPlacement(*this, m_store.get(), FormMain);
        const int page = m_store->ReadInteger(SettingsSection, ControlTrimActivePage, 0);
        m_pageControlTrim->setCurrentIndex(page == 1 ? 1 : 0);
    }

    qApp->installEventFilter(this);
    m_translator = std::make_unique<Translator>(*this);
    m_windows = std::make_unique<SecondaryWindows>(
        *this, m_store.get(), windowTitle(),
        [this] { return Settings().CheckBox_ColorClassicTheme; }, *m_translator, m_dialogs);
    m_translator->RecordBuiltInTexts();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // The secondary windows put their positions into the store before it is flushed.
    m_windows.reset();
    if (!m_store)
        return;
    try {
        SaveWindowPlacement(*this, m_store.get(), FormMain);
        m_store->WriteInteger(SettingsSection, ControlTrimActivePage,
                              m_pageControlTrim->currentIndex());
        m_store->Flush();
    } catch (const Error&) {
        // Nothing is left to show the failure in.
    }
}

void MainWindow::MakeSession()
{
    // The stored settings come at the first activation.
    const SettingsRecord defaults = DefaultSettings();
    m_session = std::make_unique<EditSession>(
        defaults, m_texts, *m_pump, std::make_unique<Mp3FrameDecoder>(), FrameTableCapacity);
    m_session->Trim().SetChangeHandler([this](TrimValue) { ShowTrim(); });
}

void MainWindow::UseSettings(const SettingsRecord& settings)
{
    m_session->ReplaceSettings(settings);
}

void MainWindow::ApplyStartupLanguage()
{
    FindStartupLanguage(*m_translator, m_store.get());
    ShowLanguageHint(m_store.get(), m_dialogs, this,
                     [](const QUrl& url) { QDesktopServices::openUrl(url); });
}

void MainWindow::LanguageApplied()
{
    if (!m_session->IsOpen())
        m_editName->setText(
            QString::fromStdString(m_texts.MessageStrings[MessageStringNoFileOpened]));
    FitMenuBar();
}

void MainWindow::FitMenuBar()
{
    QMenuBar* bar = menuBar();
    const QList<QAction*> items = bar->actions();
    if (items.isEmpty() || bar->isNativeMenuBar())
        return;
    // The items' places in one row however wide it gets; the last one's end is the width needed.
    const int needed = bar->actionGeometry(items.last()).right() + 1 +
                       bar->style()->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, bar) +
                       2 * bar->style()->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, bar);
    const QMargins margins = centralWidget()->layout()->contentsMargins();
    // The progress bar spans the window: its least width sets the window's.
    m_progressBar->setMinimumWidth(needed - margins.left() - margins.right());
    centralWidget()->layout()->activate();
    layout()->activate();
}

void MainWindow::WriteEnglishTemplateFile()
{
    try {
        m_translator->WriteEnglishTemplate();
    } catch (const std::exception& error) {
        ShowError(m_dialogs, this, error.what());
    }
}

void MainWindow::ExportSettingsFile()
{
    Command([&] { ExportSettings(Settings(), SettingsExportPath()); });
}

void MainWindow::ImportSettingsFile()
{
    // An analysis in progress works with the record it started with.
    if (m_session->Busy()) {
        m_dialogs.Beep();
        return;
    }
    std::vector<SettingAdjustment> adjustments;
    Command([&] {
        SettingsRecord settings = Settings();
        adjustments = ImportSettings(settings, SettingsExportPath());
        UseSettings(settings);
    });
    if (adjustments.empty())
        return;
    QStringList lines;
    for (const SettingAdjustment& adjustment : adjustments)
        lines << QString::fromStdString(AdjustmentText(adjustment));
    m_dialogs.Message(this, QMessageBox::Warning, ProductName, lines.join(QLatin1Char('\n')),
                      QMessageBox::Ok);
}

void MainWindow::BuildControls()
{
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);

    m_progressBar = Named(new QProgressBar, "ProgressBar", TagFileOpen);
    m_progressBar->setRange(0, ProgressBarMaximum);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(9);
    layout->addWidget(m_progressBar);

    m_editName = Named(new QLineEdit, "EditName", TagFileOpen);
    m_editName->setReadOnly(true);
    m_editName->setFrame(false);
    QFont nameFont = m_editName->font();
    nameFont.setPixelSize(13);
    m_editName->setFont(nameFont);
    layout->addWidget(m_editName);

    layout->addWidget(BuildInformation());
    layout->addWidget(BuildTrim());
    layout->addWidget(BuildVolume());

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setInterval(500);

    setCentralWidget(central);
}

QWidget* MainWindow::BuildInformation()
{
    auto* group = Named(new QGroupBox(tr("Information")), "GroupBoxInfo", TagFileOpen);
    auto* grid = new QGridLayout(group);
    auto field = [&](const char* labelName, const QString& caption, int labelTag,
                     const char* editName, int row, int column) {
        grid->addWidget(Named(new QLabel(caption), labelName, labelTag), row, column);
        auto* edit = Named(new QLineEdit, editName, TagFileOpen);
        edit->setReadOnly(true);
        grid->addWidget(edit, row, column + 1);
        return edit;
    };
    m_editBitrate = field("LabelBitrate", tr("Bitrate:"), TagFileOpen, "EditBitrate", 0, 0);
    m_editEnding = field("LabelEnding", tr("Ending:"), TagFileOpen, "EditEnding", 0, 2);
    m_editType = field("LabelType", tr("Type:"), TagFileOpen, "EditType", 1, 0);
    m_editLength = field("LabelLength", tr("Length:"), TagFileOpen, "EditLength", 1, 2);
    m_editId3 = field("LabelID3", tr("ID3:"), TagFileOpenFixedText, "EditID3", 2, 0);
    m_editCrc = field("LabelCRC", tr("CRC:"), TagFileOpenFixedText, "EditCRC", 2, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    // Room for the longest texts the fields show, in the window's font.
    const QFontMetrics metrics(m_editType->font());
    m_editType->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("MPEG 2.5 layer III 11025Hz - joint-stereo")) +
        12);
    m_editBitrate->setMinimumWidth(
        metrics.horizontalAdvance(QStringLiteral("VBR+ (320.0 Kbps average)")) + 12);

    auto* advanced =
        Named(new QPushButton(tr("Ad&vanced info...")), "ButtonAdvancedInfo", TagAlways);
    connect(advanced, &QPushButton::clicked, this, [this] { ButtonAdvancedInfoClick(); });
    grid->addWidget(advanced, 3, 2, 1, 2);
    return group;
}

QWidget* MainWindow::BuildTrim()
{
    auto* group =
        Named(new QGroupBox(tr("How much do you want to trim?")), "GroupBoxTrim", TagFileOpen);
    auto* layout = new QVBoxLayout(group);

    m_pageControlTrim = new QTabWidget;
    m_pageControlTrim->setObjectName(QStringLiteral("PageControlTrim"));
    auto* timePage = new QWidget;
    timePage->setObjectName(QStringLiteral("TabSheetTime"));
    auto* framePage = new QWidget;
    framePage->setObjectName(QStringLiteral("TabSheetFrame"));
    m_pageControlTrim->addTab(timePage, tr("time"));
    m_pageControlTrim->addTab(framePage, tr("frame"));
    layout->addWidget(m_pageControlTrim);

    const QString rows[4] = {tr("from the beginning:"), tr("from the end:"), tr("end position"),
                             tr("duration")};
    const char* rowLabelNames[2][4] = {
        {"LabelTimeBegin", "LabelTimeEnd", "LabelTimeEndP", "LabelTimeDuration"},
        {"LabelFrameBegin", "LabelFrameEnd", "LabelFrameEndP", "LabelFrameDuration"}};
    const char* timeSpinNames[4] = {"TimeSpin_S_begin", "TimeSpin_S_end", "TimeSpin_S_endP",
                                    "TimeSpin_S_Duration"};
    const char* frameSpinNames[4] = {"SpinEdit_F_begin", "SpinEdit_F_end", "SpinEdit_F_endP",
                                     "SpinEdit_F_duration"};
    const char* timeLabelNames[4] = {"LabelBeginTime", "LabelEndTime", "LabelEndP",
                                     "LabelDurationTime"};

    auto* timeGrid = new QGridLayout(timePage);
    auto* frameGrid = new QGridLayout(framePage);
    for (int i = 0; i < 4; ++i) {
        const TrimValue which = TrimValue(i);
        timeGrid->addWidget(Named(new QLabel(rows[i]), rowLabelNames[0][i], TagFileOpen), i, 0);
        m_timeSpins[i] = Named(new TimeSpin, timeSpinNames[i], TagFileOpen);
        timeGrid->addWidget(m_timeSpins[i], i, 1);
        connect(m_timeSpins[i], &TimeSpin::changed, this,
                [this, which](TimeSpin* spin) { TimeSpinChanged(which, spin->Value()); });

        frameGrid->addWidget(Named(new QLabel(rows[i]), rowLabelNames[1][i], TagFileOpen), i, 0);
        m_frameSpins[i] = Named(new QSpinBox, frameSpinNames[i], TagFileOpen);
        m_frameSpins[i]->setRange(0, 0);
        // Six digits hold the frame count of any file the window opens.
        m_frameSpins[i]->setMinimumWidth(
            m_frameSpins[i]->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 24);
        frameGrid->addWidget(m_frameSpins[i], i, 1);
        connect(m_frameSpins[i], &QSpinBox::valueChanged, this,
                [this, which](int frames) { TrimSpinChanged(which, frames); });
        m_timeLabels[i] = Named(new QLabel, timeLabelNames[i], TagFileOpenFixedText);
        m_timeLabels[i]->setMinimumWidth(
            m_timeLabels[i]->fontMetrics().horizontalAdvance(QStringLiteral("(0000.00s)")));
        frameGrid->addWidget(m_timeLabels[i], i, 2);
    }

    auto* row = new QHBoxLayout;
    auto* trimSilence = Named(new QPushButton(tr("A&uto")), "ButtonTrimSilence", TagFileOpen);
    connect(trimSilence, &QPushButton::clicked, this, [this] { ButtonTrimSilenceClick(); });
    row->addWidget(trimSilence);

    m_testBegin = Named(new QPushButton(QStringLiteral("[>")), "BitBtnTestBegin", TagFileOpen);
    m_testEnd = Named(new QPushButton(QStringLiteral("<]")), "BitBtnTestEnd", TagFileOpen);
    // Their hints describe one preview mode: ApplyDisplayOptions shows them only in that mode.
    m_testBegin->setProperty("hint", tr("Preview-beginning (plays a few seconds starting from "
                                        "the trimming point)"));
    m_testEnd->setProperty("hint",
                           tr("Preview-end (plays a few seconds up to the trimming point)"));
    for (QPushButton* button : {m_testBegin, m_testEnd}) {
        button->setCheckable(true);
        // One group in which at most one is down and both may be up.
        connect(button, &QPushButton::toggled, this, [this, button](bool down) {
            QPushButton* other = button == m_testBegin ? m_testEnd : m_testBegin;
            if (down && other->isChecked())
                other->setChecked(false);
        });
        row->addWidget(button);
    }
    connect(m_testBegin, &QPushButton::clicked, this, [this] { BitBtnTestBeginClick(); });
    connect(m_testEnd, &QPushButton::clicked, this, [this] { BitBtnTestEndClick(); });
    BuildPlayerLinkButtons(row);
    row->addStretch();
    m_labelSpaceSaved =
        Named(new QLabel(QStringLiteral("0.0KB")), "LabelSpaceSaved", TagFileOpenFixedText);
    row->addWidget(m_labelSpaceSaved);
    layout->addLayout(row);
    return group;
}

QWidget* MainWindow::BuildVolume()
{
    auto* group = Named(new QGroupBox(tr("Volume control")), "GroupBoxAmplification", TagFileOpen);
    auto* layout = new QHBoxLayout(group);

    auto* left = new QVBoxLayout;
    m_amplification = Named(new QSlider(Qt::Horizontal), "TrackBarAmplification", TagLayerIII);
    m_amplification->setRange(-AmplificationLimit, AmplificationLimit);
    m_amplification->setPageStep(1);
    m_amplification->setTickInterval(2);
    m_amplification->setTickPosition(QSlider::TicksBelow);
    left->addWidget(m_amplification);

    auto* scale = new QHBoxLayout;
    const std::pair<const char*, QString> scaleLabels[] = {{"Label_12dB", QStringLiteral("-12")},
                                                           {"Label_6dB", QStringLiteral("-6")},
                                                           {"Label0dB", QStringLiteral("0dB")},
                                                           {"Label6dB", QStringLiteral("+6")},
                                                           {"Label12dB", QStringLiteral("+12")}};
    for (const auto& [name, text] : scaleLabels) {
        if (scale->count() > 0)
            scale->addStretch();
        scale->addWidget(Named(new QLabel(text), name, TagLayerIIIFixedText));
    }
    left->addLayout(scale);

    auto* row = new QHBoxLayout;
    auto* autoVolume = Named(new QPushButton(tr("Au&to")), "ButtonAutoVolume", TagLayerIII);
    connect(autoVolume, &QPushButton::clicked, this, [this] { ButtonAutoVolumeClick(); });
    row->addWidget(autoVolume);
    m_panelVolume = Panel("PanelVolume", QStringLiteral("0.0dB"), TagLayerIII);
    m_panelVolumeMax = Panel("PanelVolumeMax", QStringLiteral("0.0dB"), TagLayerIII);
    row->addWidget(m_panelVolume);
    row->addWidget(m_panelVolumeMax);
    // Not in the layout: it stands under the amplification bar, at the proposed position.
    m_panelVolumeNormalization = Named(new QWidget(group), "PanelVolumeNormalization", TagFileOpen);
    m_panelVolumeNormalization->setFixedSize(2, 6);
    m_panelVolumeNormalization->setAutoFillBackground(true);
    QPalette maroon = m_panelVolumeNormalization->palette();
    maroon.setColor(QPalette::Window, QColor(128, 0, 0));
    m_panelVolumeNormalization->setPalette(maroon);
    m_panelVolumeNormalization->hide();
    left->addLayout(row);
    layout->addLayout(left, 1);

    auto fade = [&](const char* groupName, const QString& title, const QString& hint,
                    const char* barName, const char* imageName, bool fadeIn) {
        auto* fadeGroup = Named(new QGroupBox(title), groupName, TagLayerIII);
        fadeGroup->setToolTip(hint);
        auto* fadeLayout = new QHBoxLayout(fadeGroup);
        auto* bar = Named(new QSlider(Qt::Vertical), barName, TagFileOpen);
        bar->setRange(0, FadePositionLimit);
        bar->setPageStep(1);
        bar->setTickInterval(11);
        bar->setTickPosition(QSlider::TicksRight);
        bar->setFixedHeight(64);
        bar->setToolTip(QString::fromStdString(FadeTrackBarHint(0)));
        // A click on the image picks the band's position; the bar keeps it within its range.
        auto* image = Named(new FadeImage(fadeIn, [bar](int y) { bar->setValue(y / 11 * 11); }),
                            imageName, TagFileOpen);
        fadeLayout->addWidget(image, 0, Qt::AlignTop);
        fadeLayout->addWidget(bar, 0, Qt::AlignHCenter);
        layout->addWidget(fadeGroup);
        connect(bar, &QSlider::valueChanged, this, [this, bar](int position) {
            bar->setToolTip(QString::fromStdString(FadeTrackBarHint(position)));
            VolumeChanged();
        });
        return bar;
    };
    m_fadeIn = fade("GroupBoxFadeIn", tr("Fade-in"),
                    tr("Fades the beginning of your track. Choose between 1. no fade, 2. "
                       "fast/steep, 3. medium, and 4. long/slow fade."),
                    "TrackBarFadeIn", "ImageFadeInBlack", true);
    m_fadeOut = fade("GroupBoxFadeOut", tr("Fade-out"),
                     tr("Fades the end of your track. Choose between 1. no fade, 2. fast/steep, "
                        "3. medium, and 4. long/slow fade."),
                     "TrackBarFadeOut", "ImageFadeOutBlack", false);
    connect(m_amplification, &QSlider::valueChanged, this, [this] { VolumeChanged(); });
    return group;
}

void MainWindow::BuildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    auto item = [&](const char* name, const QString& text, void (MainWindow::*handler)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        bar->addAction(action);
        return action;
    };
    m_menuOpen = item("MenuOpen", tr("&Open"), &MainWindow::MenuOpenClick);
    m_menuSave = item("MenuSave", tr("&Save!"), &MainWindow::MenuSaveClick);
    m_menuSaveAs = item("MenuSaveAs", tr("Save &As"), &MainWindow::MenuSaveAsClick);
    m_menuClose = item("MenuClose", tr("&Close"), &MainWindow::MenuCloseClick);
    item("MenuOptions", tr("O&ptions"), &MainWindow::MenuOptionsClick);
    item("MenuAbout", tr("A&bout"), &MainWindow::MenuAboutClick);
    item("MenuExit", tr("E&xit!"), &MainWindow::MenuExitClick);

    // A fixed border: the controls' own sizes decide the window's, whenever they change.
    centralWidget()->layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The size is known from here on: the restored position is checked against it.
    adjustSize();
}

bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        OpenStartupFile();
    }
    return handled;
}

void MainWindow::OpenStartupFile()
{
    // The file named on the command line opens once the window is activated and painted, so
    // the user sees the window while it is read.
    if (!m_activated || !m_painted || m_startupFile.isEmpty())
        return;
    const QString fileName = std::exchange(m_startupFile, QString());
    QTimer::singleShot(0, this, [this, fileName] {
        QElapsedTimer clock;
        clock.start();
        OpenSelectedFile(fileName);
        emit startupFileDone(double(clock.nsecsElapsed()) / 1e6);
    });
}

void MainWindow::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    if (m_store) {
        try {
            SettingsRecord settings = Settings();
            ReadSettings(settings, *m_store);
            UseSettings(settings);
        } catch (const Error& error) {
            ShowError(m_dialogs, this, error.what());
        }
    }
    ApplyColour();
    for (TimeSpin* spin : {m_timeSpins[0], m_timeSpins[1], m_timeSpins[3]})
        spin->Clear();
    RefreshTrimControls();
    ApplyDisplayOptions();
    m_amplification->setValue(Settings().TrackBarDefaultAmplification);
    SizeTrimTabs();

    // The first hourglass of a run loads the cursor from the desktop's theme, which takes tens
    // of milliseconds on X; done once now, while nothing waits, the first opening starts at once.
    QTimer::singleShot(0, this, [] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
    });
    OpenStartupFile();
}

void MainWindow::SizeTrimTabs()
{
    // The two tabs share the page control's width; their height grows with the screen's
    // resolution (18 pixels at 96 dpi) and never below what the font needs.
    const int width = m_pageControlTrim->width() / 2 - 2;
    const int height =
        std::max((18 * logicalDpiY() + 48) / 96, m_pageControlTrim->fontMetrics().height() + 6);
    m_pageControlTrim->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab { width: %1px; height: %2px; }").arg(width).arg(height));
}

void MainWindow::ApplyDisplayOptions()
{
    const bool onTop = Settings().CheckBoxStayOnTop != 0;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        // A new flag takes a new native window: shown again where it was.
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            show();
    }
    const bool describePreview = Settings().RadioGroupPreviewPlaysWhat == 0;
    for (QPushButton* button : {m_testBegin, m_testEnd})
        button->setToolTip(describePreview ? button->property("hint").toString() : QString());
    for (TimeSpin* spin : m_timeSpins)
        spin->SetResetOnEnable(Settings().CheckBoxResetTrimmingPointsWhenOpen != 0);
}

void MainWindow::ApplyColour()
{
    const FormColor color = FormColorFor(Settings().CheckBox_ColorClassicTheme);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(color.Red, color.Green, color.Blue));
    setPalette(palette);
}

bool MainWindow::ApplySettings(const SettingsRecord& record)
{
    // An analysis in progress keeps the record it started with; the dialog's Apply caption
    // stays red, the change pending.
    CommandOutcome outcome = CommandOutcome::Done;
    Command([&] {
        WindowQuestions questions(m_dialogs, this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        outcome = m_session->ApplySettings(record, questions);
    });
    if (outcome == CommandOutcome::Busy) {
        m_dialogs.Beep();
        return false;
    }
    if (m_store) {
        try {
            WriteSettings(record, *m_store);
            m_store->Flush();
        } catch (const Error& error) {
            ShowError(m_dialogs, this, error.what());
        }
    }
    ApplyDisplayOptions();
    ShowTrimValues();
    ApplyColour();
    for (ColouredWindow* window : {static_cast<ColouredWindow*>(m_windows->AdvancedInfo.get()),
                                   static_cast<ColouredWindow*>(m_windows->About.get())})
        if (window->isVisible())
            window->ApplyColour();
    return true;
}

void MainWindow::ShowLanguageDialog()
{
    QWidget& language = *m_windows->Language;
    language.setWindowModality(Qt::ApplicationModal);
    language.show();
    language.activateWindow();
}

void MainWindow::Command(const std::function<void()>& command)
{
    std::string failure;
    try {
        command();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    RefreshTrimControls();
    if (!failure.empty())
        ShowError(m_dialogs, this, failure);
}

void MainWindow::RefreshTrimControls()
{
    const bool open = m_session->IsOpen();
    const bool layer3 = m_session->VolumeEditable();
    {
        ShowingScope showing(m_showing);
        for (QWidget* control : findChildren<QWidget*>()) {
            const QVariant tag = control->property("tag");
            if (!tag.isValid() || qobject_cast<QGroupBox*>(control) != nullptr ||
                tag.toInt() == TagAlways)
                continue;
            const bool enabled = open && ((tag.toInt() & TagLayerIII) == 0 || layer3);
            if (control->testAttribute(Qt::WA_Disabled) != enabled)
                continue;
            if (auto* spin = qobject_cast<TimeSpin*>(control))
                spin->SetEnabled(enabled);
            else
                control->setEnabled(enabled);
        }
    }
    m_menuOpen->setEnabled(!open);
    m_menuSave->setEnabled(open);
    m_menuSaveAs->setEnabled(open);
    m_menuClose->setEnabled(open);
    RunPlayerLinkTimer(open);
    ShowFileInformation();
    ShowTrim();
    ShowVolume();
    ShowOverview();
}

void MainWindow::ShowFileInformation()
{
    // The Advanced info pages may list thousands of entries: redrawn only when they change.
    if (m_session->InformationRevision() != m_advancedInfoRevision) {
        m_advancedInfoRevision = m_session->InformationRevision();
        if (m_session->IsOpen())
            m_windows->AdvancedInfo->ShowFileInformation(m_session->Opened().Display);
        else
            m_windows->AdvancedInfo->Clear();
    }
    if (!m_session->IsOpen()) {
        m_editName->deselect();
        if (m_editName->text().isEmpty())
            m_editName->setText(
                QString::fromStdString(m_texts.MessageStrings[MessageStringNoFileOpened]));
        for (QLineEdit* edit : {m_editType, m_editLength, m_editId3, m_editCrc, m_editBitrate})
            edit->clear();
        m_progressBar->setValue(0);
        m_panelVolumeNormalization->hide();
        return;
    }
    const OpenResult& opened = m_session->Opened();
    const FileInformation& info = opened.Display;
    m_editName->setText(QString::fromStdString(opened.EditName));
    m_editBitrate->setText(QString::fromStdString(info.EditBitrate));
    m_editType->setText(QString::fromStdString(info.EditType));
    m_editLength->setText(QString::fromStdString(info.EditLength));
    m_editId3->setText(QString::fromStdString(info.EditID3));
    m_editCrc->setText(QString::fromStdString(info.EditCRC));
    m_editEnding->setText(QString::fromStdString(info.EditEnding));
    QPalette palette = m_editEnding->palette();
    palette.setColor(QPalette::Text, m_session->Model().Info.EndingAbrupt
                                         ? QColor(Qt::red)
                                         : m_editBitrate->palette().color(QPalette::Text));
    m_editEnding->setPalette(palette);
}

void MainWindow::ShowTrim()
{
    ShowTrimValues();
    // Trimming the beginning of an mp3PRO stream: warned once per opened file.
    if (m_session->Trim().TakeMp3ProWarning())
        m_dialogs.Message(
            this, QMessageBox::Warning, ProductName,
            QString::fromStdString(JoinMessageLines(m_texts.MessageDlg_mp3PROwarning)),
            QMessageBox::Ok);
}

void MainWindow::ShowTrimValues()
{
    ShowingScope showing(m_showing);
    const TrimControls& trim = m_session->Trim();
    const int frameCount = std::max(m_session->Model().Info.FrameCount, 0);
    const int seconds = int(m_session->Model().DurationSeconds);
    for (int i = 0; i < 4; ++i) {
        const TrimValue which = TrimValue(i);
        m_frameSpins[i]->setMaximum(frameCount);
        m_timeSpins[i]->SetMaxValue(seconds);
        if (trim.Value(which) < 0) {
            m_frameSpins[i]->clear();
        } else {
            m_frameSpins[i]->setValue(trim.Value(which));
            m_timeSpins[i]->SetValue(int(trim.Seconds(which)));
        }
        m_timeLabels[i]->setText(QString::fromStdString(trim.Label(which)));
    }
    m_labelSpaceSaved->setText(QString::fromStdString(m_session->State().SpaceSavedText));
}

void MainWindow::ShowVolume()
{
    ShowingScope showing(m_showing);
    const EditControls controls = m_session->Controls();
    m_amplification->setValue(controls.Amplification);
    m_fadeIn->setValue(controls.FadeIn);
    m_fadeOut->setValue(controls.FadeOut);
    m_panelVolume->setText(QString::fromStdString(AmplificationText(controls.Amplification)));
    const NormalisationShown& normalisation = m_session->Normalisation();
    if (!normalisation.PanelVolumeMax.empty())
        m_panelVolumeMax->setText(QString::fromStdString(normalisation.PanelVolumeMax));
    if (normalisation.MarkerShown && m_session->IsOpen()) {
        const QRect bar = m_amplification->geometry();
        m_panelVolumeNormalization->move(NormalisationMarkerLeft(bar.left(), bar.width(),
                                                                 logicalDpiX(),
                                                                 normalisation.MarkerPosition),
                                         bar.bottom() + 1);
        m_panelVolumeNormalization->raise();
        m_panelVolumeNormalization->show();
    } else {
        m_panelVolumeNormalization->hide();
    }
}

void MainWindow::TrimSpinChanged(TrimValue which, int frames)
{
    if (m_showing)
        return;
    Command([&] { m_session->Trim().SetFrames(which, frames); });
}

void MainWindow::TimeSpinChanged(TrimValue which, int seconds)
{
    if (m_showing)
        return;
    Command([&] { m_session->Trim().SetSeconds(which, uint32_t(std::max(seconds, 0))); });
}

void MainWindow::VolumeChanged()
{
    if (m_showing)
        return;
    Command([&] {
        m_session->SetVolume(m_amplification->value(), m_fadeIn->value(), m_fadeOut->value());
    });
}

void MainWindow::MenuOpenClick()
{
    if (m_session->IsOpen() || m_session->Busy())
        return;
    const QString folder =
        Settings().CheckBoxFileOpenInCurrentDirectory != 0 ? QStringLiteral(".") : QString();
    const std::optional<QString> chosen = m_dialogs.OpenFileName(
        this, m_dialogTexts.OpenDialogTitle, folder, m_dialogTexts.OpenDialogFilter);
    if (chosen)
        OpenSelectedFile(*chosen);
}

void MainWindow::OpenSelectedFile(const QString& fileName)
{
    m_openDialogFileName = fileName;
    Command([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        WindowQuestions questions(m_dialogs, this);
        m_session->Open(fileName.toStdString(), questions);
    });
}

void MainWindow::MenuSaveClick()
{
    if (!m_session->IsOpen() || m_session->Busy())
        return;
    StopWaveOut();
    Command([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        WindowQuestions questions(m_dialogs, this);
        m_session->Save(questions);
    });
    // A save may close the file (CheckBoxCloseAfterSave, added silence).
    if (!m_session->IsOpen())
        DeletePreviewFiles();
}

void MainWindow::MenuSaveAsClick()
{
    if (!m_session->IsOpen() || m_session->Busy())
        return;
    Command([&] {
        const int preset = m_session->PresetWav() ? SaveFilterWav : 1;
        const std::optional<SaveChoice> choice = m_dialogs.SaveFileName(
            this, m_dialogTexts.SaveDialogTitle,
            QString::fromStdString(m_session->ProposedSaveAsName()), m_dialogTexts.SaveDialogFilter,
            preset, QStringLiteral("mp3"), Settings().CheckBoxOverwriteAsk != 0);
        if (!choice)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::optional<bool> wav;
        if (choice->FilterIndex != preset)
            wav = choice->FilterIndex == SaveFilterWav;
        StopWaveOut();
        m_session->SaveAs(choice->FileName.toStdString(), wav);
    });
    if (!m_session->IsOpen())
        DeletePreviewFiles();
}

void MainWindow::MenuCloseClick()
{
    StopWaveOut();
    // While an analysis runs, Close only asks it to stop.
    const bool busy = m_session->Busy();
    Command([&] { m_session->Close(); });
    if (!busy)
        DeletePreviewFiles();
}

void MainWindow::MenuExitClick()
{
    if (m_session->Busy()) {
        m_session->RequestStop();
        return;
    }
    close();
}

void MainWindow::MenuAboutClick()
{
    m_windows->About->show();
}

void MainWindow::MenuOptionsClick()
{
    DeletePreviewFiles();
    OptionsWindow& options = *m_windows->Options;
    options.show();
    options.raise();
    options.activateWindow();
}

void MainWindow::ButtonAdvancedInfoClick()
{
    AdvancedInfoWindow& info = *m_windows->AdvancedInfo;
    info.setVisible(!info.isVisible());
}

void MainWindow::ButtonTrimSilenceClick()
{
    Command([&] { m_session->TrimSilence(); });
}

void MainWindow::ButtonAutoVolumeClick()
{
    StopWaveOut();
    Command([&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_session->AutoVolume();
    });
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

void MainWindow::MakePlayerLink()
{
    m_playerLink = new PlayerLink(this);
    m_playerLink->setObjectName(QStringLiteral("PlayerLink"));
    connect(m_timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    connect(m_playerLink, &PlayerLink::polled, this, [this] {
        // A poll that ends after the file was closed shows nothing.
        if (m_timer->isActive())
            ShowPlayerLink(m_playerLink->Playing());
    });
}

void MainWindow::BuildPlayerLinkButtons(QBoxLayout* row)
{
    m_playerBegin = Named(new QPushButton(QStringLiteral("W")), "BitBtnWinAmpGetTrimBegin",
                          TagFileOpenFixedText);
    m_playerEnd =
        Named(new QPushButton(QStringLiteral("W")), "BitBtnWinAmpGetTrimEnd", TagFileOpenFixedText);
    // The hint a language file translates; ShowPlayerLink adds what the player plays.
    for (QPushButton* button : {m_playerBegin, m_playerEnd})
        button->setProperty(
            "hint",
            tr("Update the trimming point by reading the media player's playback position"));
    connect(m_playerBegin, &QPushButton::clicked, this,
            [this] { BitBtnWinAmpGetTrimBeginClick(); });
    connect(m_playerEnd, &QPushButton::clicked, this, [this] { BitBtnWinAmpGetTrimEndClick(); });
    row->addWidget(m_playerBegin);
    row->addWidget(m_playerEnd);
    ShowPlayerLink(false);
}

void MainWindow::RunPlayerLinkTimer(bool open)
{
    if (open && !m_timer->isActive()) {
        m_timer->start();
        TimerTimer();
    } else if (!open && m_timer->isActive()) {
        m_timer->stop();
        ShowPlayerLink(false);
    }
}

void MainWindow::TimerTimer()
{
    // The poll answers later, through PlayerLink::polled; one still waiting is not doubled.
    m_playerLink->Poll();
}

void MainWindow::ShowPlayerLink(bool playing)
{
    // Only the enabled looks change: a disabled button keeps the style's grey caption.
    const QColor caption = playing ? QColor(255, 255, 0) : QColor(Qt::black);
    ShowOverviewPlayer(playing);
    const QString elsewhere = playing ? PlayerTrackElsewhere() : QString();
    for (QPushButton* button : {m_playerBegin, m_playerEnd}) {
        QString hint = button->property("hint").toString();
        if (!elsewhere.isEmpty())
            hint += QLatin1Char('\n') + tr("The player plays another file: %1").arg(elsewhere);
        QPalette palette = button->palette();
        if (palette.color(QPalette::Active, QPalette::ButtonText) != caption ||
            !palette.isBrushSet(QPalette::Active, QPalette::ButtonText)) {
            palette.setColor(QPalette::Active, QPalette::ButtonText, caption);
            palette.setColor(QPalette::Inactive, QPalette::ButtonText, caption);
            button->setPalette(palette);
        }
        if (button->toolTip() != hint)
            button->setToolTip(hint);
    }
}

QString MainWindow::PlayerTrackElsewhere() const
{
    const QUrl url(m_playerLink->TrackUrl());
    if (url.isEmpty() || !url.isValid() || !m_session->IsOpen())
        return {};
    if (!url.isLocalFile()) {
        // A stream or a remote file: never the opened one.
        const QString name = url.fileName();
        return name.isEmpty() ? url.toDisplayString() : name;
    }
    const QFileInfo played(url.toLocalFile());
    const QFileInfo opened(QString::fromStdString(m_session->FileName()));
    // The same file reached through another path (a link, "..") is still the same file.
    const QString playedPath = played.canonicalFilePath();
    const QString openedPath = opened.canonicalFilePath();
    const bool same = !playedPath.isEmpty() && !openedPath.isEmpty()
                          ? playedPath == openedPath
                          : played.absoluteFilePath() == opened.absoluteFilePath();
    return same ? QString() : played.fileName();
}

void MainWindow::BitBtnWinAmpGetTrimBeginClick()
{
    SetTrimFromPlayer(TrimValue::Begin);
}

void MainWindow::BitBtnWinAmpGetTrimEndClick()
{
    SetTrimFromPlayer(TrimValue::End);
}

void MainWindow::SetTrimFromPlayer(TrimValue which)
{
    // The last poll found no player playing or paused: the buttons do nothing.
    if (!m_playerLink->Playing())
        return;
    // A player that quit since the poll, or one without a usable position, changes nothing:
    // it never becomes frame 0 or the end of the file.
    const std::optional<int64_t> milliseconds = m_playerLink->PositionMilliseconds();
    if (!milliseconds)
        return;
    Command([&] { m_session->TrimFromPosition(which, *milliseconds); });
}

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
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shiftOnly = modifiers == Qt::ShiftModifier;
    const int key = event->key();

    if (shiftOnly && key == Qt::Key_F5) {
        ExportSettingsFile();
        return true;
    }
    if (shiftOnly && key == Qt::Key_F6) {
        ImportSettingsFile();
        return true;
    }
    if (shiftOnly && key == Qt::Key_F12) {
        WriteEnglishTemplateFile();
        return true;
    }
    if (key == Qt::Key_F5) {
        Command([&] { m_session->EndFromBegin(); });
        return true;
    }
    if (key == Qt::Key_F10) {
        MenuOptionsClick();
        return true;
    }
    if (modifiers == Qt::ControlModifier && key == Qt::Key_T) {
        m_session->ToggleTagsKept();
        ShowFileInformation();
        ShowTrim();
        return true;
    }
    if (modifiers == Qt::ControlModifier && (key == Qt::Key_G || key == Qt::Key_U)) {
        // Both decode or write the file.
        StopWaveOut();
        CommandOutcome outcome = CommandOutcome::Done;
        Command([&] {
            WindowQuestions questions(m_dialogs, this);
            if (key == Qt::Key_G) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                outcome = m_session->GenerateCueSheet(questions);
            } else {
                outcome = m_session->Split(questions);
            }
        });
        if (outcome == CommandOutcome::Busy || outcome == CommandOutcome::NotOpen ||
            outcome == CommandOutcome::NotFound)
            m_dialogs.Beep();
        return true;
    }
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        if (m_session->Busy())
            m_session->RequestStop();
        else if (m_session->IsOpen())
            MenuCloseClick();
        else
            close();
        return true;
    }
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier)) != 0)
        return false;
    const QString text = event->text();
    if (text == QLatin1String("+") || text == QLatin1String("-") || text == QLatin1String("."))
        return true;
    if (text == QLatin1String("[")) {
        TogglePreviewButton(m_testBegin);
        return true;
    }
    if (text == QLatin1String("]")) {
        TogglePreviewButton(m_testEnd);
        return true;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_session->Busy()) {
        m_session->RequestStop();
        event->ignore();
        return;
    }
    // FormCloseQuery
    if (Settings().CheckBoxAskBeforeExiting != 0 &&
        m_dialogs.Message(this, QMessageBox::NoIcon, ProductName,
                          QString::fromStdString(m_texts.MessageStrings[MessageStringExitQuestion]),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // FormClose
    DeletePreviewFiles();
    StopWaveOut();
    // The secondary windows go with the main window.
    m_windows->AdvancedInfo->hide();
    m_windows->About->hide();
    m_windows->Language->hide();
    m_windows->Options->hide();
    event->accept();
}

} // namespace zefrin
