// A check box whose caption wraps onto further lines when the space is narrower than the
// caption, the box itself standing beside the first line. The options dialog has captions of a
// whole sentence; in one line they would set the width of the dialog.
#pragma once

#include <QCheckBox>

namespace zefrin {

class WrappingCheckBox : public QCheckBox
{
    Q_OBJECT
  public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Widest the caption gets before it wraps (its whole length when shorter).
    static constexpr int PreferredTextWidth = 420;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

  private:
    // Indicator width plus the gap before the caption.
    int TextIndent() const;
    int OneLineHeight() const;
    QRect TextRect(int width) const;
};

} // namespace zefrin
