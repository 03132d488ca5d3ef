/*
 * Builds the five-page Advanced info window and fills it from a FileInformation. The Frames page
 * turns the FrameRows table into caption and value rows and keeps each value label in
 * m_frameValues by row. ShowFileInformation then reads the matching string through the row's
 * member pointer. The list and tag pages hand their widgets back into members while the
 * constructor builds them. Captions carry the translatable tag and values the fixed one, which is
 * how Clear empties values yet keeps captions. The position is restored once the fixed size is
 * known and saved on destruction.
 */
#include "AdvancedInfoWindow.h"

#include "ControlNames.h"
#include "WindowPlacement.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zefrin {

namespace {

// The name the placement is stored and restored under.
const std::string FormAdvancedInfo = "FormAdvancedInfo";

// Captions are translatable (tag 0); what the file gives is never translated (tag 1).
constexpr int TagCaption = TagText;
constexpr int TagValue = TagFixedText;

// The Frames page, top to bottom: the value label, its caption's name and the caption.
struct FrameRow
{
    const char* ValueName;
    const char* CaptionName;
    const char* Caption;
    // Member pointer to the FileInformation string that the row's value label shows.
    std::string FileInformation::*Field;
};
// clang-format off
const FrameRow FrameRows[] = {
    {"LabelFirstFrameMissing", "LabelFirstFrameMissingCaption",
     QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "First frame missing:"),
     &FileInformation::LabelFirstFrameMissing},
    {"LabelFirstFrameInvalid", "LabelFirstFrameInvalidCaption",
     QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "First frames invalid:"),
     &FileInformation::LabelFirstFrameInvalid},
    {"LabelLastFrameIncomplete", "LabelLastFrameIncompleteCaption",
     QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Last frame incomplete:"),
     &FileInformation::LabelLastFrameIncomplete},
    {"LabelNumberMissingFH", "LabelNumberMissingFHCaption",
     QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Missing frame headers:"),
     &FileInformation::LabelNumberMissingFH},
    {"LabelNumberAverageBitrate", "LabelNumberAverageBitrateCaption",
     QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Average bitrate:"),
     &FileInformation::LabelNumberAverageBitrate},
    {"LabelNumberFH", "LabelNumberFHCaption",
     QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Number of frames:"),
     &FileInformation::LabelNumberFH},
    {"LabelMemoryUsage", "LabelMemoryUsageCaption",
     QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Frame table in use:"),
     &FileInformation::LabelMemoryUsage},
    {"LabelWAVembedded", "LabelWAVembeddedCaption",
     QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "WAV embedded:"),
     &FileInformation::LabelWAVembedded},
};
// clang-format on

// The fields of a tag page, top to bottom.
const char* const TagFields[TagFieldCount] = {"Title", "Artist",  "Album", "Year",
                                              "Track", "Comment", "Genre"};
// Indexed like TagFields. QT_TRANSLATE_NOOP only marks the texts for extraction, so the labels
// receive the English text as written.
const char* const TagCaptions[TagFieldCount] = {
    QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Title:"),
    QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Artist:"),
    QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Album:"),
    QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Year:"),
    QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Track:"),
    QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Comment:"),
    QT_TRANSLATE_NOOP("zefrin::AdvancedInfoWindow", "Genre:"),
};

// The engine's strings are read as UTF-8.
QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// Tag texts are the file's own bytes: ISO-8859-1 in the older tags, sometimes UTF-8. A text
// that is valid UTF-8 is read as such, any other as ISO-8859-1, so that accented letters never
// turn into replacement characters.
QString TagText(const std::string& bytes)
{
    // Stateless: each call decodes its text on its own, and hasError reports any invalid sequence
    // in it. The lone byte 0xE9 is invalid UTF-8 and is taken as Latin-1 é, while the pair 0xC3
    // 0xA9 decodes as UTF-8 é.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return utf8.hasError() ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size())) : text;
}

void ShowList(QListWidget* list, const std::vector<std::string>& lines)
{
    // Old lines go first, so a new file's lines never pile onto the last file's.
    list->clear();
    for (const std::string& line : lines)
        list->addItem(Text(line));
}

void ShowTagPage(const std::array<QLineEdit*, TagFieldCount>& edits, const TagPage& page)
{
    // Same order as TagFields, and so as the edits BuildTagPage stored.
    const std::string* texts[TagFieldCount] = {&page.Title, &page.Artist,  &page.Album, &page.Year,
                                               &page.Track, &page.Comment, &page.Genre};
    for (size_t i = 0; i < edits.size(); ++i) {
        // A missing tag disables its boxes, but their texts are still set from the page.
        edits[i]->setEnabled(page.Enabled);
        edits[i]->setText(TagText(*texts[i]));
        // Shows the start of a text longer than the box.
        edits[i]->setCursorPosition(0);
    }
}

} // namespace

AdvancedInfoWindow::AdvancedInfoWindow(SettingsStore* store,
                                       std::function<int32_t()> colorClassicTheme)
    : ColouredWindow(QStringLiteral("FormAdvancedInfo"), QStringLiteral("Advanced info"),
                     std::move(colorClassicTheme))
    , m_store(store)
{
    // A single-line border with the system menu and the close box only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    auto* pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("PageControl"));
    pages->addTab(BuildFramesPage(), QStringLiteral("Frames"));
    // BuildListPage assigns m_listBoxInconsistent through its reference parameter.
    pages->addTab(BuildListPage("LabelInconsistent",
                                QStringLiteral("Header fields that vary between frames:"),
                                "ListBoxInconsistent", m_listBoxInconsistent),
                  QStringLiteral("Errors"));
    pages->addTab(BuildTagPage("ID3v1", m_id3v1), QStringLiteral("ID3v1"));
    pages->addTab(BuildTagPage("ID3v2", m_id3v2), QStringLiteral("ID3v2"));
    pages->addTab(BuildListPage("LabelMissingFH", QStringLiteral("Missing frame headers at:"),
                                "ListBoxMissingFH", m_listBoxMissingFH),
                  QStringLiteral("Missing FHs"));
    // Names in the order the tabs were added above; the Build helpers return unnamed pages.
    const char* const pageNames[] = {"TabSheetFrames", "TabSheetErrors", "TabSheetID3v1",
                                     "TabSheetID3v2", "TabSheetMissingFH"};
    for (int i = 0; i < pages->count(); ++i)
        pages->widget(i)->setObjectName(QString::fromLatin1(pageNames[i]));
    // Every tab in sight: the pages are at least as wide as the row of tabs.
    pages->tabBar()->setUsesScrollButtons(false);
    pages->setMinimumWidth(pages->tabBar()->sizeHint().width() + 8);
    layout->addWidget(pages);
    SetPageControl(pages);

    // Not resizable: the pages' contents decide the size, which is known from here on, so the
    // restored position is checked against it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    RestoreWindowPlacement(*this, m_store, FormAdvancedInfo);
}

AdvancedInfoWindow::~AdvancedInfoWindow()
{
    SaveWindowPlacement(*this, m_store, FormAdvancedInfo);
}

QWidget* AdvancedInfoWindow::BuildFramesPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // Room for the widest value, so that the window keeps its size whatever the file.
    const int valueWidth =
        QFontMetrics(font()).horizontalAdvance(QStringLiteral("0000000.0 Kbps")) + 4;
    for (size_t row = 0; row < std::size(FrameRows); ++row) {
        const FrameRow& rowInfo = FrameRows[row];
        // Captions go in column 0 and values in column 1; the caption's tag marks it for
        // translation.
        grid->addWidget(
            Named(new QLabel(QString::fromUtf8(rowInfo.Caption)), rowInfo.CaptionName, TagCaption),
            int(row), 0);
        QLabel* value = Named(new QLabel, rowInfo.ValueName, TagValue);
        value->setMinimumWidth(valueWidth);
        grid->addWidget(value, int(row), 1);
        // m_frameValues has one slot per FrameRows entry, eight, indexed by row.
        m_frameValues[row] = value;
    }
    // A stretching row under the last one keeps the rows packed at the top of the page.
    grid->setRowStretch(int(std::size(FrameRows)), 1);
    return page;
}

QWidget* AdvancedInfoWindow::BuildListPage(const char* labelName, const QString& caption,
                                           const char* listName, QListWidget*& list)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Named(new QLabel(caption), labelName, TagCaption));
    // Stores the new list into the caller's member. With NoSelection it only displays.
    list = Named(new QListWidget, listName, TagValue);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(list);
    return page;
}

QWidget* AdvancedInfoWindow::BuildTagPage(const char* suffix,
                                          std::array<QLineEdit*, TagFieldCount>& edits)
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // A field of ID3v1 holds up to 30 characters.
    const int editWidth = QFontMetrics(font()).averageCharWidth() * 32;
    for (int i = 0; i < int(TagFieldCount); ++i) {
        // Gives names such as LabelTitleID3v1 and EditTitleID3v2; the suffix keeps the two tag
        // pages' controls apart.
        const QByteArray labelName = QByteArray("Label") + TagFields[i] + suffix;
        const QByteArray editName = QByteArray("Edit") + TagFields[i] + suffix;
        grid->addWidget(
            Named(new QLabel(QString::fromUtf8(TagCaptions[i])), labelName.constData(), TagCaption),
            i, 0);
        auto* edit = Named(new QLineEdit, editName.constData(), TagValue);
        edit->setReadOnly(true);
        edit->setMinimumWidth(editWidth);
        grid->addWidget(edit, i, 1);
        edits[size_t(i)] = edit;
    }
    // A stretching row under the fields keeps them at the top.
    grid->setRowStretch(int(TagFieldCount), 1);
    return page;
}

void AdvancedInfoWindow::ShowFileInformation(const FileInformation& info)
{
    for (size_t row = 0; row < std::size(FrameRows); ++row)
        m_frameValues[row]->setText(Text(info.*FrameRows[row].Field));
    ShowList(m_listBoxInconsistent, info.ListBoxInconsistent);
    ShowTagPage(m_id3v1, info.Id3v1);
    ShowTagPage(m_id3v2, info.Id3v2);
    ShowList(m_listBoxMissingFH, info.ListBoxMissingFH);
}

void AdvancedInfoWindow::Clear()
{
    // findChildren searches every descendant, so this reaches all five pages at once.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->clear();
    for (QLabel* label : findChildren<QLabel*>())
        if (label->property(TagProperty).toInt() != 0)
            label->clear();
    for (QListWidget* list : findChildren<QListWidget*>())
        list->clear();
}

} // namespace zefrin
