/*
 * Overrides the spin box's text conversions so that 0 and an empty box stand for the same value,
 * and makes validation accept an empty text as complete.
 */
#include "BlankZeroSpinBox.h"

namespace zefrin {

QString BlankZeroSpinBox::textFromValue(int value) const
{
    return value == 0 ? QString() : QSpinBox::textFromValue(value);
}

int BlankZeroSpinBox::valueFromText(const QString& text) const
{
    return text.trimmed().isEmpty() ? 0 : QSpinBox::valueFromText(text);
}

QValidator::State BlankZeroSpinBox::validate(QString& text, int& position) const
{
    if (text.trimmed().isEmpty())
        return QValidator::Acceptable;
    return QSpinBox::validate(text, position);
}

} // namespace zefrin
