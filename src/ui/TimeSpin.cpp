#include "ui/TimeSpin.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace zefrin {

namespace {

// Within lo..hi; lo wins should the bounds cross.
int Limit(int value, int lo, int hi)
{
    return std::max(lo, std::min(value, hi));
}

int DigitAt(const QString& text, qsizetype index)
{
    const int digit = text.at(index).digitValue();
    return digit < 0 ? 0 : digit;
}

// The layout at small fonts; a font that needs more room widens the fields and with them the
// control.
constexpr int NominalFieldSize = 13;
constexpr int NominalColonWidth = 3;
constexpr int NominalWidth = 69;
constexpr int NominalHeight = 22;
constexpr int FirstFieldX = 1;
constexpr int ButtonGap = 4; // between the seconds field and the spin buttons
constexpr int ButtonWidth = 15;
constexpr int ButtonsHeight = 17;
constexpr int RightMargin = NominalWidth - (FirstFieldX + 3 * NominalFieldSize +
                                            2 * NominalColonWidth + ButtonGap + ButtonWidth);
// QLineEdit keeps 2 px either side of its text and wants 1 px for the cursor after it.
constexpr int LineEditTextMargins = 2 * 2 + 1;

} // namespace

MultiSpinField::MultiSpinField(int fieldMax, MultiSpinField* nextField, QWidget* parent)
    : QLineEdit(parent)
    , m_fieldMax(fieldMax)
    , m_nextField(nextField)
{
    setFrame(false);
    setMaxLength(2);
    setAlignment(Qt::AlignCenter);
    setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    const QFontMetrics metrics(font());
    setFixedSize(std::max(NominalFieldSize,
                          metrics.horizontalAdvance(QStringLiteral("00")) + LineEditTextMargins),
                 std::max(NominalFieldSize, metrics.height()));
    setText(QStringLiteral("00"));
}

int MultiSpinField::RawFieldValue() const
{
    const QString digits = text();
    if (digits.size() == 1)
        return DigitAt(digits, 0);
    if (digits.size() == 2)
        return 10 * DigitAt(digits, 0) + DigitAt(digits, 1);
    return 0;
}

int MultiSpinField::FieldValue() const
{
    return Limit(RawFieldValue(), 0, m_fieldMax);
}

void MultiSpinField::SetFieldValue(int value)
{
    setText(QStringLiteral("%1").arg(Limit(value, 0, m_fieldMax), 2, 10, QLatin1Char('0')));
}

bool MultiSpinField::StepUp()
{
    const int value = FieldValue();
    if (value < m_fieldMax) {
        SetFieldValue(value + 1);
        return false;
    }
    SetFieldValue(0);
    if (m_nextField)
        m_nextField->StepUp();
    return true;
}

bool MultiSpinField::StepDown()
{
    const int value = RawFieldValue();
    if (value <= 0) {
        SetFieldValue(m_fieldMax);
        if (m_nextField)
            m_nextField->StepDown();
        return true;
    }
    SetFieldValue(value > m_fieldMax ? m_fieldMax : value - 1);
    return false;
}

void MultiSpinField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    emit focusEntered(this);
}

void MultiSpinField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A context menu opening over the field does not take the user out of it.
    if (event->reason() != Qt::PopupFocusReason)
        emit focusLeft(this);
}

TimeSpin::TimeSpin(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Created in focus order: Tab walks hours, minutes, seconds.
    m_hours = new MultiSpinField(99, nullptr, this);
    m_hours->setObjectName(QStringLiteral("HoursField"));
    m_colons[0] = new QLabel(QStringLiteral(":"), this);
    m_colons[0]->setObjectName(QStringLiteral("HoursColon"));
    m_minutes = new MultiSpinField(59, m_hours, this);
    m_minutes->setObjectName(QStringLiteral("MinutesField"));
    m_colons[1] = new QLabel(QStringLiteral(":"), this);
    m_colons[1]->setObjectName(QStringLiteral("MinutesColon"));
    m_seconds = new MultiSpinField(59, m_minutes, this);
    m_seconds->setObjectName(QStringLiteral("SecondsField"));

    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("SpinUp"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("SpinDown"));
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        // The buttons act on the field being edited, so they never take the focus from it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    connect(m_up, &QToolButton::clicked, this, &TimeSpin::UpClick);
    connect(m_down, &QToolButton::clicked, this, &TimeSpin::DownClick);

    // Digits typed into a field are reported when the value is complete (Enter, Tab, the
    // focus leaving, CommitTyped): a value applied at each keystroke would apply the "7" of a
    // "700" first, and the trimming rules would move the other points by it.
    for (MultiSpinField* field : {m_hours, m_minutes, m_seconds}) {
        field->installEventFilter(this);
        connect(field, &MultiSpinField::focusEntered, this,
                [this](MultiSpinField* entered) { m_active = entered; });
        connect(field, &MultiSpinField::focusLeft, this, &TimeSpin::FieldLeft);
    }
    LayOut();
}

TimeSpin::~TimeSpin()
{
    // QWidget's destructor hides the control and deletes the fields after this part of it is
    // gone; the focus leaving a field then must not call back into it.
    for (MultiSpinField* field : {m_hours, m_minutes, m_seconds}) {
        field->removeEventFilter(this);
        field->disconnect(this);
    }
}

void TimeSpin::LayOut()
{
    const int fieldWidth = m_hours->width();
    const int fieldHeight = m_hours->height();
    const int colonWidth =
        std::max(NominalColonWidth, QFontMetrics(m_colons[0]->font()).horizontalAdvance(':'));
    const int border = frameWidth();
    const int height = std::max(NominalHeight, fieldHeight + 2 * border + 2);
    const int fieldY = (height - fieldHeight) / 2;

    int x = FirstFieldX;
    MultiSpinField* const fields[] = {m_hours, m_minutes, m_seconds};
    for (int i = 0; i < 3; ++i) {
        fields[i]->move(x, fieldY);
        x += fieldWidth;
        if (i < 2) {
            m_colons[i]->setAlignment(Qt::AlignCenter);
            m_colons[i]->setGeometry(x, fieldY, colonWidth, fieldHeight);
            x += colonWidth;
        }
    }
    x += ButtonGap;
    const int buttonsY = (height - ButtonsHeight) / 2;
    const int upHeight = (ButtonsHeight + 1) / 2;
    m_up->setGeometry(x, buttonsY, ButtonWidth, upHeight);
    m_down->setGeometry(x, buttonsY + upHeight, ButtonWidth, ButtonsHeight - upHeight);
    setFixedSize(std::max(NominalWidth, x + ButtonWidth + RightMargin), height);
}

void TimeSpin::SetMaxValue(int seconds)
{
    m_maxValue = seconds;
    m_hours->SetFieldMax(seconds / 3600);
    m_minutes->SetFieldMax(seconds >= 3600 ? 59 : (seconds / 60) % 60);
    m_seconds->SetFieldMax(seconds >= 60 ? 59 : seconds % 60);
}

int TimeSpin::TotalSeconds() const
{
    return (m_hours->FieldValue() * 60 + m_minutes->FieldValue()) * 60 + m_seconds->FieldValue();
}

int TimeSpin::Value() const
{
    return Limit(TotalSeconds(), m_minValue, m_maxValue);
}

void TimeSpin::SetValue(int seconds)
{
    seconds = Limit(seconds, m_minValue, m_maxValue);
    m_seconds->SetFieldValue(seconds % 60);
    m_minutes->SetFieldValue(seconds / 60 % 60);
    m_hours->SetFieldValue(seconds / 3600);
    NotifyChange();
}

void TimeSpin::Clear()
{
    m_seconds->clear();
    m_minutes->clear();
    m_hours->clear();
    NotifyChange();
}

void TimeSpin::CommitTyped()
{
    if (m_active != nullptr)
        m_active->SetFieldValue(m_active->FieldValue());
    NotifyChange();
}

void TimeSpin::SetEnabled(bool enabled)
{
    // Enabled state first: disabling takes the focus away, and leaving a field rewrites it.
    setEnabled(enabled);
    if (!m_resetOnEnable)
        return;
    if (enabled)
        SetValue(0);
    else
        Clear();
}

MultiSpinField* TimeSpin::ChooseActiveField()
{
    MultiSpinField* field = m_active;
    if (!field || field->FieldMax() == 0)
        field = m_seconds;
    m_active = field;
    field->setFocus(Qt::OtherFocusReason);
    return field;
}

void TimeSpin::UpClick()
{
    MultiSpinField* field = ChooseActiveField();
    const int before = TotalSeconds();
    field->StepUp();
    const int after = TotalSeconds();
    if (after < before || after > m_maxValue)
        SetValue(m_maxValue);
    else if (after < m_minValue)
        SetValue(m_minValue);
    else
        NotifyChange();
}

void TimeSpin::DownClick()
{
    MultiSpinField* field = ChooseActiveField();
    const int before = TotalSeconds();
    field->StepDown();
    const int after = TotalSeconds();
    if (after > before || after < m_minValue)
        SetValue(m_minValue);
    else if (after > m_maxValue)
        SetValue(m_maxValue);
    else
        NotifyChange();
}

void TimeSpin::NotifyChange()
{
    const int total = TotalSeconds();
    if (total == m_lastValue)
        return;
    m_lastValue = total;
    emit changed(this);
}

void TimeSpin::FieldLeft(MultiSpinField* field)
{
    field->SetFieldValue(field->FieldValue());
    NotifyChange();
    if (m_active == field)
        m_active = nullptr;
}

bool TimeSpin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (MultiSpinField* field : {m_hours, m_minutes, m_seconds}) {
            if (watched == field)
                return FieldKeyPress(field, static_cast<QKeyEvent*>(event));
        }
    }
    return QFrame::eventFilter(watched, event);
}

// True when the key is used up here and must not reach the field.
bool TimeSpin::FieldKeyPress(MultiSpinField* field, QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        UpClick();
        return true;
    case Qt::Key_Down:
        DownClick();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const MultiSpinField* from = m_active ? m_active : field;
        MultiSpinField* next = from == m_hours     ? m_minutes
                               : from == m_minutes ? m_seconds
                                                   : m_hours;
        // As with Tab, the field entered has its text selected, so typing replaces it.
        next->setFocus(Qt::TabFocusReason);
        NotifyChange();
        return true;
    }
    default:
        break;
    }

    // Editing keys (Backspace, Delete, arrows, Tab) and shortcuts such as Ctrl+A type nothing.
    const QString text = event->text();
    if (text.isEmpty() || !text.front().isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    if (text == QLatin1String("+")) {
        UpClick();
        return true;
    }
    if (text == QLatin1String("-")) {
        DownClick();
        return true;
    }
    const bool digit =
        text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
    return !digit;
}

} // namespace zefrin
