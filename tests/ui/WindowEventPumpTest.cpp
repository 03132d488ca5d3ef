// The window's event pump during a long operation: the queue runs an interval into the
// operation and then at that pace, never at its very start (a short opening would wait for the
// events before it), and the progress bar takes its values as they come.
#include "ui/WindowEventPump.h"

#include <QProgressBar>
#include <QtTest>

#include <chrono>
#include <thread>

using namespace zefrin;

namespace {

// Counts the events that reach it.
class Counter final : public QObject
{
  public:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++Received;
        return true;
    }
    int Received = 0;
};

} // namespace

class WindowEventPumpTest : public QObject
{
    Q_OBJECT

  private slots:
    void queueRunsAnIntervalIntoAnOperation()
    {
        QProgressBar bar;
        bar.setRange(0, 62);
        WindowEventPump pump(bar);
        Counter counter;
        // Long idle before the operation: the pump's clock is old.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));

        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        pump.ProgressChanged(0); // an operation starts
        QCOMPARE(bar.value(), 0);
        pump.ProcessMessages();
        QCOMPARE(counter.Received, 0);

        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        pump.ProgressChanged(31);
        QCOMPARE(bar.value(), 31);
        pump.ProcessMessages();
        QCOMPARE(counter.Received, 1);

        pump.ProgressChanged(62); // the end is always shown
        QCOMPARE(bar.value(), 62);
    }
};

QTEST_MAIN(WindowEventPumpTest)
#include "WindowEventPumpTest.moc"
