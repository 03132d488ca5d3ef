// The Advanced info window as a user meets it: what each page shows for a file, the state
// without a file, Esc, the colour taken at activation and the position kept between runs.
#include "ui/AdvancedInfoWindow.h"

#include "UiTestSupport.h"
#include "core/EventPump.h"
#include "core/MessageTexts.h"
#include "platform/Mp3FrameDecoder.h"
#include "session/EditSession.h"
#include "settings/SettingsFakeStore.h"
#include "settings/SettingsTable.h"
#include "support/TagBuilders.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using namespace zefrin;
using zefrin::test::Control;

namespace {

// Object names of the Frames page's value labels, in the same order as the FileInformation member
// pointers in everyValueInItsPlace, so index i pairs a label with its field. frame() expects each
// to carry the "tag" property 1, which clearEmptiesTheValuesOnly uses to tell values from
// captions.
const char* const FrameLabels[] = {"LabelFirstFrameMissing",    "LabelFirstFrameInvalid",
                                   "LabelLastFrameIncomplete",  "LabelNumberMissingFH",
                                   "LabelNumberAverageBitrate", "LabelNumberFH",
                                   "LabelMemoryUsage",          "LabelWAVembedded"};
// Field parts of the tag edits' object names, in the order of the expected-value lists v1 and v2
// below. TagEdit joins "Edit", a field and a tag name, so "Title" with "ID3v1" names the edit
// "EditTitleID3v1".
const char* const TagFields[] = {"Title", "Artist", "Album", "Year", "Track", "Comment", "Genre"};

// Reads a list widget's rows top to bottom, so a whole list can be compared in one QCOMPARE; an
// empty list gives an empty QStringList.
QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Brings a FileInformation list into the same QStringList form as Items, so the shown rows and the
// source lines compare directly.
QStringList Lines(const std::vector<std::string>& lines)
{
    QStringList items;
    for (const std::string& line : lines)
        items << QString::fromStdString(line);
    return items;
}

QLineEdit* TagEdit(QWidget* window, const char* field, const char* tag)
{
    // Builds the object name, for example "Edit" + "Genre" + "ID3v2" gives "EditGenreID3v2".
    // Control then looks up a QLineEdit by that name.
    const QByteArray name = QByteArray("Edit") + field + tag;
    return Control<QLineEdit>(window, name.constData());
}

// Every field of its own, so that a value shown in the wrong place shows.
FileInformation DistinctInformation()
{
    FileInformation info;
    info.LabelFirstFrameMissing = "yes";
    info.LabelFirstFrameInvalid = "no";
    info.LabelLastFrameIncomplete = "maybe";
    info.LabelNumberMissingFH = "3";
    info.LabelNumberAverageBitrate = "191.7 Kbps";
    info.LabelNumberFH = "1149";
    info.LabelMemoryUsage = "8%";
    info.LabelWAVembedded = "no!";
    info.ListBoxInconsistent = {"Channel Mode", "CRC protection"};
    // Aggregate order: present flag, Title, Artist, Album, Year, then "C1" and "Rock", then "7".
    // everyValueInItsPlace expects "7" in the Track edit and "C1" in Comment, so this order is not
    // the order of TagFields.
    info.Id3v1 = {true, "T1", "A1", "Al1", "1999", "C1", "Rock", "7"};
    // No ID3v2 tag: everyValueInItsPlace expects this note in the Title edit only, with every
    // ID3v2 edit disabled.
    info.Id3v2 = {false, "- no tag found -", "", "", "", "", "", ""};
    info.ListBoxMissingFH = {"0:01.23", "0:02.34", "0:03.45"};
    return info;
}

} // namespace

class AdvancedInfoWindowTest : public QObject
{
    Q_OBJECT

  private:
    // Owns the temporary folder for all test functions. It is created once in initTestCase and
    // holds the generated MP3 files.
    std::unique_ptr<test::TempDir> m_fixtures;
    // The lame-made file with both tags, opened by showsTheOpenedFile.
    std::filesystem::path m_tagged;

  private slots:
    void initTestCase()
    {
        m_fixtures = std::make_unique<test::TempDir>();
        test::PcmShape shape;
        shape.Seconds = 2.0;
        // lame writes the texts into both tags, in ISO-8859-1 frames in the ID3v2 tag.
        m_tagged =
            test::MakeMp3(*m_fixtures, "tagged", shape,
                          "-b 128 --add-id3v2 --id3v2-latin1 --tt Title --ta Artist --tl Album "
                          "--ty 2001 --tc Remark --tg Rock");
        // showsTheOpenedFile depends on this file, so an empty path stops the run here rather than
        // failing later with a puzzling open.
        QVERIFY(!m_tagged.empty());
    }

    void frame()
    {
        // The second argument is the colour setting read at activation;
        // colourFollowsTheSettingAtActivation shows 0 and -1 giving different window colours. No
        // settings store is passed here.
        AdvancedInfoWindow window(nullptr, [] { return 0; });
        QCOMPARE(window.objectName(), QStringLiteral("FormAdvancedInfo"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Advanced info"));
        // A newly built window stays hidden until shown.
        QVERIFY(!window.isVisible());
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(window.minimumSize(), window.maximumSize());

        // The page titles are read in index order, so a reordered page fails the comparison.
        auto* pages = Control<QTabWidget>(&window, "PageControl");
        QStringList titles;
        for (int i = 0; i < pages->count(); ++i)
            titles << pages->tabText(i);
        QCOMPARE(titles, (QStringList{"Frames", "Errors", "ID3v1", "ID3v2", "Missing FHs"}));
        // Each page holds its own controls.
        QVERIFY(pages->widget(0)->isAncestorOf(Control<QLabel>(&window, "LabelNumberFH")));
        QVERIFY(
            pages->widget(1)->isAncestorOf(Control<QListWidget>(&window, "ListBoxInconsistent")));
        QVERIFY(pages->widget(2)->isAncestorOf(TagEdit(&window, "Genre", "ID3v1")));
        QVERIFY(pages->widget(3)->isAncestorOf(TagEdit(&window, "Genre", "ID3v2")));
        QVERIFY(pages->widget(4)->isAncestorOf(Control<QListWidget>(&window, "ListBoxMissingFH")));
        // Tag 1 marks each frame label as a value, not a caption. Clear relies on this mark to
        // empty values and leave captions.
        for (const char* name : FrameLabels)
            QVERIFY2(Control<QLabel>(&window, name)->property("tag").toInt() == 1, name);
        // Every edit on both tag pages is read-only, which is also why escapeHides can type a
        // letter without changing anything.
        for (const char* tag : {"ID3v1", "ID3v2"})
            for (const char* field : TagFields)
                QVERIFY(TagEdit(&window, field, tag)->isReadOnly());
    }

    // What the engine finds in a tagged file is what the pages show.
    void showsTheOpenedFile()
    {
        const MessageTexts texts;
        NullEventPump pump;
        AgreeingQuestions agree;
        // A full session with the real frame decoder, so the window is fed what the engine
        // computed, not hand-made values.
        EditSession session(DefaultSettings(), texts, pump, std::make_unique<Mp3FrameDecoder>(),
                            FrameTableCapacity);
        session.Open(m_tagged.string(), agree);
        // Display holds the FileInformation that the window shows.
        const FileInformation& info = session.Opened().Display;

        AdvancedInfoWindow window(nullptr, [] { return 0; });
        window.ShowFileInformation(info);
        // Every frame label gets some text for a real file. Exact values are compared only for the
        // two that follow.
        for (const char* name : FrameLabels)
            QVERIFY2(!Control<QLabel>(&window, name)->text().isEmpty(), name);
        QCOMPARE(Control<QLabel>(&window, "LabelNumberFH")->text(),
                 QString::fromStdString(info.LabelNumberFH));
        QCOMPARE(Control<QLabel>(&window, "LabelNumberAverageBitrate")->text(),
                 QString::fromStdString(info.LabelNumberAverageBitrate));
        // A clean lame file has no inconsistencies and no missing frame headers, so both lists
        // hold the single "- none -" row.
        QCOMPARE(Items(Control<QListWidget>(&window, "ListBoxInconsistent")),
                 QStringList{"- none -"});
        QCOMPARE(Items(Control<QListWidget>(&window, "ListBoxMissingFH")), QStringList{"- none -"});

        // Track is empty because lame was given no track number; "Remark" comes from --tc and
        // "Rock" from --tg.
        const QStringList v1 = {"Title", "Artist", "Album", "2001", "", "Remark", "Rock"};
        // A comment frame is taken whole: its language code and (empty) description included.
        const QStringList v2 = {"Title", "Artist", "Album", "2001", "", "eng Remark", "Rock"};
        for (int i = 0; i < int(std::size(TagFields)); ++i) {
            QLineEdit* edit1 = TagEdit(&window, TagFields[i], "ID3v1");
            QLineEdit* edit2 = TagEdit(&window, TagFields[i], "ID3v2");
            QCOMPARE(edit1->text(), v1[i]);
            QCOMPARE(edit2->text(), v2[i]);
            // Both tags are present, so both pages' edits are enabled.
            QVERIFY(edit1->isEnabled());
            QVERIFY(edit2->isEnabled());
        }
    }

    // Newer tags write UTF-16 (either byte order) or UTF-8; the ID3v2 page shows the letters,
    // the year and the genre that a number in brackets names.
    void showsUtf16AndUtf8TagTexts()
    {
        // A tagless lame file whose audio bytes are appended after the hand-built ID3v2.3 tag
        // below.
        const std::filesystem::path plain =
            test::MakeMp3(*m_fixtures, "plain", test::PcmShape{}, "-b 128");
        QVERIFY(!plain.empty());
        // Encoding byte 1 with the byte-order mark FF FE makes the rest little-endian UTF-16.
        // 'C',0 is "C", and 0x16,0x04 is U+0416, the last letter of the expected title.
        const test::Bytes title = {1, 0xFF, 0xFE, 'C', 0, 'a',  0,   'f',
                                   0, 0xE9, 0,    ' ', 0, 0x16, 0x04};
        // Encoding byte 3 is UTF-8: C3 B3 is the ó of the expected "Sós".
        const test::Bytes artist = {3, 'S', 0xC3, 0xB3, 's'};
        // Encoding byte 2 is big-endian UTF-16 without a byte-order mark, so each digit follows
        // its zero byte.
        const test::Bytes year = {2, 0, '1', 0, '9', 0, '9', 0, '9'};
        // Encoding byte 1 again, but with FE FF, so this text is big-endian and gives "3/12".
        const test::Bytes track = {1, 0xFE, 0xFF, 0, '3', 0, '/', 0, '1', 0, '2'};
        // No album or comment frame is written, so those two edits stay empty. TCON "(17)" is
        // expected to show as "Rock".
        test::Bytes data = test::Id3v23Tag({{"TIT2", title},
                                            {"TPE1", artist},
                                            {"TYER", year},
                                            {"TRCK", track},
                                            {"TCON", test::Latin1TextBody("(17)")}});
        test::Append(data, test::ReadFileBytes(plain));
        const std::filesystem::path file = *m_fixtures / "utf16.mp3";
        test::WriteFileBytes(file, data);

        const MessageTexts texts;
        NullEventPump pump;
        AgreeingQuestions agree;
        EditSession session(DefaultSettings(), texts, pump, std::make_unique<Mp3FrameDecoder>(),
                            FrameTableCapacity);
        session.Open(file.string(), agree);
        AdvancedInfoWindow window(nullptr, [] { return 0; });
        window.ShowFileInformation(session.Opened().Display);
        // Expected ID3v2 page texts in TagFields order: Title, Artist, Album, Year, Track,
        // Comment, Genre.
        const QStringList v2 = {QStringLiteral("Caf\u00e9 \u0416"),
                                QStringLiteral("S\u00f3s"),
                                "",
                                "1999",
                                "3/12",
                                "",
                                "Rock"};
        for (int i = 0; i < int(std::size(TagFields)); ++i)
            QCOMPARE(TagEdit(&window, TagFields[i], "ID3v2")->text(), v2[i]);
    }

    // Every value in its place; a page without its tag is disabled; a second file replaces
    // the lists of the first.
    void everyValueInItsPlace()
    {
        const FileInformation info = DistinctInformation();
        AdvancedInfoWindow window(nullptr, [] { return 0; });
        window.ShowFileInformation(info);
        // Member pointers in the same order as FrameLabels, so index i pairs each label with its
        // own field. Distinct values catch any two fields swapped.
        const std::string FileInformation::*fields[] = {
            &FileInformation::LabelFirstFrameMissing,    &FileInformation::LabelFirstFrameInvalid,
            &FileInformation::LabelLastFrameIncomplete,  &FileInformation::LabelNumberMissingFH,
            &FileInformation::LabelNumberAverageBitrate, &FileInformation::LabelNumberFH,
            &FileInformation::LabelMemoryUsage,          &FileInformation::LabelWAVembedded};
        for (size_t i = 0; i < std::size(FrameLabels); ++i)
            QCOMPARE(Control<QLabel>(&window, FrameLabels[i])->text(),
                     QString::fromStdString(info.*fields[i]));
        QCOMPARE(Items(Control<QListWidget>(&window, "ListBoxInconsistent")),
                 Lines(info.ListBoxInconsistent));
        QCOMPARE(Items(Control<QListWidget>(&window, "ListBoxMissingFH")),
                 Lines(info.ListBoxMissingFH));
        const QStringList v1 = {"T1", "A1", "Al1", "1999", "7", "C1", "Rock"};
        for (int i = 0; i < int(std::size(TagFields)); ++i) {
            QCOMPARE(TagEdit(&window, TagFields[i], "ID3v1")->text(), v1[i]);
            QLineEdit* edit2 = TagEdit(&window, TagFields[i], "ID3v2");
            QVERIFY(!edit2->isEnabled());
            // A missing tag shows its note in the Title edit only; the other ID3v2 edits are
            // empty.
            QCOMPARE(edit2->text(), i == 0 ? QStringLiteral("- no tag found -") : QString());
        }

        // A second call must replace both lists, not append to them. With Id3v1 now absent, that
        // page must become disabled and lose its old values.
        FileInformation next = info;
        next.ListBoxInconsistent = {"- none -"};
        next.ListBoxMissingFH = {"- none -"};
        next.Id3v1 = {false, "- no tag found -", "", "", "", "", "", ""};
        window.ShowFileInformation(next);
        QCOMPARE(Items(Control<QListWidget>(&window, "ListBoxInconsistent")),
                 QStringList{"- none -"});
        QCOMPARE(Items(Control<QListWidget>(&window, "ListBoxMissingFH")), QStringList{"- none -"});
        QVERIFY(!TagEdit(&window, "Title", "ID3v1")->isEnabled());
        // "A1" from the first call must be gone, not kept behind the disabled page.
        QCOMPARE(TagEdit(&window, "Artist", "ID3v1")->text(), QString());
    }

    // Tag texts are the file's bytes: ISO-8859-1 in older tags, UTF-8 in some newer ones.
    void tagTextsKeepTheirLetters_data()
    {
        // Rows pair the raw tag bytes with the text the window must show for them.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        // E9 followed by a blank is not valid UTF-8, so the window must read these bytes as
        // ISO-8859-1 to show é and ü.
        QTest::newRow("ISO-8859-1")
            << QByteArray("Caf\xe9 M\xfcller") << QStringLiteral("Café Müller");
        // C3 A9 is valid UTF-8 for é; read as ISO-8859-1 it would show two characters instead, so
        // this row fails if UTF-8 is not tried.
        QTest::newRow("UTF-8") << QByteArray("Caf\xc3\xa9") << QStringLiteral("Café");
        QTest::newRow("ASCII") << QByteArray("Plain") << QStringLiteral("Plain");
    }
    void tagTextsKeepTheirLetters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        FileInformation info = DistinctInformation();
        // The same bytes go into one field of each tag, so both pages must decode them alike.
        info.Id3v1.Artist = bytes.toStdString();
        info.Id3v2 = {true, bytes.toStdString(), "", "", "", "", "", ""};
        AdvancedInfoWindow window(nullptr, [] { return 0; });
        window.ShowFileInformation(info);
        QCOMPARE(TagEdit(&window, "Artist", "ID3v1")->text(), shown);
        QCOMPARE(TagEdit(&window, "Title", "ID3v2")->text(), shown);
    }

    // Without a file the values go, the captions stay.
    void clearEmptiesTheValuesOnly()
    {
        AdvancedInfoWindow window(nullptr, [] { return 0; });
        QStringList captions;
        // Labels without a "tag" property read as 0 and count as captions. Keeping name=text
        // catches both a changed caption and a caption that disappears.
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->property("tag").toInt() == 0)
                captions << label->objectName() + '=' + label->text();
        // A lower bound on the caption count, so the comparison after Clear cannot pass on a short
        // or empty list.
        QVERIFY(captions.size() >= int(std::size(FrameLabels)) + 2 + 12);
        for (const QString& caption : captions)
            QVERIFY2(!caption.endsWith('='), qPrintable(caption));

        window.ShowFileInformation(DistinctInformation());
        // Values are filled first, so Clear has something to remove.
        window.Clear();
        for (const char* name : FrameLabels)
            QVERIFY2(Control<QLabel>(&window, name)->text().isEmpty(), name);
        // All line edits on both tag pages must be empty after Clear.
        for (QLineEdit* edit : window.findChildren<QLineEdit*>())
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
        for (const char* name : {"ListBoxInconsistent", "ListBoxMissingFH"})
            QCOMPARE(Control<QListWidget>(&window, name)->count(), 0);
        QStringList after;
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->property("tag").toInt() == 0)
                after << label->objectName() + '=' + label->text();
        // Same captions, in the same order, as before any file was shown.
        QCOMPARE(after, captions);
    }

    // Esc in any of its controls hides the window.
    void escapeHides()
    {
        AdvancedInfoWindow window(nullptr, [] { return 0; });
        // The window is shown and exposed so that key clicks reach a live window.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Page 2 holds the ID3v1 edits; the page must be current for its edit to take keys.
        Control<QTabWidget>(&window, "PageControl")->setCurrentIndex(2);
        QLineEdit* edit = TagEdit(&window, "Title", "ID3v1");
        // An ordinary key leaves the window open, so the next step proves that only Esc hides it.
        QTest::keyClick(edit, Qt::Key_A);
        QVERIFY(window.isVisible());
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

    // Each activation takes the colour the setting asks for at that moment.
    void colourFollowsTheSettingAtActivation()
    {
        // Captured by reference, so the callable returns whatever value classic holds at each
        // call.
        int32_t classic = 0;
        AdvancedInfoWindow window(nullptr, [&classic] { return classic; });
        // A WindowActivate event sent straight to the window stands in for a real focus change.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &activate);
        // Setting 0 gives the colour 238,237,228.
        QCOMPARE(window.palette().color(QPalette::Window), QColor(238, 237, 228));
        classic = -1;
        // Changing the setting alone changes nothing: the colour is read only on activation or by
        // ApplyColour.
        QCOMPARE(window.palette().color(QPalette::Window), QColor(238, 237, 228));
        QApplication::sendEvent(&window, &activate);
        // Setting -1 gives 240,240,240 at the next activation.
        QCOMPARE(window.palette().color(QPalette::Window), QColor(240, 240, 240));
        classic = 0;
        // ApplyColour reads the setting again without an activation event.
        window.ApplyColour();
        QCOMPARE(window.palette().color(QPalette::Window), QColor(238, 237, 228));
        // The pages show the window's colour.
        QCOMPARE(Control<QLabel>(&window, "LabelNumberFH")->palette().color(QPalette::Window),
                 QColor(238, 237, 228));
    }

    // The position is kept between runs; a window left mostly off the screen comes back with
    // at least half of it inside.
    void positionPersists_data()
    {
        // A positive offset puts the window three quarters beyond the right or bottom edge; -1
        // puts it at -40 on both axes; 0 puts it 10 pixels inside.
        QTest::addColumn<int>("offRight");
        QTest::addColumn<int>("offBottom");
        QTest::newRow("inside") << 0 << 0;
        QTest::newRow("mostly below") << 0 << 1;
        QTest::newRow("mostly right") << 1 << 0;
        QTest::newRow("negative") << -1 << -1;
    }
    void positionPersists()
    {
        QFETCH(int, offRight);
        QFETCH(int, offBottom);
        // The screen area without panels, the area the restored window is expected to be pulled
        // back into.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        test::FakeSettingsStore store;
        QSize size;
        QPoint left;
        {
            // The store is read only after this window is destroyed at the closing brace.
            AdvancedInfoWindow window(&store, [] { return 0; });
            size = window.size();
            // For example, with an area at x 0 that is 1920 wide and a window 400 wide, a positive
            // offset gives 1920 - 100 = 1820, leaving 300 pixels beyond the edge.
            auto place = [](int off, int start, int extent, int length) {
                if (off > 0)
                    return start + extent - length / 4; // three quarters beyond the edge
                if (off < 0)
                    return -40;
                return start + 10;
            };
            left = QPoint(place(offRight, area.x(), area.width(), size.width()),
                          place(offBottom, area.y(), area.height(), size.height()));
            window.move(left);
        }
        // The stored values are the raw position, even when it lies mostly off the screen.
        QCOMPARE(store.ReadInteger(SettingsSection, "FormAdvancedInfoLeft", 0), left.x());
        QCOMPARE(store.ReadInteger(SettingsSection, "FormAdvancedInfoTop", 0), left.y());

        // A second window with the same store restores the position saved by the first.
        AdvancedInfoWindow again(&store, [] { return 0; });
        const int rightEdge = area.x() + area.width();
        const int bottomEdge = area.y() + area.height();
        // A window mostly beyond an edge comes back with half of it inside: 1920 - 400/2 = 1720 in
        // the example above. The row at -40 expects the position kept as stored.
        const QPoint expected(offRight > 0 ? rightEdge - size.width() / 2 : left.x(),
                              offBottom > 0 ? bottomEdge - size.height() / 2 : left.y());
        QCOMPARE(again.pos(), expected);
    }
};

QTEST_MAIN(AdvancedInfoWindowTest)
#include "AdvancedInfoWindowTest.moc"
