// zefrin: the window. `zefrin FILE` opens FILE once the window is first activated.
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

#include <QApplication>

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
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 2) {
        PrintUsage();
        return 2;
    }

    zefrin::QtDialogs dialogs;
    // Makes the secondary windows after itself, in the order of start-up.
    zefrin::MainWindow window(dialogs);
    if (arguments.size() == 2)
        window.SetStartupFile(arguments.at(1));
    window.show();
    return QApplication::exec();
}
