/*
 * A check box whose caption wraps, with its height following its width through heightForWidth.
 * TextRect places the caption after an indent of the indicator width plus label spacing. Sizing
 * and painting both use TextRect, so they agree. The indicator is drawn at the top in one line's
 * height. The whole widget counts as the button.
 */
#include "WrappingCheckBox.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace zefrin {

namespace {

// Shared by measuring and drawing; TextShowMnemonic underlines the character after '&'.
constexpr int TextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop;

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
{
    // With a fixed vertical policy and height-for-width, a layout takes the height from
    // heightForWidth at the width it gives.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::TextIndent() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

int WrappingCheckBox::OneLineHeight() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    // For example, an indicator of 13 and a font height of 16 give 18.
    return std::max(indicator, fontMetrics().height()) + 2;
}

QRect WrappingCheckBox::TextRect(int width) const
{
    const int indent = TextIndent();
    const QRect bounds = fontMetrics().boundingRect(
        QRect(0, 0, std::max(1, width - indent), 100000), TextFlags, text());
    // The caption's first line stands level with the box.
    const int top = std::max(0, (OneLineHeight() - fontMetrics().height()) / 2);
    return QRect(indent, top, bounds.width(), bounds.height());
}

QSize WrappingCheckBox::sizeHint() const
{
    const int oneLine = fontMetrics().horizontalAdvance(text()) + 2;
    const int width = TextIndent() + std::min(oneLine, PreferredTextWidth);
    return QSize(width, heightForWidth(width));
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    // As a word-wrapping label: a narrow width, and one line's height, the height at an actual
    // width coming from heightForWidth (a taller minimum would count every box at its narrowest).
    const int width = TextIndent() + std::min(fontMetrics().horizontalAdvance(text()) + 2, 120);
    return QSize(width, OneLineHeight());
}

int WrappingCheckBox::heightForWidth(int width) const
{
    const QRect text = TextRect(width);
    // Adding top after the text's bottom edge leaves as much space below as above. For example,
    // top 1 and a text height of 32 give 34.
    return std::max(OneLineHeight(), text.bottom() + 1 + text.top());
}

void WrappingCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The box alone, in a first line's height; then the caption, wrapped.
    option.text.clear();
    // Clearing the text stops the style drawing the caption unwrapped.
    option.rect.setHeight(OneLineHeight());
    painter.drawControl(QStyle::CE_CheckBox, option);

    const QRect textRect = TextRect(width());
    painter.drawItemText(textRect, TextFlags, palette(), isEnabled(), text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = textRect.adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool WrappingCheckBox::hitButton(const QPoint& position) const
{
    // Wrapped lines below the indicator also toggle the box.
    return rect().contains(position);
}

} // namespace zefrin
