// The main window's controls: made once, named by their documented names, tagged with their
// availability classes, and wired to the window's handlers.
#include "ControlNames.h"
#include "MainWindow.h"
#include "TimeSpin.h"
#include "edit/Fades.h"

#include <QAction>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace zefrin {

namespace {

constexpr int ProgressBarMaximum = 62;

// The widest figures the controls show, their digits standing for any digits: the space saved
// by cutting all of a file of up to 95 GiB (100 hours at any bitrate); a time label up to the
// 4294967 seconds that a 32-bit count of milliseconds reaches; any step of the amplification
// and any gain the volume analysis proposes.
const QString WidestSpaceSaved = QStringLiteral("00000000.0KB");
const QString WidestTimeLabel = QStringLiteral("(0000000.00s)");
const QString WidestVolume = QStringLiteral("+00.0dB");

// The width of `figure` with each of its digits as wide as the font's widest digit: the room
// any figure of that form needs.
int FigureWidth(const QFontMetrics& metrics, QString figure)
{
    QChar widest = QLatin1Char('0');
    for (char digit = '1'; digit <= '9'; ++digit)
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    for (QChar& c : figure)
        if (c.isDigit())
            c = widest;
    return metrics.horizontalAdvance(figure);
}

// A label that shows a figure: it asks for the room of the widest figure of its kind, whatever
// it shows now, so that a figure that grows never widens the window (and the loudness strip
// with it) under the pointer. It follows its font, which a language file may change.
class FigureLabel final : public QLabel
{
  public:
    explicit FigureLabel(QStringList widest, const QString& text = QString())
        : QLabel(text)
        , m_widest(std::move(widest))
    {
    }

    QSize sizeHint() const override { return {Width(), Height(QLabel::sizeHint())}; }
    QSize minimumSizeHint() const override { return {Width(), Height(QLabel::minimumSizeHint())}; }

  private:
    int Width() const
    {
        int text = 0;
        for (const QString& figure : m_widest)
            text = std::max(text, FigureWidth(fontMetrics(), figure));
        // A label keeps an indent beside a text aligned to a side: half an x when framed.
        int side = 0;
        if ((alignment() & (Qt::AlignLeft | Qt::AlignRight)) != 0)
            side = indent() >= 0      ? indent()
                   : frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                      : 0;
        return text + 1 + 2 * (frameWidth() + margin()) + side;
    }
    // A line's height even while it shows nothing, so that the first figure moves no row.
    int Height(QSize shown) const
    {
        return std::max(shown.height(), fontMetrics().height() + 2 * (frameWidth() + margin()));
    }

    QStringList m_widest;
};

QLabel* Panel(const char* name, const QStringList& widest, const QString& text, int tag)
{
    auto* panel = Named(new FigureLabel(widest, text), name, tag);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    return panel;
}

// A frame count: as wide as the largest count a frame table holds needs, whatever the range of
// the opened file, so that opening a longer file never widens the window.
class FrameSpinBox final : public QSpinBox
{
  public:
    QSize sizeHint() const override
    {
        ensurePolished();
        QStyleOptionSpinBox option;
        initStyleOption(&option);
        // Measured as the spin box measures its range's ends: the text, a blank, and two
        // pixels for the cursor.
        const QString largest = QString::number(std::numeric_limits<int>::max()) + u' ';
        const QSize text(FigureWidth(fontMetrics(), largest) + 2, lineEdit()->sizeHint().height());
        return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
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
    auto* group = Named(new QGroupBox(QStringLiteral("Information")), "GroupBoxInfo", TagFileOpen);
    auto* grid = new QGridLayout(group);
    auto field = [&](const char* labelName, const QString& caption, int labelTag,
                     const char* editName, int row, int column, int columns = 1) {
        grid->addWidget(Named(new QLabel(caption), labelName, labelTag), row, column);
        auto* edit = Named(new QLineEdit, editName, TagFileOpen);
        edit->setReadOnly(true);
        grid->addWidget(edit, row, column + 1, 1, columns);
        return edit;
    };
    // The type has a row of its own: of an mp3PRO stream it names two rates and is the longest
    // text of the group.
    m_editType = field("LabelType", QStringLiteral("Type:"), TagFileOpen, "EditType", 0, 0, 3);
    m_editBitrate =
        field("LabelBitrate", QStringLiteral("Bitrate:"), TagFileOpen, "EditBitrate", 1, 0);
    m_editLength = field("LabelLength", QStringLiteral("Length:"), TagFileOpen, "EditLength", 1, 2);
    m_editId3 = field("LabelID3", QStringLiteral("ID3:"), TagFileOpenFixedText, "EditID3", 2, 0);
    m_editEnding = field("LabelEnding", QStringLiteral("Ending:"), TagFileOpen, "EditEnding", 2, 2);
    m_editCrc = field("LabelCRC", QStringLiteral("CRC:"), TagFileOpenFixedText, "EditCRC", 3, 0);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
    // Room for the longest texts the fields show, in the window's font: the type of an mp3PRO
    // stream in its widest channel mode, the average of a variable bitrate that tags inflate.
    const QFontMetrics metrics(m_editType->font());
    const std::string* modes[] = {&m_texts.InfoStereo, &m_texts.InfoJointStereo,
                                  &m_texts.InfoDualChannel, &m_texts.InfoSingleChannel};
    int widestMode = 0;
    for (const std::string* mode : modes)
        widestMode = std::max(widestMode, metrics.horizontalAdvance(QString::fromStdString(*mode)));
    const QString type = QStringLiteral("MPEG 2.5 %1 III 00000Hz %2 00000Hz - ")
                             .arg(QString::fromStdString(m_texts.InfoLayer),
                                  QString::fromStdString(m_texts.InfoOrMp3Pro));
    // QLineEdit keeps 2 pixels either side of its text and one for the cursor, in its frame.
    constexpr int EditMargins = 12;
    m_editType->setMinimumWidth(FigureWidth(metrics, type) + widestMode + EditMargins);
    m_editBitrate->setMinimumWidth(
        FigureWidth(metrics, QStringLiteral("VBR+ (0000.0 Kbps %1)")
                                 .arg(QString::fromStdString(m_texts.InfoAverage))) +
        EditMargins);

    auto* advanced = Named(new QPushButton(QStringLiteral("Ad&vanced info...")),
                           "ButtonAdvancedInfo", TagAlways);
    connect(advanced, &QPushButton::clicked, this, [this] { ButtonAdvancedInfoClick(); });
    grid->addWidget(advanced, 3, 2, 1, 2);
    return group;
}

QWidget* MainWindow::BuildTrim()
{
    auto* group = Named(new QGroupBox(QStringLiteral("How much do you want to trim?")),
                        "GroupBoxTrim", TagFileOpen);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(BuildTrimPages());
    layout->addLayout(BuildTrimButtons());
    return group;
}

QTabWidget* MainWindow::BuildTrimPages()
{
    m_pageControlTrim = new QTabWidget;
    m_pageControlTrim->setObjectName(QStringLiteral("PageControlTrim"));
    auto* timePage = new QWidget;
    timePage->setObjectName(QStringLiteral("TabSheetTime"));
    auto* framePage = new QWidget;
    framePage->setObjectName(QStringLiteral("TabSheetFrame"));
    m_pageControlTrim->addTab(timePage, QStringLiteral("time"));
    m_pageControlTrim->addTab(framePage, QStringLiteral("frame"));

    const QString rows[4] = {QStringLiteral("from the beginning:"), QStringLiteral("from the end:"),
                             QStringLiteral("end position"), QStringLiteral("duration")};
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
        m_frameSpins[i] = Named(new FrameSpinBox, frameSpinNames[i], TagFileOpen);
        m_frameSpins[i]->setRange(0, 0);
        frameGrid->addWidget(m_frameSpins[i], i, 1);
        connect(m_frameSpins[i], &QSpinBox::valueChanged, this,
                [this, which](int frames) { TrimSpinChanged(which, frames); });
        m_timeLabels[i] =
            Named(new FigureLabel({WidestTimeLabel}), timeLabelNames[i], TagFileOpenFixedText);
        frameGrid->addWidget(m_timeLabels[i], i, 2);
    }
    return m_pageControlTrim;
}

QBoxLayout* MainWindow::BuildTrimButtons()
{
    auto* row = new QHBoxLayout;
    auto* trimSilence =
        Named(new QPushButton(QStringLiteral("A&uto")), "ButtonTrimSilence", TagFileOpen);
    trimSilence->setToolTip(QStringLiteral(
        "Detects the digital silence and updates the trimming control values accordingly"));
    connect(trimSilence, &QPushButton::clicked, this, [this] { ButtonTrimSilenceClick(); });
    row->addWidget(trimSilence);

    m_testBegin = Named(new QPushButton(QStringLiteral("[>")), "BitBtnTestBegin", TagFileOpen);
    m_testEnd = Named(new QPushButton(QStringLiteral("<]")), "BitBtnTestEnd", TagFileOpen);
    // Their hints describe one preview mode: ApplyDisplayOptions shows them only in that mode.
    m_testBegin->setProperty(HintProperty,
                             QStringLiteral("Preview-beginning (plays a few seconds starting from "
                                            "the trimming point)"));
    m_testEnd->setProperty(
        HintProperty, QStringLiteral("Preview-end (plays a few seconds up to the trimming point)"));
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
    // A figure that shrinks, once the trimming changes it, stays at the end of the row.
    m_labelSpaceSaved = Named(new FigureLabel({WidestSpaceSaved}, QStringLiteral("0.0KB")),
                              "LabelSpaceSaved", TagFileOpenFixedText);
    m_labelSpaceSaved->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_labelSpaceSaved);
    return row;
}

QWidget* MainWindow::BuildVolume()
{
    auto* group = Named(new QGroupBox(QStringLiteral("Volume control")), "GroupBoxAmplification",
                        TagFileOpen);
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
    auto* autoVolume =
        Named(new QPushButton(QStringLiteral("Au&to")), "ButtonAutoVolume", TagLayerIII);
    connect(autoVolume, &QPushButton::clicked, this, [this] { ButtonAutoVolumeClick(); });
    row->addWidget(autoVolume);
    m_panelVolume = Panel("PanelVolume", {WidestVolume}, QStringLiteral("0.0dB"), TagLayerIII);
    // Before the first analysis of a file it shows that the gain is not known.
    m_panelVolumeMax =
        Panel("PanelVolumeMax", {WidestVolume, QString::fromStdString(m_texts.VolumeMaxUnknown)},
              QStringLiteral("0.0dB"), TagLayerIII);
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

    m_fadeIn = BuildFade(layout, FadeControl::In);
    m_fadeOut = BuildFade(layout, FadeControl::Out);
    connect(m_amplification, &QSlider::valueChanged, this, [this] { VolumeChanged(); });
    return group;
}

QSlider* MainWindow::BuildFade(QBoxLayout* layout, FadeControl which)
{
    const bool fadeIn = which == FadeControl::In;
    const char* groupName = fadeIn ? "GroupBoxFadeIn" : "GroupBoxFadeOut";
    const char* barName = fadeIn ? "TrackBarFadeIn" : "TrackBarFadeOut";
    const char* imageName = fadeIn ? "ImageFadeInBlack" : "ImageFadeOutBlack";
    const QString title = fadeIn ? QStringLiteral("Fade-in") : QStringLiteral("Fade-out");
    const QString hint =
        fadeIn ? QStringLiteral("Fades the beginning of your track. Choose between 1. no fade, "
                                "2. fast/steep, 3. medium, and 4. long/slow fade.")
               : QStringLiteral("Fades the end of your track. Choose between 1. no fade, 2. "
                                "fast/steep, 3. medium, and 4. long/slow fade.");
    auto* fadeGroup = Named(new QGroupBox(title), groupName, TagLayerIII);
    fadeGroup->setToolTip(hint);
    auto* fadeLayout = new QHBoxLayout(fadeGroup);
    auto* bar = Named(new QSlider(Qt::Vertical), barName, TagFileOpen);
    bar->setRange(0, FadePositionLimit);
    // No fade at the top, beside the image's top band, the slowest at the bottom; the
    // arrow keys and the wheel move the thumb the way they point.
    bar->setInvertedAppearance(true);
    bar->setInvertedControls(true);
    bar->setPageStep(1);
    bar->setTickInterval(11);
    bar->setTickPosition(QSlider::TicksRight);
    bar->setFixedHeight(64);
    bar->setToolTip(QString::fromStdString(FadeTrackBarHint(0)));
    // A click on the image picks the band's position; the bar keeps it within its range.
    auto* image = Named(new FadeImage(fadeIn, [bar](int y) { bar->setValue(y / 11 * 11); }),
                        imageName, TagFileOpen);
    // Shown only while a Layer III file is open; the group keeps its size meanwhile.
    QSizePolicy policy = image->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    image->setSizePolicy(policy);
    image->hide();
    m_fadeImages[fadeIn ? 0 : 1] = image;
    fadeLayout->addWidget(image, 0, Qt::AlignTop);
    fadeLayout->addWidget(bar, 0, Qt::AlignHCenter);
    connect(bar, &QSlider::valueChanged, this, [this, bar](int position) {
        bar->setToolTip(QString::fromStdString(FadeTrackBarHint(position)));
        VolumeChanged();
    });
    layout->addWidget(fadeGroup);
    return bar;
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
    m_menuOpen = item("MenuOpen", QStringLiteral("&Open"), &MainWindow::MenuOpenClick);
    m_menuSave = item("MenuSave", QStringLiteral("&Save!"), &MainWindow::MenuSaveClick);
    m_menuSaveAs = item("MenuSaveAs", QStringLiteral("Save &As"), &MainWindow::MenuSaveAsClick);
    m_menuClose = item("MenuClose", QStringLiteral("&Close"), &MainWindow::MenuCloseClick);
    item("MenuOptions", QStringLiteral("O&ptions"), &MainWindow::MenuOptionsClick);
    item("MenuAbout", QStringLiteral("A&bout"), &MainWindow::MenuAboutClick);
    item("MenuExit", QStringLiteral("E&xit!"), &MainWindow::MenuExitClick);

    // A fixed border: the controls' own sizes decide the window's, whenever they change.
    centralWidget()->layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The size is known from here on: the restored position is checked against it.
    adjustSize();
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
} // namespace zefrin
