// How the program shows itself to the desktop: its icon at every size of the hicolor theme
// without being installed, the installed icon of the theme when there is one, and the desktop
// entry name and icon the windows get.
#include "ui/ProgramIdentity.h"

#include "UiTestSupport.h"
#include "platform/UserSettingsStore.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace zefrin;

namespace {

QImage IconImage(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class ProgramIdentityTest : public QObject
{
    Q_OBJECT

  private slots:
    // No icon theme holds the program's icon: what the program carries is all there is.
    void init()
    {
        m_themes = std::make_unique<test::TempDir>();
        QIcon::setThemeSearchPaths({QString::fromStdString(m_themes->Path().string())});
        QIcon::setThemeName(QStringLiteral("hicolor"));
    }
    void cleanup() { m_themes.reset(); }

    void builtInIconAtEveryHicolorSize_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%d px", size) << size;
    }
    void builtInIconAtEveryHicolorSize()
    {
        QFETCH(int, size);
        const QIcon icon = ProgramIcon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = IconImage(icon, size);
        QCOMPARE(image.size(), QSize(size, size));
        // The drawing: a rounded plate, so the corners stay transparent and the middle not.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }

    // Installed, the icon comes from the theme (where the desktop may also put its own).
    void iconOfTheThemeComesFirst()
    {
        const std::filesystem::path theme = m_themes->Path() / "hicolor";
        std::filesystem::create_directories(theme / "48x48" / "apps");
        std::ofstream(theme / "index.theme") << "[Icon Theme]\nName=Hicolor\n"
                                                "Directories=48x48/apps\n\n"
                                                "[48x48/apps]\nSize=48\nType=Fixed\n";
        QImage red(48, 48, QImage::Format_ARGB32);
        red.fill(Qt::red);
        const std::string file =
            (theme / "48x48" / "apps" / (std::string(DesktopEntryName) + ".png")).string();
        QVERIFY(red.save(QString::fromStdString(file)));
        // The theme is read anew after a change of its search paths.
        QIcon::setThemeSearchPaths({QString::fromStdString(m_themes->Path().string())});

        const QImage image = IconImage(ProgramIcon(), 48);
        QCOMPARE(image.pixel(0, 0), QColor(Qt::red).rgba());
    }

    void windowsShowTheProgramIconAndTheApplicationNamesItsDesktopEntry()
    {
        ApplyProgramIdentity();
        QCOMPARE(QGuiApplication::desktopFileName(),
                 QStringLiteral("io.github.zefrin_project.Zefrin"));

        test::TempDir settings;
        SetUserSettingsFolderForTests(settings.Path());
        {
            test::ScriptedDialogs dialogs;
            MainWindow window(dialogs);
            QCOMPARE(IconImage(window.windowIcon(), 32), IconImage(ProgramIcon(), 32));
        }
        SetUserSettingsFolderForTests({});
    }

  private:
    std::unique_ptr<test::TempDir> m_themes;
};

QTEST_MAIN(ProgramIdentityTest)
#include "ProgramIdentityTest.moc"
