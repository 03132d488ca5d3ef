// The language dialog as a user meets it: its list, the English template while it is open, and
// a choice applied from the program's folder, the shipped translations or a download from a
// local HTTP server started by the test.
#include "ui/LanguageWindow.h"

#include "UiTestSupport.h"
#include "platform/ProgramPaths.h"
#include "platform/UserSettingsStore.h"
#include "settings/SettingsTable.h"
#include "support/TestSupport.h"
#include "ui/MainWindow.h"
#include "ui/Translation.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

using namespace zefrin;
using zefrin::test::Control;
using zefrin::test::ScriptedDialogs;

namespace fs = std::filesystem;

namespace {

// The Polish translation used by the download test. It is written to the served folder, or sent by
// FaultyServer under a larger announced length, and a fetched file must equal it byte for byte.
const char PolishFile[] = "[FormMain]\nMenuOpen=&Otw\xc3\xb3rz\n[FormAbout]\nCaption=O programie\n";

// Listening on port 0 lets the system pick a free port. The probe closes when it goes out of
// scope, so the port is free at return but nothing holds it afterwards.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString LocalUrl(quint16 port)
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(port);
}

// python3's HTTP server on 127.0.0.1, serving a folder; stopped with the object.
class FolderServer
{
  public:
    // The port is chosen before python3 starts and passed to it on the command line.
    // waitForStarted only reports that the process launched, not that it listens, so the loop
    // below tries to connect until one attempt succeeds.
    explicit FolderServer(const fs::path& folder)
        : m_port(FreePort())
    {
        // Its log of requests is of no interest.
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral("-m"), QStringLiteral("http.server"),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                         QString::number(m_port), QStringLiteral("--directory"),
                         QString::fromStdString(folder.string())});
        m_process.waitForStarted();
        QElapsedTimer clock;
        clock.start();
        // Each round allows up to 200 ms for a connection and then waits 50 ms, all within 10
        // seconds. On timeout the constructor only warns, so the test goes on and its download
        // then fails.
        while (clock.elapsed() < 10000) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(200))
                return;
            // qWait keeps the event loop running between attempts instead of blocking it.
            QTest::qWait(50);
        }
        qWarning("the HTTP server did not start");
    }
    // Waiting for the killed process to finish means the served folder is no longer in use when
    // the test's TempDir, declared before the server, is removed after it.
    ~FolderServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    FolderServer(const FolderServer&) = delete;
    FolderServer& operator=(const FolderServer&) = delete;
    QString Url() const { return LocalUrl(m_port); }

  private:
    quint16 m_port;
    QProcess m_process;
};

// A server in this process: it accepts, tells `onRequest` when a request arrives and then either
// never answers or announces a body longer than the one it sends and hangs up.
class FaultyServer
{
  public:
    enum class Fault { NeverAnswers, CutsTheBody };
    // The listen call takes any free port. Each accepted socket gets its own readyRead handler,
    // and that handler is parented to the socket. The lambdas capture this, so the object must
    // outlive its connections.
    FaultyServer(Fault fault, std::function<void()> onRequest)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(
            &m_server, &QTcpServer::newConnection, &m_server, [this, fault, onRequest] {
                QTcpSocket* socket = m_server.nextPendingConnection();
                QObject::connect(
                    socket, &QTcpSocket::readyRead, socket, [socket, fault, onRequest] {
                        // A request counts as arrived only once the blank line ending its headers
                        // has been read. Earlier fragments are consumed and ignored.
                        if (!socket->readAll().contains("\r\n\r\n"))
                            return;
                        // This runs while the client is still waiting for the answer. That lets
                        // the test record the dialog's status and cursor in the middle of the
                        // download.
                        onRequest();
                        if (fault == Fault::NeverAnswers)
                            return;
                        // A Content-Length of 1000 exceeds the short body written next. Closing
                        // right after the body ends the transfer early, so the body arrives
                        // incomplete.
                        socket->write(
                            "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n");
                        socket->write(PolishFile);
                        socket->flush();
                        socket->disconnectFromHost();
                    });
            });
    }
    QString Url() const { return LocalUrl(m_server.serverPort()); }

  private:
    QTcpServer m_server;
};

} // namespace

// init and cleanup give every test function its own settings folder, program folder and working
// directory, so no file or setting carries over between tests.
class LanguageWindowTest : public QObject
{
    Q_OBJECT

  private:
    std::unique_ptr<test::TempDir> m_dir;
    fs::path m_program;
    fs::path m_oldCurrent;

    // Writing and flushing happen before the MainWindow is constructed, so the window reads the
    // value when it starts.
    static void WriteUserString(const char* name, const std::string& value)
    {
        UserSettingsStore store;
        store.WriteString(SettingsSection, name, value);
        store.Flush();
    }
    // The "(none)" default tells an absent setting apart from a stored empty one. The download
    // test expects "(none)" after a failed choice.
    static QString StoredLanguage()
    {
        return QString::fromStdString(
            UserSettingsStore().ReadString(SettingsSection, LanguageSetting, "(none)"));
    }
    // Emitting activated follows the path a user's pick takes; setting the current index would not
    // emit it. A failing QVERIFY here returns from this helper only, not from the calling test.
    static void Choose(MainWindow& window, const char* language)
    {
        LanguageWindow& dialog = *window.Windows().Language;
        auto* list = Control<QComboBox>(&dialog, "ComboBoxLanguage");
        const int index = list->findText(QString::fromLatin1(language));
        QVERIFY(index >= 0);
        emit list->activated(index);
    }
    static QString MenuOpen(MainWindow& window)
    {
        return Control<QAction>(&window, "MenuOpen")->text();
    }
    static QString Status(MainWindow& window)
    {
        return Control<QStatusBar>(window.Windows().Language.get(), "StatusBar")->currentMessage();
    }

  private slots:
    // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared for the C.UTF-8 locale
    // to take effect.
    void init()
    {
        m_dir = std::make_unique<test::TempDir>();
        SetUserSettingsFolderForTests(*m_dir / "config");
        m_program = *m_dir / "program";
        fs::create_directories(m_program);
        fs::create_directories(*m_dir / "current");
        SetWritableProgramFolderForTests(m_program);
        m_oldCurrent = fs::current_path();
        fs::current_path(*m_dir / "current");
        qputenv("LANG", "C.UTF-8");
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
    }
    // The steps run in the reverse order of init. The working directory is restored before the
    // temporary folder that contains it is deleted.
    void cleanup()
    {
        fs::current_path(m_oldCurrent);
        SetWritableProgramFolderForTests({});
        SetUserSettingsFolderForTests({});
        m_dir.reset();
    }

    void dialogListsTheLanguagesAndIsNeverTranslated()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        LanguageWindow& dialog = *window.Windows().Language;
        QCOMPARE(dialog.objectName(), QStringLiteral("FormLanguage"));
        auto* list = Control<QComboBox>(&dialog, "ComboBoxLanguage");
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        QCOMPARE(entries, QStringList({"English",
                                       "Bulgarian",
                                       "Chinese_Simplified",
                                       "Chinese_Traditional",
                                       "Croatian",
                                       "Czech",
                                       "Danish",
                                       "Nederlands",
                                       "French",
                                       "German",
                                       "Hebrew",
                                       "Magyar",
                                       "Italian",
                                       "Japanese",
                                       "Korean",
                                       "Macedonian",
                                       "Polish",
                                       "Portuguese",
                                       "Russian",
                                       "Serbian",
                                       "Spanish",
                                       "Swedish",
                                       "Turkce",
                                       "Ukrainian"}));
        QCOMPARE(list->maxVisibleItems(), 20);
        // After the German translation is loaded, the checks below still see English. So the
        // dialog's texts do not follow the loaded translation.
        window.Translation().LoadLanguageFile(ShippedTranslationsFolder() + "German.Zefrin.ini");
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Zefrin"));
        QCOMPARE(Control<QLabel>(&dialog, "LabelSelectLanguage")->text(),
                 QStringLiteral("Select your language:"));
        // Without a setting, the project's folder of translations.
        QCOMPARE(dialog.DownloadFolderUrl(), QString::fromLatin1(DefaultLanguageDownloadUrl));
    }

    // The list shows the current language; with English current, the English template is in
    // the program's folder exactly while the dialog is open.
    void openDialogSelectsTheCurrentLanguage_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("writesTemplate");
        // The last two rows show how the current language is matched. "FRENCH" selects "French",
        // so letter case is ignored. "Klingon", or no language at all, leaves the list with no
        // selection.
        QTest::newRow("none applied") << QString() << QString() << false;
        QTest::newRow("English") << "English"
                                 << "English" << true;
        QTest::newRow("other letter case") << "FRENCH"
                                           << "French" << false;
        QTest::newRow("not in the list") << "Klingon" << QString() << false;
    }
    void openDialogSelectsTheCurrentLanguage()
    {
        QFETCH(QString, current);
        QFETCH(QString, selected);
        QFETCH(bool, writesTemplate);
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        window.Translation().SetCurrentLanguage(current.toStdString());
        LanguageWindow& dialog = *window.Windows().Language;
        dialog.show();
        QCOMPARE(Control<QComboBox>(&dialog, "ComboBoxLanguage")->currentText(), selected);
        const fs::path english = m_program / "English.Zefrin.ini";
        // Only the English row expects the template file to be written.
        QCOMPARE(fs::exists(english), writesTemplate);
        dialog.hide();
        // Hiding removes the template in every row, including the rows that never wrote one.
        QVERIFY(!fs::exists(english));
        QVERIFY(dialogs.Boxes.isEmpty());
    }

    // Shipped and built-in languages need no server (the address leads nowhere); the folder's
    // own file comes first and is read again at every choice.
    void choosingLanguagesAtHand()
    {
        // No server listens on the port stored here, so any attempt to download would fail and
        // show a message box. The final check that no boxes appeared confirms that nothing was
        // fetched.
        WriteUserString(LanguageDownloadSetting, LocalUrl(FreePort()).toStdString());
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        window.Windows().Language->show();

        Choose(window, "French");
        QCOMPARE(MenuOpen(window), QStringLiteral("&Ouvrir"));
        QCOMPARE(QString::fromStdString(window.Translation().CurrentLanguage()),
                 QStringLiteral("French"));
        QCOMPARE(StoredLanguage(), QStringLiteral("French"));
        QCOMPARE(Status(window), QString());
        // French comes from the shipped translations, so nothing is copied into the program's
        // folder.
        QVERIFY(test::Listing(m_program).empty());

        Choose(window, "English");
        QCOMPARE(MenuOpen(window), QStringLiteral("&Open"));
        QCOMPARE(StoredLanguage(), QStringLiteral("English"));
        // Opened again with English current: the template is there while the dialog is, and
        // goes with it whatever is chosen meanwhile.
        window.Windows().Language->hide();
        window.Windows().Language->show();
        QVERIFY(fs::exists(m_program / "English.Zefrin.ini"));
        Choose(window, "French");
        window.Windows().Language->hide();
        QVERIFY(test::Listing(m_program).empty());
        window.Windows().Language->show();

        const fs::path german = m_program / "German.Zefrin.ini";
        // German is written into the program's folder before it is chosen and rewritten before the
        // second choice. Seeing "Eins" and then "Zwei" shows that the file is re-read each time.
        test::WriteFileText(german, "[FormMain]\nMenuOpen=Eins\n");
        Choose(window, "German");
        QCOMPARE(MenuOpen(window), QStringLiteral("Eins"));
        test::WriteFileText(german, "[FormMain]\nMenuOpen=Zwei\n");
        Choose(window, "German");
        QCOMPARE(MenuOpen(window), QStringLiteral("Zwei"));
        QVERIFY(dialogs.Boxes.isEmpty());
    }

    void download_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("fetched");
        // "files" and "missing" are served by python3 from a folder: with the Polish file, or
        // empty. "cut" and "silent" use the in-process FaultyServer.
        QTest::newRow("served") << "files" << true;
        QTest::newRow("not on the server") << "missing" << false;
        QTest::newRow("body cut short") << "cut" << false;
        QTest::newRow("no answer within the time") << "silent" << false;
    }
    void download()
    {
        QFETCH(QString, server);
        QFETCH(bool, fetched);
        // The served folder is declared before the servers, so it is destroyed after them.
        test::TempDir served;
        if (server == QLatin1String("files"))
            test::WriteFileText(served / "Polish.Zefrin.ini", PolishFile);
        std::unique_ptr<FolderServer> folderServer;
        std::unique_ptr<FaultyServer> faultyServer;
        // The window is declared before onRequest so that the lambda can reach it. It is created
        // only after the server, and onRequest runs only during Choose, when the window exists.
        std::unique_ptr<MainWindow> window;
        QString statusWhileWaiting;
        bool hourglassWhileWaiting = false;
        const auto onRequest = [&] {
            statusWhileWaiting = Status(*window);
            hourglassWhileWaiting = QApplication::overrideCursor() != nullptr &&
                                    QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        };
        QString url;
        if (server == QLatin1String("cut") || server == QLatin1String("silent")) {
            faultyServer = std::make_unique<FaultyServer>(server == QLatin1String("cut")
                                                              ? FaultyServer::Fault::CutsTheBody
                                                              : FaultyServer::Fault::NeverAnswers,
                                                          onRequest);
            url = faultyServer->Url();
        } else {
            folderServer = std::make_unique<FolderServer>(served.Path());
            url = folderServer->Url();
        }
        // The download address is stored before the window is built, so the window's language
        // dialog uses it.
        WriteUserString(LanguageDownloadSetting, url.toStdString());
        ScriptedDialogs dialogs;
        window = std::make_unique<MainWindow>(dialogs);
        window->Windows().Language->show();

        // Choose returns only when the download has ended. The elapsed time therefore measures the
        // whole attempt, and the "silent" row checks it against the 9500–20000 ms bounds below.
        QElapsedTimer clock;
        clock.start();
        Choose(*window, "Polish");
        const qint64 waited = clock.elapsed();
        // The wait cursor is removed on every outcome, success or failure.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // Only FaultyServer calls onRequest, so the values captured mid-download exist only for
        // the "cut" and "silent" rows.
        if (faultyServer) {
            QCOMPARE(statusWhileWaiting, QStringLiteral("Please wait..."));
            QVERIFY(hourglassWhileWaiting);
        }
        const fs::path target = m_program / "Polish.Zefrin.ini";
        if (fetched) {
            QCOMPARE(Status(*window), QStringLiteral("Download successful"));
            QVERIFY(dialogs.Boxes.isEmpty());
            QCOMPARE(MenuOpen(*window), QStringLiteral("&Otwórz"));
            QCOMPARE(test::ReadFileText(target), std::string(PolishFile));
            QCOMPARE(test::Listing(m_program), std::vector<std::string>({"Polish.Zefrin.ini"}));
            QCOMPARE(StoredLanguage(), QStringLiteral("Polish"));
            return;
        }
        QCOMPARE(Status(*window), QString());
        // A failed download gives two boxes in order: the download error, then a report that the
        // expected file is missing from the program's folder.
        QCOMPARE(dialogs.Boxes.size(), 2);
        QCOMPARE(dialogs.Boxes[0].Icon, QMessageBox::Critical);
        QCOMPARE(dialogs.Boxes[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(dialogs.Boxes[0].Text,
                 QStringLiteral("Unable to download the language file\n") + url +
                     QStringLiteral("Polish.Zefrin.ini\n\nMake sure you are connected to the "
                                    "internet. If the error persists, you may want to try again "
                                    "later."));
        QCOMPARE(dialogs.Boxes[1].Text,
                 QString::fromStdString(target.string()) + QStringLiteral(" not found."));
        // Nothing half-written is left, under any name.
        QVERIFY(test::Listing(m_program).empty());
        QCOMPARE(MenuOpen(*window), QStringLiteral("&Open"));
        // The current language stays empty, as before the choice, and the menu keeps its English
        // text.
        QCOMPARE(QString::fromStdString(window->Translation().CurrentLanguage()), QString());
        QCOMPARE(StoredLanguage(), QStringLiteral("(none)"));
        if (server == QLatin1String("silent")) {
            // The lower bound shows that the download waited close to a time limit of about ten
            // seconds. The upper bound shows that it did give up.
            QVERIFY2(waited >= 9500, qPrintable(QString::number(waited)));
            QVERIFY2(waited < 20000, qPrintable(QString::number(waited)));
        }
    }

    void escCloses()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        LanguageWindow& dialog = *window.Windows().Language;
        dialog.show();
        // Key events reach the dialog only after it is exposed, so the test waits for that before
        // pressing Escape.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(Control<QComboBox>(&dialog, "ComboBoxLanguage"), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    // The options dialog's File page offers the button, which opens the dialog modally.
    void optionsOpenTheDialog()
    {
        ScriptedDialogs dialogs;
        MainWindow window(dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Control<QAction>(&window, "MenuOptions")->trigger();
        OptionsWindow& options = *window.Windows().Options;
        // Index 0 is the page holding the button, which the options dialog opens on.
        QCOMPARE(Control<QTabWidget>(&options, "PageControl")->currentIndex(), 0);
        auto* button = Control<QPushButton>(&options, "ButtonLanguage");
        QVERIFY(button->isVisible());
        button->click();
        LanguageWindow& dialog = *window.Windows().Language;
        QVERIFY(dialog.isVisible());
        // ApplicationModal blocks input to the main window and the options dialog while the
        // language dialog is open.
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        dialog.close();
    }
};

// QTEST_MAIN creates the QApplication that the widgets, sockets and event loop in these tests
// need, then runs each private slot as a test, with init and cleanup around each one.
QTEST_MAIN(LanguageWindowTest)
#include "LanguageWindowTest.moc"
