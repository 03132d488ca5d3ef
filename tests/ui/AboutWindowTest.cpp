// The About window and its link labels as a user meets them: the texts, where the links lead,
// what a click opens and copies, the colour while the button is down, the window's placement.
#include "ui/AboutWindow.h"

#include "UiTestSupport.h"
#include "ui/UrlLabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QtTest>

using namespace zefrin;
using zefrin::test::Control;

namespace {

// The version comes from the build's ZEFRIN_VERSION macro, so the caption and the mail subject
// checked below follow the build.
const QString Caption = QStringLiteral("Zefrin " ZEFRIN_VERSION);

// A mouse button going down or up at `pos` of the label, as the window system delivers it.
void Mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint pos)
{
    // A press reports its button as held; a release reports none held, as the window system
    // delivers it.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Click(QWidget* widget, QPoint pos = QPoint(2, 2))
{
    // The default point (2, 2) lies inside any label the tests use.
    Mouse(widget, QEvent::MouseButtonPress, Qt::LeftButton, pos);
    Mouse(widget, QEvent::MouseButtonRelease, Qt::LeftButton, pos);
}

QColor TextColor(const QWidget* widget)
{
    // This reads the colour the palette gives the label's own foreground role, which is what a
    // press changes.
    return widget->palette().color(widget->foregroundRole());
}

// A label of 100 x 20 pixels whose clicks are recorded instead of opened.
struct RecordingLabel
{
    explicit RecordingLabel(const QString& caption, const QString& url = QString())
        : Label(caption)
    {
        Label.SetURL(url);
        Label.resize(100, 20);
        // The opener is replaced, so a click records its target instead of launching anything. The
        // lambda holds `this`, so the struct must stay where it was built.
        Label.SetOpener([this](const QString& target) { Opened << target; });
    }
    UrlLabel Label;
    QStringList Opened;
};

} // namespace

class AboutWindowTest : public QObject
{
    Q_OBJECT

  private slots:
    void texts()
    {
        // The second argument is the callable that escapeAndColour varies to pick the window
        // colour; here it always returns 0.
        AboutWindow window(Caption, [] { return 0; });
        QCOMPARE(window.objectName(), QStringLiteral("FormAbout"));
        QCOMPARE(window.windowTitle(), QStringLiteral("About"));
        QVERIFY(!window.isVisible());
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(window.minimumSize(), window.maximumSize());

        auto* title = Control<QLabel>(&window, "PanelTitle");
        QCOMPARE(title->text(), Caption);
        QVERIFY(title->font().bold());
        QCOMPARE(title->font().pixelSize(), 16);
        QCOMPARE(title->frameShadow(), QFrame::Sunken);
        auto* softType = Control<QLabel>(&window, "LabelSoftType");
        QVERIFY(!softType->text().isEmpty());
        QCOMPARE(softType->property("tag").toInt(), 1);

        auto* pages = Control<QTabWidget>(&window, "PageControl");
        QCOMPARE(pages->count(), 2);
        QCOMPARE(pages->tabText(0), QStringLiteral("Description"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Disclaimer"));
        auto* description = Control<QPlainTextEdit>(&window, "MemoDescription");
        auto* disclaimer = Control<QPlainTextEdit>(&window, "MemoDisclaimer");
        QVERIFY(pages->widget(0)->isAncestorOf(description));
        QVERIFY(pages->widget(1)->isAncestorOf(disclaimer));
        // Splitting on newlines compares paragraph by paragraph, with the empty strings standing
        // for the blank lines between them.
        QCOMPARE(
            description->toPlainText().split('\n'),
            (QStringList{"Zefrin can clean up, trim, amplify and fade-in/out your MP3s.", "",
                         "Cleaning is useful on most MP3s and reduces the file size. Trimming is "
                         "useful on files that contain unwanted noises or sounds. Amplifying is "
                         "useful on low volume MP3s.",
                         "",
                         "Zefrin works precisely on MPEG frame boundaries. For more information, "
                         "check out the URLs below. And feel free to e-mail me (English only "
                         "please!)."}));
        QCOMPARE(
            disclaimer->toPlainText().split('\n'),
            (QStringList{"This software and all the accompanying files are provided \"as is\" and "
                         "without any warranties expressed or implied including but not limited to "
                         "implied warranties of merchantability and fitness for a particular "
                         "purpose.",
                         "",
                         "In no event will the author be liable for any damages whatsoever "
                         "(including without limitation, damages for loss of business profits, "
                         "business interruption, loss of business information, or any other "
                         "pecuniary loss) arising out of the use or inability to use this "
                         "product."}));
        // The memos' background is expected to equal the window colour of the QMenu palette, not
        // the window's own colour.
        const QColor menu = QApplication::palette("QMenu").color(QPalette::Window);
        for (QPlainTextEdit* memo : {description, disclaimer}) {
            QVERIFY(memo->isReadOnly());
            // No tab focus, so keyboard navigation passes over the read-only memos.
            QVERIFY((memo->focusPolicy() & Qt::TabFocus) == 0);
            QCOMPARE(memo->viewport()->cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(memo->font().pixelSize(), 13);
            QCOMPARE(memo->palette().color(QPalette::Base), menu);
        }
        QCOMPARE(disclaimer->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        QCOMPARE(Control<QLabel>(&window, "LabelMainURL")->text(), QStringLiteral("Web page:"));
        QCOMPARE(Control<QLabel>(&window, "LabelEMail")->text(), QStringLiteral("e-mail:"));
        auto* web = Control<UrlLabel>(&window, "UrlLabelMainURL");
        auto* mail = Control<UrlLabel>(&window, "Url_email");
        QCOMPARE(web->text(), QStringLiteral("https://github.com/zefrin-project/zefrin"));
        QCOMPARE(web->URL(), web->text());
        QCOMPARE(mail->text(), QStringLiteral("zefrin-project@users.noreply.github.com"));
        // The mail link opens a mailto form of the shown address, with a subject that carries the
        // version.
        QCOMPARE(mail->URL(), QStringLiteral("mailto:zefrin-project@users.noreply.github.com"
                                             "?subject=Zefrin " ZEFRIN_VERSION));
        for (UrlLabel* link : {web, mail})
            QCOMPARE(link->property("tag").toInt(), 1);
    }

    // The captions end at the same place with each link right after its caption; the links
    // keep the window's font height when the window's font changes (as a language file does).
    void linkRows()
    {
        AboutWindow window(Caption, [] { return 0; });
        window.show();
        // Geometry is only laid out once the window is exposed, so the comparisons below wait for
        // it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* webCaption = Control<QLabel>(&window, "LabelMainURL");
        auto* mailCaption = Control<QLabel>(&window, "LabelEMail");
        auto* web = Control<UrlLabel>(&window, "UrlLabelMainURL");
        auto* mail = Control<UrlLabel>(&window, "Url_email");
        QVERIFY(webCaption->alignment().testFlag(Qt::AlignRight));
        QVERIFY(mailCaption->alignment().testFlag(Qt::AlignRight));
        // Right-aligned captions with equal right edges, so both links start in one column after
        // them.
        QCOMPARE(webCaption->geometry().right(), mailCaption->geometry().right());
        QVERIFY(web->geometry().left() > webCaption->geometry().right());
        QCOMPARE(web->geometry().left(), mail->geometry().left());
        QVERIFY(mail->geometry().top() > web->geometry().top());

        QFont larger = window.font();
        // Five points larger than the window's font. The links must take that size and stay
        // underlined, while the title and the memos keep their fixed pixel sizes.
        larger.setPointSize(larger.pointSize() + 5);
        window.setFont(larger);
        for (UrlLabel* link : {web, mail}) {
            QCOMPARE(link->font().pointSize(), larger.pointSize());
            QVERIFY(link->font().underline());
        }
        QCOMPARE(Control<QLabel>(&window, "PanelTitle")->font().pixelSize(), 16);
        QCOMPARE(Control<QPlainTextEdit>(&window, "MemoDescription")->font().pixelSize(), 13);
    }

    void linksOpenTheirTargets()
    {
        AboutWindow window(Caption, [] { return 0; });
        QStringList opened;
        for (const char* name : {"UrlLabelMainURL", "Url_email"}) {
            auto* link = Control<UrlLabel>(&window, name);
            // Each link gets the recording opener before it is clicked, so the targets appear in
            // the loop's order.
            link->SetOpener([&opened](const QString& target) { opened << target; });
            Click(link);
        }
        QCOMPARE(opened, (QStringList{"https://github.com/zefrin-project/zefrin",
                                      "mailto:zefrin-project@users.noreply.github.com"
                                      "?subject=Zefrin " ZEFRIN_VERSION}));
    }

    // Opened centred every time, wherever it was moved to.
    void opensCentred()
    {
        AboutWindow window(Caption, [] { return 0; });
        // The window must open within 2 pixels (Manhattan distance) of the centre of the available
        // screen area.
        const QPoint centre = window.screen()->availableGeometry().center();
        for (int round = 0; round < 2; ++round) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY((window.frameGeometry().center() - centre).manhattanLength() <= 2);
            // Moving it and hiding it before the second show checks that showing centres it again
            // rather than restoring where it was left.
            window.move(5, 5);
            window.hide();
        }
    }

    void escapeAndColour()
    {
        int32_t classic = -1;
        // The lambda reads `classic` by reference, so changing it between the two activations
        // changes what the window sees.
        AboutWindow window(Caption, [&classic] { return classic; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The activation is sent by hand, since a test cannot count on the window system
        // activating the window. The colour is chosen again at each activation, which is why the
        // same event is sent twice.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &activate);
        QCOMPARE(window.palette().color(QPalette::Window), QColor(240, 240, 240));
        classic = 0;
        QApplication::sendEvent(&window, &activate);
        QCOMPARE(window.palette().color(QPalette::Window), QColor(238, 237, 228));
        // The memos keep the menu's colour, the links their blue.
        QCOMPARE(
            Control<QPlainTextEdit>(&window, "MemoDescription")->palette().color(QPalette::Base),
            QApplication::palette("QMenu").color(QPalette::Window));
        QCOMPARE(TextColor(Control<UrlLabel>(&window, "Url_email")), QColor(Qt::blue));

        // Escape is given to a memo, not the window; the window still closes, so the memo does not
        // swallow the key.
        QTest::keyClick(Control<QPlainTextEdit>(&window, "MemoDisclaimer"), Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    void linkLabelLooksLikeALink()
    {
        UrlLabel label(QStringLiteral("<b>caption</b>"));
        QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(label.font().underline());
        QCOMPARE(TextColor(&label), QColor(Qt::blue));
        // The colour shown while the button is down is purple unless set otherwise.
        QCOMPARE(label.property("ActiveColor").value<QColor>(), QColor(128, 0, 128));
        // setProperty returns true only for a declared property, so this checks that URL is one,
        // not a dynamic property.
        QVERIFY(label.setProperty("URL", QStringLiteral("https://example.org/")));
        QCOMPARE(label.URL(), QStringLiteral("https://example.org/"));
        // A caption is shown as it is written, never as markup.
        QCOMPARE(label.textFormat(), Qt::PlainText);
    }

    void clickOpens_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("opened");
        // Blanks around a URL are trimmed. An empty or blank URL falls back to the trimmed
        // caption, and when both are blank a click opens nothing.
        QTest::newRow("URL") << "caption"
                             << "https://example.org/" << QStringList{"https://example.org/"};
        QTest::newRow("URL with blanks")
            << "caption"
            << "  https://example.org/ \t" << QStringList{"https://example.org/"};
        QTest::newRow("empty URL: the caption") << " https://caption.example/ "
                                                << "" << QStringList{"https://caption.example/"};
        QTest::newRow("blank URL: the caption") << "https://caption.example/"
                                                << "   " << QStringList{"https://caption.example/"};
        QTest::newRow("both blank: nothing") << "  "
                                             << " " << QStringList{};
        QTest::newRow("both empty: nothing") << ""
                                             << "" << QStringList{};
    }
    void clickOpens()
    {
        QFETCH(QString, caption);
        QFETCH(QString, url);
        QFETCH(QStringList, opened);
        RecordingLabel link(caption, url);
        Click(&link.Label);
        QCOMPARE(link.Opened, opened);
    }

    // Only a left press and release on the label is a click.
    void otherGesturesOpenNothing()
    {
        RecordingLabel link(QStringLiteral("caption"), QStringLiteral("https://example.org/"));
        // Each gesture here fails to count as a click in its own way: a release at x = 150 is
        // outside the 100-pixel-wide label, the right button never counts, and the last left
        // release comes without a matching press.
        Mouse(&link.Label, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(2, 2));
        Mouse(&link.Label, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 2));
        Mouse(&link.Label, QEvent::MouseButtonPress, Qt::RightButton, QPoint(2, 2));
        Mouse(&link.Label, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(2, 2));
        Mouse(&link.Label, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(2, 2));
        QCOMPARE(link.Opened, QStringList{});
    }

    void pressColour()
    {
        RecordingLabel link(QStringLiteral("caption"));
        // Whatever colour the text has before the press comes back after it.
        QPalette green = link.Label.palette();
        green.setColor(link.Label.foregroundRole(), Qt::darkGreen);
        link.Label.setPalette(green);
        // Red is the colour shown while the left button is down, so the checks below can tell it
        // apart from green.
        link.Label.SetActiveColor(Qt::red);

        // The right button does not change the colour, whether going down or up.
        Mouse(&link.Label, QEvent::MouseButtonPress, Qt::RightButton, QPoint(2, 2));
        QCOMPARE(TextColor(&link.Label), QColor(Qt::darkGreen));
        Mouse(&link.Label, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(2, 2));
        QCOMPARE(TextColor(&link.Label), QColor(Qt::darkGreen));

        Mouse(&link.Label, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(2, 2));
        QCOMPARE(TextColor(&link.Label), QColor(Qt::red));
        // Another button going down meanwhile changes nothing.
        Mouse(&link.Label, QEvent::MouseButtonPress, Qt::RightButton, QPoint(2, 2));
        QCOMPARE(TextColor(&link.Label), QColor(Qt::red));
        // Moved off before letting go: no click, but the colour comes back all the same.
        Mouse(&link.Label, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 2));
        QCOMPARE(TextColor(&link.Label), QColor(Qt::darkGreen));
        QCOMPARE(link.Opened, QStringList{});
    }

    // "Copy" puts the URL on the clipboard, not the caption, even when the URL is empty.
    void copyTakesTheUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("URL") << "mailto:someone@example.org?subject=Zefrin " ZEFRIN_VERSION;
        QTest::newRow("empty URL") << "";
    }
    void copyTakesTheUrl()
    {
        QFETCH(QString, url);
        RecordingLabel link(QStringLiteral("the caption"), url);
        link.Label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link.Label));
        // The clipboard is filled first, so the empty-URL row proves that Copy really overwrote it
        // with an empty text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2),
                                  link.Label.mapToGlobal(QPoint(2, 2)));
        // sendEvent is synchronous, so the context menu is already the active popup when the next
        // line looks for it.
        QApplication::sendEvent(&link.Label, &request);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->actions().size(), 1);
        QAction* copy = menu->actions().first();
        QCOMPARE(copy->objectName(), QStringLiteral("UrlLabelCopy"));
        QCOMPARE(copy->text(), QStringLiteral("Copy"));
        copy->trigger();
        // The menu is closed so that no popup is left open for the next data row.
        menu->close();
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
        // Copying never opens the link.
        QVERIFY(link.Opened.isEmpty());
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test. The .moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"
