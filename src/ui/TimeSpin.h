// TimeSpin: a duration as h:mm:ss in three two-digit fields with a spin button. The value is
// whole seconds between MinValue and MaxValue; the fields carry and borrow like an odometer,
// and every change of the total is reported through changed(): at once for a step or a value
// set, when it is complete for digits typed.
#pragma once

#include <QFrame>
#include <QLineEdit>

class QKeyEvent;
class QLabel;
class QToolButton;

namespace zefrin {

// One two-digit field: it steps within 0..FieldMax and hands carries and borrows to NextField.
class MultiSpinField : public QLineEdit
{
    Q_OBJECT
  public:
    MultiSpinField(int fieldMax, MultiSpinField* nextField, QWidget* parent);

    int FieldMax() const { return m_fieldMax; }
    void SetFieldMax(int fieldMax) { m_fieldMax = fieldMax; }
    MultiSpinField* NextField() const { return m_nextField; }

    int RawFieldValue() const;
    int FieldValue() const;
    void SetFieldValue(int value);
    bool StepUp();
    bool StepDown();

  signals:
    void focusEntered(zefrin::MultiSpinField* field);
    void focusLeft(zefrin::MultiSpinField* field);

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    int m_fieldMax;
    MultiSpinField* m_nextField;
};

class TimeSpin : public QFrame
{
    Q_OBJECT
  public:
    explicit TimeSpin(QWidget* parent = nullptr);
    ~TimeSpin() override;

    int MinValue() const { return m_minValue; }
    void SetMinValue(int seconds) { m_minValue = seconds; }
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int seconds);

    int TotalSeconds() const;
    int Value() const; // TotalSeconds within the bounds
    void SetValue(int seconds);
    void Clear();
    // Digits being typed count as complete now, as when the field is left: a command that
    // reads the value takes what the user sees.
    void CommitTyped();

    bool ResetOnEnable() const { return m_resetOnEnable; }
    void SetResetOnEnable(bool reset) { m_resetOnEnable = reset; }
    // With ResetOnEnable, enabling sets 0 and disabling clears the fields.
    void SetEnabled(bool enabled);

    void UpClick();
    void DownClick();

    MultiSpinField* HoursField() const { return m_hours; }
    MultiSpinField* MinutesField() const { return m_minutes; }
    MultiSpinField* SecondsField() const { return m_seconds; }
    MultiSpinField* ActiveField() const { return m_active; }

  signals:
    // The total differs from the one last reported.
    void changed(zefrin::TimeSpin* sender);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void NotifyChange();
    MultiSpinField* ChooseActiveField();
    bool FieldKeyPress(MultiSpinField* field, QKeyEvent* event);
    void FieldLeft(MultiSpinField* field);
    void LayOut();

    int m_minValue = 0;
    int m_maxValue = 35999;
    int m_lastValue = -1;
    bool m_resetOnEnable = true;
    MultiSpinField* m_hours = nullptr;
    MultiSpinField* m_minutes = nullptr;
    MultiSpinField* m_seconds = nullptr;
    MultiSpinField* m_active = nullptr;
    QLabel* m_colons[2] = {};
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

} // namespace zefrin
