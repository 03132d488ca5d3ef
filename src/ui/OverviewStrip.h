// The loudness overview across the main window: the loudest frame of each pixel column on a
// decibel scale, a time ruler, the trimmed parts shaded and the begin and end marked, and where
// playback is. It draws what the session holds and hands every click, drag and key to the
// window as a trimming value, which goes the way of a value typed into a frame spin box.
#pragma once

#include "edit/TrimControls.h"

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

namespace zefrin {

class EditSession;
struct FrameSpan;

class OverviewStrip : public QWidget
{
    Q_OBJECT
  public:
    explicit OverviewStrip(EditSession& session, QWidget* parent = nullptr);

    // Draws the session's state again: after an opening, a close or a trimming change, and
    // while the background decoding brings levels (polled here).
    void Refresh();
    // The playback cursors: the frame a preview clip plays, and the frame the media player
    // plays in the opened file. Nothing hides a cursor.
    void SetPreviewFrame(std::optional<int32_t> frame);
    void SetPlayerFrame(std::optional<int32_t> frame);
    // Their colours, one column wide over the level area.
    static QColor PreviewCursorColour() { return {220, 0, 0}; }
    static QColor PlayerCursorColour() { return {0, 160, 0}; }

    QSize sizeHint() const override;

  signals:
    // The user chose a trimming value: `frames` for the begin or the end spin box.
    void trimValueChosen(zefrin::TrimValue which, int frames);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int32_t FrameCount() const;
    // The frames the strip shows: the whole file.
    FrameSpan Shown() const;
    // The begin and end boundaries as columns of the level area.
    int BeginColumn() const;
    int EndColumn() const;
    void Choose(TrimValue which, int x);
    void DrawRuler(class QPainter& painter, const QRect& area) const;

    EditSession& m_session;
    QTimer m_poll;
    std::optional<TrimValue> m_dragged;
    std::optional<int32_t> m_previewFrame;
    std::optional<int32_t> m_playerFrame;
    // The loudest level of each column, for the levels' revision and the width they were
    // made for.
    std::vector<float> m_columns;
    uint64_t m_columnsRevision = ~uint64_t(0);
    int m_columnsWidth = -1;
};

} // namespace zefrin
