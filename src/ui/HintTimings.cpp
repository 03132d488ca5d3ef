#include "HintTimings.h"

#include <QApplication>
#include <QProxyStyle>
#include <QWidget>

namespace zefrin {
namespace {

// The desktop's own style, with the hint delay changed and every widget's hint duration set as
// the widget is polished.
class HintTimingStyle final : public QProxyStyle
{
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return HintPauseMs;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        if (widget->toolTipDuration() < 0)
            widget->setToolTipDuration(HintHidePauseMs);
    }
    using QProxyStyle::polish;
};

} // namespace

void InstallHintTimings()
{
    // The application owns the style from here on.
    QApplication::setStyle(new HintTimingStyle);
}

} // namespace zefrin
