// The frame the Advanced info and About windows share: a top-level window known by its
// component name that takes the window colour of CheckBox_ColorClassicTheme each time it becomes
// the active window, and that Esc hides from any of its controls.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QTabWidget;

namespace zefrin {

class ColouredWindow : public QWidget
{
    Q_OBJECT
  public:
    // `colorClassicTheme` reads the setting's current value whenever the colour is applied.
    ColouredWindow(const QString& name, const QString& title,
                   std::function<int32_t()> colorClassicTheme);
    ~ColouredWindow() override;

    // The background from FormColorFor(colorClassicTheme()), and the page control repainted
    // with it. Runs at every activation; the options dialog calls it after Apply while the
    // window is showing.
    void ApplyColour();

  protected:
    // The page control that ApplyColour repaints.
    void SetPageControl(QTabWidget* pageControl) { m_pageControl = pageControl; }

    bool event(QEvent* event) override;
    // Key preview: Esc typed into any control of the window reaches the window first.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<int32_t()> m_colorClassicTheme;
    QTabWidget* m_pageControl = nullptr;
};

} // namespace zefrin
