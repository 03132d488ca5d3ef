// A spin box in which 0 stands for "none": 0 shows as an empty box, and a box the user empties
// holds 0. The ID3 year of the options dialog is one.
#pragma once

#include <QSpinBox>

namespace zefrin {

class BlankZeroSpinBox : public QSpinBox
{
    Q_OBJECT
  public:
    using QSpinBox::QSpinBox;

  protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    // An empty text is a complete value (0) rather than one still being typed.
    QValidator::State validate(QString& text, int& position) const override;
};

} // namespace zefrin
