// zefrin: the window. `zefrin FILE` opens FILE once the window is first activated.
#include "ui/Dialogs.h"
#include "ui/HintTimings.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIdentity.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage()
{
    std::printf("Usage: zefrin [FILE]\n"
                "       zefrin --version | --help\n"
                "Opens the MP3 editor's window; with FILE, opens that file in it.\n"
                "For work without a window, see zefrin-cli --help.\n");
}

// For the benchmarks (ZEFRIN_EXIT_AFTER=first-paint): the program ends once the window has
// been painted for the first time. ZEFRIN_EXIT_AFTER=open ends it once the FILE given has
// gone through the open command, and prints how long that took.
class FirstPaintExit : public QObject
{
  protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zefrin %s\n", ZEFRIN_VERSION);
        return 0;
    }
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage();
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zefrin"));
    QApplication::setApplicationVersion(QStringLiteral(ZEFRIN_VERSION));
    zefrin::ApplyProgramIdentity();
    zefrin::InstallHintTimings();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2) {
        std::fprintf(stderr, "zefrin: one FILE at most, %d given\nTry 'zefrin --help'.\n",
                     int(arguments.size() - 1));
        return 2;
    }

    zefrin::QtDialogs dialogs;
    // Makes the secondary windows after itself, in the order of start-up.
    zefrin::MainWindow window(dialogs);
    if (arguments.size() == 2)
        window.SetStartupFile(arguments.at(1));
    // The texts of a language file, when one is found, before the window shows.
    window.ApplyStartupLanguage();
    FirstPaintExit firstPaint;
    const QByteArray exitAfter = qgetenv("ZEFRIN_EXIT_AFTER");
    if (exitAfter == "first-paint")
        window.installEventFilter(&firstPaint);
    else if (exitAfter == "open")
        QObject::connect(&window, &zefrin::MainWindow::startupFileDone, &application,
                         [](double milliseconds) {
                             std::fprintf(stderr, "open: %.3f ms\n", milliseconds);
                             QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                         });
    window.show();
    // The first activation reads the settings and opens FILE; without a window manager
    // (a bare X server) nobody else would activate the window.
    window.activateWindow();
    return QApplication::exec();
}
