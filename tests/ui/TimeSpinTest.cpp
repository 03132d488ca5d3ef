// The time spin control driven as the user drives it: keys typed into the focused field, clicks
// on the spin buttons, focus moving between fields; checked by what the fields show and by the
// totals changed() reports.
#include "ui/TimeSpin.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using zefrin::MultiSpinField;
using zefrin::TimeSpin;

// A fresh window and control are built before each test function, and before each data row, then
// destroyed after it. Bounds, focus and reset-on-enable set by one row therefore never reach the
// next, and m_reported starts empty every time.
class TimeSpinTest : public QObject
{
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void maxValueBoundsEachField_data();
    void maxValueBoundsEachField();
    void spinButtonsAndArrowsStepWithinBounds_data();
    void spinButtonsAndArrowsStepWithinBounds();
    void keysTypedIntoAField_data();
    void keysTypedIntoAField();
    void leavingAFieldRewritesIt_data();
    void leavingAFieldRewritesIt();
    void changedOnlyWhenTheTotalMoves();
    void disablingAndEnabling_data();
    void disablingAndEnabling();
    void refusesResizing();
    void destroyedWhileEditingReportsNothing();

  private:
    MultiSpinField* Field(const QString& name) const;
    QToolButton* Button(const QString& name) const;
    // What the three fields show, as "hh:mm:ss".
    QString Shown() const;
    // Sends keys to whichever widget has the focus, one at a time as they are typed. Glyphs
    // stand for keys without text: ↑ ↓ arrows, ⏎ Return, ⌫ Backspace, ⇥ Tab; ▲ ▼ click the
    // spin buttons.
    void Act(const QString& keys) const;

    // Owns the whole widget tree, so resetting it in cleanup also deletes the control and its
    // fields.
    std::unique_ptr<QWidget> m_window;
    // Parented to m_window and deleted with it, so cleanup nulls it right after the reset.
    TimeSpin* m_spin = nullptr; // in m_window
    // Filled by the changed() handler connected in init; most checks compare its last entry with
    // the control's total.
    QList<int> m_reported;      // TotalSeconds at each changed()
};

void TimeSpinTest::init()
{
    // A window with another input above the control; it holds the focus when the window opens,
    // so no field is being edited until the test enters one.
    m_window = std::make_unique<QWidget>();
    // The layout and both widgets are parented to the window, so they need no deletion of their
    // own.
    auto* layout = new QVBoxLayout(m_window.get());
    auto* elsewhere = new QLineEdit(m_window.get());
    elsewhere->setObjectName(QStringLiteral("Elsewhere"));
    layout->addWidget(elsewhere);
    m_spin = new TimeSpin(m_window.get());
    layout->addWidget(m_spin);
    // Cleared because the member lives on from one row to the next.
    m_reported.clear();
    // The handler also checks that changed() names this control as its sender, then records the
    // total read at that moment.
    connect(m_spin, &TimeSpin::changed, this, [this](TimeSpin* sender) {
        QCOMPARE(sender, m_spin);
        m_reported << sender->TotalSeconds();
    });
    // The window must be shown and active, or key clicks and focus changes sent later would not
    // reach the fields; init fails if activation never comes.
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), elsewhere);
}

void TimeSpinTest::cleanup()
{
    m_window.reset();
    m_spin = nullptr;
}

MultiSpinField* TimeSpinTest::Field(const QString& name) const
{
    // findChild searches all descendants by object name; qFatal ends the whole run rather than
    // failing one test.
    auto* field = m_spin->findChild<MultiSpinField*>(name);
    if (!field)
        qFatal("no field %s", qPrintable(name));
    return field;
}

QToolButton* TimeSpinTest::Button(const QString& name) const
{
    auto* button = m_spin->findChild<QToolButton*>(name);
    if (!button)
        qFatal("no button %s", qPrintable(name));
    return button;
}

QString TimeSpinTest::Shown() const
{
    // The texts are joined unpadded: a half-typed field shows as "00:00:7", and disabled blank
    // fields give "::".
    return Field("HoursField")->text() + ':' + Field("MinutesField")->text() + ':' +
           Field("SecondsField")->text();
}

// Every glyph used is a single QChar, so the loop handles one key per iteration.
void TimeSpinTest::Act(const QString& keys) const
{
    for (const QChar key : keys) {
        // Spin buttons are clicked directly, whatever holds the focus, so they act on the
        // control's active field.
        if (key == u'▲') {
            QTest::mouseClick(Button("SpinUp"), Qt::LeftButton);
            continue;
        }
        if (key == u'▼') {
            QTest::mouseClick(Button("SpinDown"), Qt::LeftButton);
            continue;
        }
        // The focus is read again for each key, because ⇥ and ⏎ move it between fields partway
        // through a string.
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            qFatal("nothing has the focus for key %s", qPrintable(QString(key)));
        if (key == u'↑')
            QTest::keyClick(focused, Qt::Key_Up);
        else if (key == u'↓')
            QTest::keyClick(focused, Qt::Key_Down);
        else if (key == u'⏎')
            QTest::keyClick(focused, Qt::Key_Return);
        else if (key == u'⌫')
            QTest::keyClick(focused, Qt::Key_Backspace);
        else if (key == u'⇥')
            QTest::keyClick(focused, Qt::Key_Tab);
        else
            QTest::keyClicks(focused, QString(key));
    }
}

// Each row gives the maximum in seconds and the cap each field is expected to have. For 300, the
// hours cap is 0, the minutes cap is 5 and the seconds cap is 59; for 45, only the seconds field
// has room, up to 45.
void TimeSpinTest::maxValueBoundsEachField_data()
{
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("hoursMax");
    QTest::addColumn<int>("minutesMax");
    QTest::addColumn<int>("secondsMax");

    QTest::newRow("five minutes") << 300 << 0 << 5 << 59;
    QTest::newRow("just under an hour") << 3599 << 0 << 59 << 59;
    QTest::newRow("one hour") << 3600 << 1 << 59 << 59;
    QTest::newRow("under a minute") << 45 << 0 << 0 << 45;
    QTest::newRow("one minute") << 60 << 0 << 1 << 59;
    QTest::newRow("ten hours less a second") << 35999 << 9 << 59 << 59;
    QTest::newRow("zero") << 0 << 0 << 0 << 0;
}

void TimeSpinTest::maxValueBoundsEachField()
{
    QFETCH(int, maxValue);
    QFETCH(int, hoursMax);
    QFETCH(int, minutesMax);
    QFETCH(int, secondsMax);

    m_spin->SetValue(3661);
    m_spin->SetMaxValue(maxValue);
    QCOMPARE(m_spin->MaxValue(), maxValue);
    QCOMPARE(Field("HoursField")->FieldMax(), hoursMax);
    QCOMPARE(Field("MinutesField")->FieldMax(), minutesMax);
    QCOMPARE(Field("SecondsField")->FieldMax(), secondsMax);
    // The fields keep what they show; only reading them is bounded.
    QCOMPARE(Shown(), QStringLiteral("01:01:01"));
}

// When focused is empty, no field is clicked, and focusedAfter expects the seconds field to hold
// the focus after a spin button click.
void TimeSpinTest::spinButtonsAndArrowsStepWithinBounds_data()
{
    QTest::addColumn<int>("minValue");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("focused"); // the field clicked into first; none when empty
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("focusedAfter");

    const QString h = QStringLiteral("HoursField");
    const QString m = QStringLiteral("MinutesField");
    const QString s = QStringLiteral("SecondsField");
    // 299 is 00:04:59; one step up carries into the minutes to give 00:05:00, the maximum, so a
    // second step in the next row changes nothing.
    QTest::newRow("up carries into the minutes") << 0 << 300 << 299 << QString() << "▲"
                                                 << "00:05:00" << s;
    QTest::newRow("up stays at the maximum") << 0 << 300 << 299 << QString() << "▲▲"
                                             << "00:05:00" << s;
    QTest::newRow("down stays at zero") << 0 << 35999 << 0 << QString() << "▼"
                                        << "00:00:00" << s;
    QTest::newRow("up carries through two fields") << 0 << 35999 << 3599 << QString() << "▲"
                                                   << "01:00:00" << s;
    QTest::newRow("down borrows through two fields") << 0 << 35999 << 3600 << QString() << "▼"
                                                     << "00:59:59" << s;
    // 35999 is the top of the range; stepping up is expected to stay at 09:59:59 instead of
    // wrapping back to zero.
    QTest::newRow("hours wrapping around stop at the maximum")
        << 0 << 35999 << 35999 << QString() << "▲"
        << "09:59:59" << s;
    QTest::newRow("down stops at the minimum") << 60 << 35999 << 60 << QString() << "▼"
                                               << "00:01:00" << s;
    // In the minutes field, 0 goes up to 60, then 120, then back down to 60, which shows as
    // 00:01:00.
    QTest::newRow("the focused field steps") << 0 << 35999 << 0 << m << "▲▲▼"
                                             << "00:01:00" << m;
    QTest::newRow("hours step") << 0 << 35999 << 0 << h << "▲"
                                << "01:00:00" << h;
    // With a maximum of 300 the hours cap is 0, so stepping the hours moves the seconds instead (0
    // to 1) and hands the focus to the seconds field.
    QTest::newRow("hours without room hand over to the seconds") << 0 << 300 << 0 << h << "▲"
                                                                 << "00:00:01" << s;
    QTest::newRow("arrow keys step") << 0 << 35999 << 0 << s << "↑↑↑↓"
                                     << "00:00:02" << s;
    // 61 is 00:01:01; one minute down leaves 1 second without touching the other fields.
    QTest::newRow("minutes down without a borrow") << 0 << 35999 << 61 << m << "↓"
                                                   << "00:00:01" << m;
    // 30 is 00:00:30; minutes at 0 cannot go down without wrapping, and the expected result is the
    // minimum, 00:00:00.
    QTest::newRow("minutes down from zero wraps and stops at the minimum")
        << 0 << 35999 << 30 << m << "↓"
        << "00:00:00" << m;
}

void TimeSpinTest::spinButtonsAndArrowsStepWithinBounds()
{
    QFETCH(int, minValue);
    QFETCH(int, maxValue);
    QFETCH(int, start);
    QFETCH(QString, focused);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, focusedAfter);

    // The bounds are set before the value, so the start is applied within this row's range, as in
    // the row that starts at its minimum of 60.
    m_spin->SetMinValue(minValue);
    m_spin->SetMaxValue(maxValue);
    m_spin->SetValue(start);
    if (!focused.isEmpty()) {
        // A click makes the field the active one, which the spin buttons then step.
        QTest::mouseClick(Field(focused), Qt::LeftButton);
        QCOMPARE(m_spin->ActiveField(), Field(focused));
    }

    Act(keys);

    QCOMPARE(Shown(), shown);
    // The window's focus and the control's own ActiveField must agree after the keys.
    QCOMPARE(QApplication::focusWidget(), Field(focusedAfter));
    QCOMPARE(m_spin->ActiveField(), Field(focusedAfter));
    // The last report must equal the final total, so a step that moved the total was reported
    // before the test reads it.
    QCOMPARE(m_reported.last(), m_spin->TotalSeconds());
}

// Digits typed are reported when the value is complete: on Enter, on leaving the field; a step
// ("+", "-") at once. A value taken digit by digit would apply its first digits as values of
// their own.
void TimeSpinTest::keysTypedIntoAField_data()
{
    // TabFocusReason selects the field's text, so the first digit typed replaces it.
    QTest::addColumn<QString>("field"); // entered with Tab: its text is selected
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    // An expected value of 0 means the typed digits have not been reported yet.
    QTest::addColumn<int>("reported"); // the last total reported, before the field is left

    const QString h = QStringLiteral("HoursField");
    const QString s = QStringLiteral("SecondsField");
    // Letters and punctuation leave the text unchanged; only digits are inserted, at most two per
    // field.
    QTest::newRow("letters are swallowed") << s << "ab"
                                           << "00:00:00" << 0;
    QTest::newRow("a digit replaces the selection") << s << "7"
                                                    << "00:00:7" << 0;
    QTest::newRow("letters between digits") << s << "1x2"
                                            << "00:00:12" << 0;
    QTest::newRow("spaces and punctuation") << s << "4 .,:"
                                            << "00:00:4" << 0;
    QTest::newRow("two digits at most") << s << "123"
                                        << "00:00:12" << 0;
    QTest::newRow("Backspace") << s << "12⌫"
                               << "00:00:1" << 0;
    // 5 is typed, then + steps it to 6, and 6 is reported at once; - likewise gives 4.
    QTest::newRow("plus steps instead of inserting") << s << "5+"
                                                     << "00:00:06" << 6;
    QTest::newRow("minus steps instead of inserting") << s << "5-"
                                                      << "00:00:04" << 4;
    // Each Return completes a field and moves to the next: 1 hour, 2 minutes and 3 seconds report
    // 1×3600 + 2×60 + 3 = 3723. Return then wraps back to the hours, where 4 is typed but not yet
    // reported; completed fields show padded and the field being typed does not.
    QTest::newRow("Return walks hours, minutes, seconds and back") << h << "1⏎2⏎3⏎4"
                                                                   << "4:02:03" << 3723;
}

void TimeSpinTest::keysTypedIntoAField()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(int, reported);

    m_spin->SetValue(0);
    // The focus is given with the tab reason, as the column notes, so the text is selected as
    // though reached by Tab.
    Field(field)->setFocus(Qt::TabFocusReason);
    QCOMPARE(m_spin->ActiveField(), Field(field));
    Act(keys);

    QCOMPARE(Shown(), shown);
    QCOMPARE(m_reported.last(), reported);
    // Leaving the field completes the value; so does a command that reads it.
    m_spin->CommitTyped();
    QCOMPARE(m_reported.last(), m_spin->TotalSeconds());
    // Tabbing out afterwards must not report a total different from the one just committed.
    Act("⇥");
    QCOMPARE(m_reported.last(), m_spin->TotalSeconds());
}

void TimeSpinTest::leavingAFieldRewritesIt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // When the field is left, one digit is padded ("8" to "08"), a value above the minutes cap of
    // 59 is lowered to 59, and an empty field is filled with "00".
    QTest::newRow("one digit") << "8"
                               << "08";
    QTest::newRow("above the field's maximum") << "99"
                                               << "59";
    QTest::newRow("nothing") << ""
                             << "00";
    QTest::newRow("two digits") << "42"
                                << "42";
}

void TimeSpinTest::leavingAFieldRewritesIt()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    MultiSpinField* minutes = Field("MinutesField");
    // The click, End and two Backspaces empty the two-digit field wherever the click placed the
    // cursor.
    QTest::mouseClick(minutes, Qt::LeftButton);
    QTest::keyClick(minutes, Qt::Key_End);
    Act("⌫⌫");
    QCOMPARE(minutes->text(), QString());
    Act(typed + "⇥");

    QCOMPARE(QApplication::focusWidget(), Field("SecondsField"));
    QCOMPARE(minutes->text(), shown);
    // The other fields hold zero, so the total is the minutes alone; for "99" that is 59×60 =
    // 3540.
    QCOMPARE(m_reported.last(), shown.toInt() * 60);
}

void TimeSpinTest::changedOnlyWhenTheTotalMoves()
{
    m_spin->SetValue(7);
    // Setting the same total again must add no second report.
    m_spin->SetValue(7);
    QCOMPARE(m_reported, QList<int>{7});

    // Retyping the number the field holds changes its text but not the total.
    Field("SecondsField")->setFocus(Qt::TabFocusReason);
    // Typing 7 over "07" changes the text while editing, but the total is still 7, so nothing is
    // reported.
    Act("7⇥");
    QCOMPARE(m_reported, QList<int>{7});

    m_spin->SetValue(99999);
    QCOMPARE(Shown(), QStringLiteral("09:59:59"));
    QCOMPARE(m_reported.last(), 35999);
    m_spin->SetValue(-5);
    QCOMPARE(Shown(), QStringLiteral("00:00:00"));
    QCOMPARE(m_reported.last(), 0);
}

void TimeSpinTest::disablingAndEnabling_data()
{
    QTest::addColumn<bool>("resetOnEnable");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("shownDisabled");
    QTest::addColumn<bool>("reportsZero");
    QTest::addColumn<QString>("shownEnabled");

    // A reset blanks the fields while disabled and reports 0 only if the total was not already 0.
    // A kept value stays shown, and enabling reports nothing in any row.
    QTest::newRow("reset, from a time") << true << 3661 << "::" << true << "00:00:00";
    QTest::newRow("reset, from zero") << true << 0 << "::" << false << "00:00:00";
    QTest::newRow("kept") << false << 3661 << "01:01:01" << false << "01:01:01";
}

void TimeSpinTest::disablingAndEnabling()
{
    QFETCH(bool, resetOnEnable);
    QFETCH(int, start);
    QFETCH(QString, shownDisabled);
    QFETCH(bool, reportsZero);
    QFETCH(QString, shownEnabled);

    m_spin->SetResetOnEnable(resetOnEnable);
    m_spin->SetValue(start);
    // A field being edited loses the focus on disabling, and leaving it must not refill it.
    QTest::mouseClick(Field("SecondsField"), Qt::LeftButton);
    // The count is taken after the click, so only what disabling reports is compared.
    const qsizetype reportedBefore = m_reported.size();

    m_spin->SetEnabled(false);
    QVERIFY(!m_spin->isEnabled());
    QCOMPARE(Shown(), shownDisabled);
    if (reportsZero)
        QCOMPARE(m_reported.last(), 0);
    else
        QCOMPARE(m_reported.size(), reportedBefore);

    // Enabling must add no report; with a reset it shows 00:00:00 again.
    const qsizetype reportedDisabled = m_reported.size();
    m_spin->SetEnabled(true);
    QVERIFY(m_spin->isEnabled());
    QCOMPARE(Shown(), shownEnabled);
    QCOMPARE(m_reported.size(), reportedDisabled);
}

void TimeSpinTest::refusesResizing()
{
    // The control must be at least 69×22 and keep that exact size through direct resizes and a
    // layout pass.
    const QSize size = m_spin->size();
    QVERIFY(size.width() >= 69);
    QVERIFY(size.height() >= 22);
    QCOMPARE(m_spin->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(m_spin->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    m_spin->resize(200, 60);
    QCOMPARE(m_spin->size(), size);
    m_spin->resize(20, 10);
    QCOMPARE(m_spin->size(), size);
    // Nor does a layout stretch it.
    m_window->resize(400, 300);
    // The window's layout can run after the resize returns, so QTRY_COMPARE polls until the size
    // settles or it times out.
    QTRY_COMPARE(m_spin->size(), size);

    // Whatever the font, the parts sit inside the border, left to right, without overlapping.
    const QWidget* parts[] = {Field("HoursField"),   m_spin->findChild<QLabel*>("HoursColon"),
                              Field("MinutesField"), m_spin->findChild<QLabel*>("MinutesColon"),
                              Field("SecondsField"), Button("SpinUp")};
    // contentsRect excludes the frame, so every part has to fit inside the border.
    const QRect inside = m_spin->contentsRect();
    // right holds the first free x; QRect::right() is left + width - 1, so adding 1 gives the
    // first pixel after a part.
    int right = inside.left();
    for (const QWidget* part : parts) {
        // The colon labels are looked up with a plain findChild, so a missing one shows up here as
        // null.
        QVERIFY(part);
        QVERIFY2(inside.contains(part->geometry()), qPrintable(part->objectName()));
        QVERIFY2(part->geometry().left() >= right, qPrintable(part->objectName()));
        right = part->geometry().right() + 1;
    }
    const QRect up = Button("SpinUp")->geometry();
    const QRect down = Button("SpinDown")->geometry();
    QVERIFY(inside.contains(down));
    // The down button must share the up button's left edge and start on the row just below it.
    QCOMPARE(down.left(), up.left());
    QCOMPARE(down.top(), up.bottom() + 1);
}

void TimeSpinTest::destroyedWhileEditingReportsNothing()
{
    // A control that is a window of its own loses the focus while it is being destroyed.
    // Leaving the hours field rewrites it to the narrower bounds, which would report a new
    // total from an object half gone.
    auto* spin = new TimeSpin;
    // Captured by reference, so the control is deleted before this list goes out of scope.
    QList<int> reported;
    connect(spin, &TimeSpin::changed, this,
            [&reported](TimeSpin* sender) { reported << sender->TotalSeconds(); });
    // The control is its own top-level window here and must be active for the click to give the
    // hours field the focus.
    spin->show();
    spin->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(spin));
    spin->SetValue(3661);
    QTest::mouseClick(spin->HoursField(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), spin->HoursField());
    // With the hours field under edit, a maximum of 300 gives hours a cap of 0 while it still
    // shows 01.
    spin->SetMaxValue(300);
    // Snapshot taken after the bound change, so only what the deletion reports is compared.
    const QList<int> before = reported;
    delete spin;
    QCOMPARE(reported, before);
}

// QTEST_MAIN creates the application object and runs the slots; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TimeSpinTest)
#include "TimeSpinTest.moc"
