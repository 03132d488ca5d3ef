// The main window's loudness overview as a user meets it: a file of tone, digital silence and
// tone drawn as such, clicks, drags and keys setting the trimming points through the frame spin
// boxes' own path, the trimmed parts shaded, files dropped on the window, and the setting that
// takes the strip away.
#include "UiTestSupport.h"
#include "audio/OverviewLevels.h"
#include "platform/UserSettingsStore.h"
#include "session/EditSession.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"
#include "ui/OverviewStrip.h"

#include <QAction>
#include <QLayout>
#include <QMimeData>
#include <QSpinBox>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace zefrin;
using zefrin::test::Control;
using zefrin::test::OpenThroughMenu;
using zefrin::test::ScriptedDialogs;

namespace {

// Columns of the strip's image holding the decoded levels' colour in the level area.
int LevelPixels(const QImage& image, int x, const QColor& colour)
{
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        found += image.pixelColor(x, y) == colour;
    return found;
}

// A left-button drag on the strip: press, one move, release.
void Drag(QWidget* strip, QPoint from, QPoint to)
{
    QTest::mousePress(strip, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, strip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, to);
}

// Drops `paths` on the window; true when the window took the drop.
bool Drop(QWidget& window, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

bool Drop(QWidget& window, const QString& path)
{
    return Drop(window, QStringList{path});
}

} // namespace

class MainWindowOverviewTest : public QObject
{
    Q_OBJECT

  private:
    std::unique_ptr<test::TempDir> m_fixtures;
    std::unique_ptr<test::ScopedUserSettings> m_userSettings;
    std::filesystem::path m_gap;
    std::filesystem::path m_notMpeg;

    // The window with the gap file open and its levels decoded.
    std::unique_ptr<MainWindow> OpenGap(ScriptedDialogs& dialogs, OverviewStrip*& strip)
    {
        auto window = test::ShowMainWindow(dialogs);
        OpenThroughMenu(*window, dialogs, m_gap);
        strip = Control<OverviewStrip>(window.get(), "PaintBoxOverview");
        const LoudnessOverview& overview = window->Session().Overview();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!overview.Running(), 30000); }();
        return window;
    }

    static int32_t Frames(MainWindow& window) { return window.Session().Model().Info.FrameCount; }

    static void Click(QWidget* strip, Qt::MouseButton button, double part)
    {
        QTest::mouseClick(strip, button, {},
                          QPoint(int(part * strip->width()), strip->height() / 3));
    }

  private slots:
    void initTestCase()
    {
        m_fixtures = std::make_unique<test::TempDir>();
        test::PcmShape shape;
        shape.Seconds = 30.0;
        shape.Amplitude = 12000;
        shape.GapAt = 10.0;
        shape.GapSeconds = 10.0;
        m_gap = test::MakeMp3(*m_fixtures, "gap", shape, "-b 128");
        QVERIFY(!m_gap.empty());
        m_notMpeg = *m_fixtures / "notes.mp3";
        test::WriteFileText(m_notMpeg, std::string(4000, 'x'));
    }

    void init() { m_userSettings = std::make_unique<test::ScopedUserSettings>(); }
    void cleanup() { m_userSettings.reset(); }

    // The strip spans the window between the file name and the information; the middle third
    // of a tone-silence-tone file is drawn as silence and the outer thirds are not.
    void middleThirdIsDrawnSilent()
    {
        ScriptedDialogs dialogs;
        OverviewStrip* strip = nullptr;
        auto window = OpenGap(dialogs, strip);
        QVERIFY(strip->isVisible());
        const QWidget* name = Control<QWidget>(window.get(), "EditName");
        QVERIFY(strip->geometry().top() > name->geometry().bottom());
        QCOMPARE(strip->height(), (56 * strip->logicalDpiY() + 48) / 96);
        QCOMPARE(window->Session().Overview().Levels().DecodedCount(), Frames(*window));

        const QImage image = strip->grab().toImage();
        const QColor level = strip->palette().color(QPalette::Highlight);
        const int width = image.width();
        for (int x = width * 38 / 100; x < width * 62 / 100; ++x)
            QVERIFY2(LevelPixels(image, x, level) == 0, qPrintable(QString::number(x)));
        for (const auto& [from, to] : {std::pair{5, 30}, {70, 95}}) {
            for (int x = width * from / 100; x < width * to / 100; ++x)
                QVERIFY2(LevelPixels(image, x, level) > 4, qPrintable(QString::number(x)));
        }
        QVERIFY(!strip->accessibleName().isEmpty());
        QCOMPARE(strip->accessibleDescription(), strip->toolTip());
    }

    // A left click trims the frames before the column under the pointer, a right click those
    // after it, both as if typed into the frame spin boxes; dragging moves a marker.
    void clicksAndDragsSetTheTrimmingPoints()
    {
        ScriptedDialogs dialogs;
        OverviewStrip* strip = nullptr;
        auto window = OpenGap(dialogs, strip);
        const int32_t frames = Frames(*window);
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        auto* end = Control<QSpinBox>(window.get(), "SpinEdit_F_end");
        auto* duration = Control<QSpinBox>(window.get(), "SpinEdit_F_duration");
        const int width = strip->width();

        Click(strip, Qt::LeftButton, 0.25);
        QCOMPARE(begin->value(), FrameAtColumn(width / 4, width, frames));
        QVERIFY(std::abs(begin->value() - frames / 4) <= frames / width + 1);

        Click(strip, Qt::RightButton, 0.75);
        const int x = int(0.75 * width);
        QCOMPARE(end->value(), frames - ColumnFrames(x, width, {0, frames}).End());
        QCOMPARE(duration->value(), frames - begin->value() - end->value());
        QVERIFY(!window->Session().State().SpaceSavedText.empty());

        // The begin marker is dragged from 25 % to 40 %.
        const QPoint from(
            TrimBoundaryColumn(TrimValue::Begin, begin->value(), width, {0, frames}, frames),
            strip->height() / 3);
        const QPoint to(int(0.40 * width), from.y());
        Drag(strip, from, to);
        QCOMPARE(begin->value(), FrameAtColumn(to.x(), width, frames));

        // The end marker is taken where it is drawn and dragged to 90 %.
        const QPoint endAt(
            TrimBoundaryColumn(TrimValue::End, end->value(), width, {0, frames}, frames) - 1,
            strip->height() / 3);
        const QPoint endTo(int(0.90 * width), endAt.y());
        Drag(strip, endAt, endTo);
        QCOMPARE(begin->value(), FrameAtColumn(to.x(), width, frames));
        QCOMPARE(end->value(), frames - ColumnFrames(endTo.x(), width, {0, frames}).End());
    }

    // The columns at the strip's edges stand for the file's first and last frames: clicks there
    // and drags beyond the edges trim nothing, and nothing is drawn as trimmed.
    void stripEdgesTrimNothing()
    {
        ScriptedDialogs dialogs;
        OverviewStrip* strip = nullptr;
        auto window = OpenGap(dialogs, strip);
        const int32_t frames = Frames(*window);
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        auto* end = Control<QSpinBox>(window.get(), "SpinEdit_F_end");
        const int width = strip->width();
        const int y = strip->height() / 3;
        // Fewer columns than frames: the last column holds more than the last frame.
        QVERIFY(width < frames);

        // A click with the button at X, or without a button a drag of the marker to X.
        struct Gesture
        {
            TrimValue Which;
            Qt::MouseButton Button;
            int X;
        };
        const Gesture gestures[] = {
            {TrimValue::End, Qt::RightButton, width - 1},
            {TrimValue::Begin, Qt::LeftButton, 0},
            {TrimValue::End, Qt::NoButton, width + 30},
            {TrimValue::Begin, Qt::NoButton, -30},
        };
        for (const Gesture& g : gestures) {
            begin->setValue(100);
            end->setValue(100);
            QSpinBox* spin = g.Which == TrimValue::End ? end : begin;
            if (g.Button != Qt::NoButton) {
                QTest::mouseClick(strip, g.Button, {}, QPoint(g.X, y));
            } else {
                const int marker =
                    TrimBoundaryColumn(g.Which, spin->value(), width, {0, frames}, frames);
                Drag(strip, QPoint(g.Which == TrimValue::End ? marker - 1 : marker, y),
                     QPoint(g.X, y));
            }
            QVERIFY2(spin->value() == 0,
                     qPrintable(
                         QStringLiteral("%1 after the gesture to %2").arg(spin->value()).arg(g.X)));
        }

        // Both ends at 0: the level area's top row holds only the background and the markers.
        end->setValue(0);
        const QImage image = strip->grab().toImage();
        const QColor background = strip->palette().color(QPalette::Base);
        const QColor marker = strip->palette().color(QPalette::Text);
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, 1);
            QVERIFY2(pixel == background || pixel == marker, qPrintable(QString::number(x)));
        }
    }

    // A value typed inside a column trims part of its frames: the column is shaded, lighter
    // than the columns all of whose frames are trimmed.
    void partlyTrimmedColumnIsShadedLighter()
    {
        ScriptedDialogs dialogs;
        OverviewStrip* strip = nullptr;
        auto window = OpenGap(dialogs, strip);
        const int32_t frames = Frames(*window);
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        auto* end = Control<QSpinBox>(window.get(), "SpinEdit_F_end");
        const int width = strip->width();
        const auto columnOf = [&](int x) { return ColumnFrames(x, width, {0, frames}); };
        // A column of two frames or more, from `x` on.
        const auto wideColumn = [&](int x) {
            while (x < width && columnOf(x).Count < 2)
                ++x;
            return x;
        };

        for (const TrimValue which : {TrimValue::Begin, TrimValue::End}) {
            const bool atEnd = which == TrimValue::End;
            const int partly = wideColumn(atEnd ? width * 3 / 5 : width / 5);
            QVERIFY(partly < width * 4 / 5);
            begin->setValue(0);
            end->setValue(0);
            // The column's first frame trimmed and the others kept, or the other way round.
            if (atEnd)
                end->setValue(frames - columnOf(partly).First - 1);
            else
                begin->setValue(columnOf(partly).First + 1);
            const QImage image = strip->grab().toImage();
            const int kept = atEnd ? width * 2 / 5 : width / 2;
            const int trimmed = atEnd ? partly + 1 : partly - 1;
            const auto lightness = [&](int x) { return image.pixelColor(x, 1).lightness(); };
            QVERIFY2(lightness(kept) > lightness(partly) && lightness(partly) > lightness(trimmed),
                     qPrintable(QStringLiteral("%1 %2 %3 at columns %4 %5 %6")
                                    .arg(lightness(kept))
                                    .arg(lightness(partly))
                                    .arg(lightness(trimmed))
                                    .arg(kept)
                                    .arg(partly)
                                    .arg(trimmed)));
        }
    }

    // With the strip focused, arrows move the begin a frame and Page keys a second; Shift moves
    // the end.
    void keysMoveThePoints()
    {
        ScriptedDialogs dialogs;
        OverviewStrip* strip = nullptr;
        auto window = OpenGap(dialogs, strip);
        auto* begin = Control<QSpinBox>(window.get(), "SpinEdit_F_begin");
        auto* end = Control<QSpinBox>(window.get(), "SpinEdit_F_end");
        const int second = int(SecondsToFrames(window->Session().Model().Info.Reference, 1));
        strip->setFocus();
        const int beginBefore = begin->value();
        QTest::keyClick(strip, Qt::Key_PageDown);
        QTest::keyClick(strip, Qt::Key_Right);
        QCOMPARE(begin->value(), beginBefore + second + 1);
        QTest::keyClick(strip, Qt::Key_Left);
        QCOMPARE(begin->value(), beginBefore + second);
        const int endBefore = end->value();
        QTest::keyClick(strip, Qt::Key_PageUp, Qt::ShiftModifier);
        QCOMPARE(end->value(), endBefore + second);
    }

    // A dropped file opens as Open opens it; while a file is open a drop is refused, with a
    // message that says why; of several files the first opens and a message says so; a folder
    // or a file that is no MPEG audio gets the error Open gives.
    void droppedFilesOpenAsOpenDoes()
    {
        ScriptedDialogs dialogs;
        auto window = test::ShowMainWindow(dialogs);
        QVERIFY(Drop(*window, QString::fromStdString(m_gap.string())));
        QVERIFY(window->Session().IsOpen());
        QCOMPARE(window->Session().FileName(), m_gap.string());
        QVERIFY(dialogs.Boxes.isEmpty());

        QVERIFY(!Drop(*window, QString::fromStdString(m_notMpeg.string())));
        QCOMPARE(window->Session().FileName(), m_gap.string());
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Text,
                 QStringLiteral("A file is open: close it before opening another."));
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Information);

        Control<QAction>(window.get(), "MenuClose")->trigger();
        dialogs.Boxes.clear();
        QVERIFY(Drop(*window, {QString::fromStdString(m_gap.string()),
                               QString::fromStdString(m_notMpeg.string()),
                               QString::fromStdString(m_fixtures->Path().string())}));
        QCOMPARE(window->Session().FileName(), m_gap.string());
        QVERIFY(window->Session().IsOpen());
        QCOMPARE(dialogs.Boxes.size(), 1);
        QCOMPARE(dialogs.Boxes[0].Text,
                 QStringLiteral("Only the first of the 3 files dropped was opened: one file is "
                                "edited at a time."));

        for (const std::filesystem::path& refused : {m_notMpeg, m_fixtures->Path()}) {
            ScriptedDialogs viaMenu;
            auto opened = test::ShowMainWindow(viaMenu);
            OpenThroughMenu(*opened, viaMenu, refused);
            QCOMPARE(viaMenu.Boxes.size(), 1);
            opened.reset();

            ScriptedDialogs viaDrop;
            auto dropped = test::ShowMainWindow(viaDrop);
            Drop(*dropped, QString::fromStdString(refused.string()));
            QCOMPARE(viaDrop.Boxes.size(), 1);
            QCOMPARE(viaDrop.Boxes[0].Text, viaMenu.Boxes[0].Text);
            QCOMPARE(viaDrop.Boxes[0].Icon, viaMenu.Boxes[0].Icon);
        }
    }

    // The window is placed at construction, before it is shown: the size it has then, the
    // strip's included, is the size it is shown at, so that showing it resizes nothing.
    void windowIsBuiltAtItsShownSize()
    {
        ScriptedDialogs dialogs;
        QSize built;
        auto window =
            test::ShowMainWindow(dialogs, [&built](MainWindow& made) { built = made.size(); });
        QCOMPARE(window->size(), built);
    }

    // CheckBoxShowOverview off: no strip, and the window as tall as without one; no decoding.
    void settingOffTakesTheStripAway()
    {
        ScriptedDialogs withDialogs;
        auto with = test::ShowMainWindow(withDialogs);
        const int shownHeight = with->height();
        const int stripHeight = Control<OverviewStrip>(with.get(), "PaintBoxOverview")->height();
        with.reset();

        {
            UserSettingsStore store;
            store.WriteInteger(SettingsSection, "CheckBoxShowOverview", 0);
            store.Flush();
        }
        ScriptedDialogs dialogs;
        auto window = test::ShowMainWindow(dialogs);
        auto* strip = Control<OverviewStrip>(window.get(), "PaintBoxOverview");
        QVERIFY(!strip->isVisible());
        QTRY_COMPARE(window->height(),
                     shownHeight - stripHeight - window->centralWidget()->layout()->spacing());
        OpenThroughMenu(*window, dialogs, m_gap);
        QVERIFY(window->Session().IsOpen());
        QCOMPARE(window->Session().Overview().Levels().FrameCount(), 0);
        QVERIFY(!window->Session().Overview().Running());
    }
};

QTEST_MAIN(MainWindowOverviewTest)
#include "MainWindowOverviewTest.moc"
