/*
 * Builds the fixed-size About window: a bold title panel showing the caption, a fixed notice, a
 * two-page tab control with read-only description and disclaimer memos, and a grid of two link
 * rows. When the program shows the window, it centres itself on its screen's available area.
 * Around a language change the two hooks work as a pair. LanguageApplying first turns the
 * description's scroll bar off so the text is measured at full width. LanguageApplied then counts
 * the wrapped lines with VisualLineCount, and past DescriptionLines it joins hand-broken lines
 * with JoinedParagraphs and turns the bar on.
 */
#include "AboutWindow.h"

#include "ControlNames.h"
#include "UrlLabel.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace zefrin {

namespace {

// The About description is rewrapped when it needs more lines than this.
constexpr int DescriptionLines = 9;

// The lines the memo needs at its width, wrapping at words as it does.
int VisualLineCount(const QPlainTextEdit& memo)
{
    // A memo never laid out has no width of its own yet: its minimum is what it will get.
    const int outer = memo.isVisible() ? memo.width() : std::max(memo.width(), memo.minimumWidth());
    // The width the text really gets: the outer width less the frame on both sides and the
    // document margin on both sides.
    const qreal width = outer - 2 * memo.frameWidth() - 2 * memo.document()->documentMargin();
    int count = 0;
    QTextOption option;
    // A word wider than the line still breaks, so it counts as several lines rather than one line
    // that overflows.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Each hard line break is measured as its own layout. The description's five lines (three
    // texts, two blanks) count as at least five.
    for (const QString& paragraph : memo.toPlainText().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, memo.font());
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        // createLine gives an invalid line once the paragraph's text is used up. Each line gets
        // its width before the next is made, which fixes where it ends.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        // Every paragraph counts for at least one line, the empty ones between texts included.
        count += std::max(lines, 1);
    }
    return count;
}

// Single line breaks become blanks, runs of two or more (paragraph breaks) stay.
QString JoinedParagraphs(const QString& text)
{
    QString joined;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != QLatin1Char('\n')) {
            joined += text[i++];
            continue;
        }
        // run ends on the first character after the newlines. For "a\nb\n\nc", the run at "a" is 1
        // and becomes a blank, while the one after "b" is 2 and is kept, giving "a b\n\nc".
        qsizetype run = i;
        while (run < text.size() && text[run] == QLatin1Char('\n'))
            ++run;
        joined += run - i == 1 ? QStringLiteral(" ") : text.mid(i, run - i);
        i = run;
    }
    return joined;
}

// A read-only memo filling its page: no tab stop, arrow cursor, the menu's background and a
// 13-pixel font.
QPlainTextEdit* Memo(const char* name, const QStringList& lines)
{
    auto* memo = Named(new QPlainTextEdit, name);
    memo->setReadOnly(true);
    // Out of the tab order, yet a click can still put focus in the memo for selecting and
    // scrolling.
    memo->setFocusPolicy(Qt::ClickFocus);
    memo->viewport()->setCursor(Qt::ArrowCursor);
    QPalette palette = memo->palette();
    // Base is the text area's fill; it takes the menu's window colour instead of the usual
    // edit-box colour.
    palette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    memo->setPalette(palette);
    QFont font = memo->font();
    font.setPixelSize(13);
    memo->setFont(font);
    // Before the first layout this minimum is also the width VisualLineCount measures with.
    memo->setMinimumSize(420, 150);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    return memo;
}

// Wraps the content in a named page with no margins, so the memo fills its tab.
QWidget* Page(const char* name, QWidget* content)
{
    auto* page = Named(new QWidget, name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return page;
}

} // namespace

AboutWindow::AboutWindow(const QString& caption, std::function<int32_t()> colorClassicTheme)
    : ColouredWindow(QStringLiteral("FormAbout"), QStringLiteral("About"),
                     std::move(colorClassicTheme))
{
    // On Windows the hint gives a thin border with no sizing grip; the size itself is fixed by the
    // layout constraint below.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);

    auto* title = Named(new QLabel(caption), "PanelTitle");
    title->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* softType =
        Named(new QLabel(QStringLiteral("Zefrin is free to use and to pass on.")), "LabelSoftType");
    // Tagged as fixed text, which keeps this notice out of the language files.
    softType->setProperty(TagProperty, TagFixedText);
    softType->setAlignment(Qt::AlignCenter);
    layout->addWidget(softType);

    auto* pages = Named(new QTabWidget, "PageControl");
    QPlainTextEdit* description = Memo(
        "MemoDescription",
        {QStringLiteral("Zefrin can clean up, trim, amplify and fade-in/out your MP3s."), QString(),
         QStringLiteral(
             "Cleaning is useful on most MP3s and reduces the file size. Trimming is useful on "
             "files that contain unwanted noises or sounds. Amplifying is useful on low volume "
             "MP3s."),
         QString(),
         QStringLiteral(
             "Zefrin works precisely on MPEG frame boundaries. For more information, check out "
             "the URLs below. And feel free to e-mail me (English only please!).")});
    // Off so the description is laid out at full width; LanguageApplied may turn it on later.
    description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPlainTextEdit* disclaimer = Memo(
        "MemoDisclaimer",
        {QStringLiteral(
             "This software and all the accompanying files are provided \"as is\" and without any "
             "warranties expressed or implied including but not limited to implied warranties of "
             "merchantability and fitness for a particular purpose."),
         QString(),
         QStringLiteral(
             "In no event will the author be liable for any damages whatsoever (including without "
             "limitation, damages for loss of business profits, business interruption, loss of "
             "business information, or any other pecuniary loss) arising out of the use or "
             "inability to use this product.")});
    disclaimer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pages->addTab(Page("TabSheetDescription", description), QStringLiteral("Description"));
    pages->addTab(Page("TabSheetDisclaimer", disclaimer), QStringLiteral("Disclaimer"));
    layout->addWidget(pages);
    // ApplyColour repaints this tab control and its current page.
    SetPageControl(pages);

    // The captions end at the same place, each link starting right after its caption. The
    // links keep the window's font height: their own font sets only the underline.
    auto* links = new QGridLayout;
    const QString webPage = QString::fromLatin1(AboutWebPage);
    const QString eMail = QString::fromLatin1(AboutEMail);
    auto* mainUrl = Named(new UrlLabel(webPage), "UrlLabelMainURL");
    mainUrl->SetURL(webPage);
    auto* mailUrl = Named(new UrlLabel(eMail), "Url_email");
    // Clicking opens a new message to the address, with the caption as its subject.
    mailUrl->SetURL(QStringLiteral("mailto:") + eMail + QStringLiteral("?subject=") + caption);
    const std::pair<QLabel*, UrlLabel*> rows[] = {
        {Named(new QLabel(QStringLiteral("Web page:")), "LabelMainURL"), mainUrl},
        {Named(new QLabel(QStringLiteral("e-mail:")), "LabelEMail"), mailUrl},
    };
    for (int row = 0; row < 2; ++row) {
        auto [label, link] = rows[row];
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        link->setProperty(TagProperty, TagFixedText);
        links->addWidget(label, row, 0);
        links->addWidget(link, row, 1, Qt::AlignLeft);
    }
    // Column 1 takes all spare width, so column 0 stays as wide as its longer caption, and both
    // right-aligned captions end at its edge.
    links->setColumnStretch(1, 1);
    layout->addLayout(links);

    // SetFixedSize keeps the window at the layout's size hint, so it follows later text changes.
    // adjustSize applies it now, so frameGeometry is right before the first show.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
}

void AboutWindow::showEvent(QShowEvent* event)
{
    // Only shows the program asks for are centred; spontaneous ones coming from the window system
    // leave the window where it is.
    if (!event->spontaneous()) {
        if (QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            // The whole frame, title bar included, is centred on the part of the screen that
            // taskbars and docks leave free.
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    ColouredWindow::showEvent(event);
}

void AboutWindow::LanguageApplying()
{
    // Done before the new texts arrive, so the measurement afterwards is not narrowed by a bar
    // left on from an earlier language.
    if (auto* memo = findChild<QPlainTextEdit*>(QStringLiteral("MemoDescription")))
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AboutWindow::LanguageApplied()
{
    auto* memo = findChild<QPlainTextEdit*>(QStringLiteral("MemoDescription"));
    // A text of nine lines or fewer keeps its hand-made breaks and stays without a bar.
    if (memo == nullptr || VisualLineCount(*memo) <= DescriptionLines)
        return;
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // trimmed drops breaks at either end before joining, so no stray blank leads or trails the
    // rewrapped text.
    memo->setPlainText(JoinedParagraphs(memo->toPlainText().trimmed()));
}

} // namespace zefrin
