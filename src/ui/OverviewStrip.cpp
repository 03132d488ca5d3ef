#include "OverviewStrip.h"

#include "audio/OverviewLevels.h"
#include "session/EditSession.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zefrin {

namespace {

// 56 pixels at 96 dpi, of which the ruler takes 12.
constexpr int StripHeight = 56;
constexpr int RulerHeight = 12;
// A press this close to a marker takes hold of it.
constexpr int GrabDistance = 4;
// How often the strip looks for levels from the background decoding.
constexpr int PollMilliseconds = 150;

} // namespace

OverviewStrip::OverviewStrip(EditSession& session, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("PaintBoxOverview"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight((StripHeight * logicalDpiY() + 48) / 96);
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_poll.setInterval(PollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, [this] {
        const bool running = m_session.Overview().Running();
        if (m_session.Overview().Update())
            update();
        if (!running)
            m_poll.stop();
    });
}

QSize OverviewStrip::sizeHint() const
{
    return {200, height()};
}

void OverviewStrip::Refresh()
{
    // The hint is the language file's text: screen readers hear its opening words, up to the
    // colon, as the name and the whole of it as the description.
    const QString hint = toolTip();
    setAccessibleName(hint.section(QLatin1Char(':'), 0, 0).trimmed());
    setAccessibleDescription(hint);
    if (m_session.Overview().Running() && !m_poll.isActive())
        m_poll.start();
    update();
}

void OverviewStrip::SetPreviewFrame(std::optional<int32_t> frame)
{
    if (frame == m_previewFrame)
        return;
    m_previewFrame = frame;
    update();
}

void OverviewStrip::SetPlayerFrame(std::optional<int32_t> frame)
{
    if (frame == m_playerFrame)
        return;
    m_playerFrame = frame;
    update();
}

int32_t OverviewStrip::FrameCount() const
{
    return m_session.IsOpen() ? m_session.Overview().Levels().FrameCount() : 0;
}

FrameSpan OverviewStrip::Shown() const
{
    return {0, FrameCount()};
}

int OverviewStrip::BeginColumn() const
{
    return TrimBoundaryColumn(TrimValue::Begin, m_session.Trim().Value(TrimValue::Begin), width(),
                              Shown(), FrameCount());
}

int OverviewStrip::EndColumn() const
{
    return TrimBoundaryColumn(TrimValue::End, m_session.Trim().Value(TrimValue::End), width(),
                              Shown(), FrameCount());
}

void OverviewStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const int32_t count = FrameCount();
    const QRect levels(0, 0, width(), height() - RulerHeight);
    const int middle = levels.top() + levels.height() / 2;
    painter.setPen(colours.color(QPalette::Mid));
    painter.drawLine(0, middle, width() - 1, middle);
    if (count == 0)
        return;

    // The loudest frame of each column, mirrored around the middle; estimates in the
    // placeholder colour until decoded levels replace them.
    const OverviewLevels& overview = m_session.Overview().Levels();
    // The columns of a long file take all its frames: made again only when the levels or the
    // width changed, not for every trimming point moved.
    const uint64_t revision = m_session.Overview().Revision();
    if (revision != m_columnsRevision || width() != m_columnsWidth ||
        m_columns.size() != size_t(width())) {
        m_columns = overview.Columns(width());
        m_columnsRevision = revision;
        m_columnsWidth = width();
    }
    const std::vector<float>& columns = m_columns;
    const QColor decoded = colours.color(QPalette::Highlight);
    const QColor estimated = colours.color(QPalette::PlaceholderText);
    const int half = levels.height() / 2 - 1;
    for (int x = 0; x < width(); ++x) {
        const int reach = int(std::lround(ScaleHeight(columns[size_t(x)]) * half));
        if (reach <= 0)
            continue;
        const int32_t frame = FrameAtColumn(x, width(), count);
        painter.setPen(overview.Decoded(frame) ? decoded : estimated);
        painter.drawLine(x, middle - reach, x, middle + reach);
    }

    // The trimmed parts shaded column by column, lighter where a column keeps some of its
    // frames, and the kept part's ends marked.
    const FrameSpan kept = KeptFrames(m_session.Trim().Value(TrimValue::Begin),
                                      m_session.Trim().Value(TrimValue::End), count);
    const QColor shade(0, 0, 0, 110);
    const QColor partShade(0, 0, 0, 45);
    for (int x = 0; x < width(); ++x) {
        const ColumnTrim trim = TrimOfColumn(x, width(), Shown(), kept);
        if (trim != ColumnTrim::Kept)
            painter.fillRect(QRect(x, levels.top(), 1, levels.height()),
                             trim == ColumnTrim::Trimmed ? shade : partShade);
    }
    const int begin = BeginColumn();
    const int end = std::max(EndColumn(), begin);
    const QColor marker = colours.color(QPalette::Text);
    painter.fillRect(QRect(std::min(begin, width() - 2), levels.top(), 2, levels.height()), marker);
    painter.fillRect(QRect(std::clamp(end - 2, 0, width() - 2), levels.top(), 2, levels.height()),
                     marker);

    // Where playback is.
    const auto cursor = [&](std::optional<int32_t> frame, const QColor& colour) {
        if (!frame)
            return;
        const int x = std::min(ColumnOfFrame(*frame, width(), count), width() - 1);
        painter.fillRect(QRect(x, levels.top(), 1, levels.height()), colour);
    };
    cursor(m_playerFrame, PlayerCursorColour());
    cursor(m_previewFrame, PreviewCursorColour());

    DrawRuler(painter, QRect(0, levels.bottom() + 1, width(), RulerHeight));
}

// Minutes, or seconds for files shorter than two minutes, spaced so labels do not collide.
void OverviewStrip::DrawRuler(QPainter& painter, const QRect& area) const
{
    const FrameHeader& reference = m_session.Overview().Reference();
    const int32_t count = FrameCount();
    const double totalSeconds = FramesToMilliseconds(reference, uint32_t(count)) / 1000.0;
    if (totalSeconds <= 0.0)
        return;
    const bool seconds = totalSeconds < 120.0;
    const int unit = seconds ? 1 : 60;
    QFont small = font();
    small.setPixelSize(std::max(RulerHeight - 3, 7));
    painter.setFont(small);
    const int labelWidth = painter.fontMetrics().horizontalAdvance(QStringLiteral("000m")) + 6;
    int step = 1;
    for (const int candidate : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600}) {
        step = candidate;
        if (width() * candidate * unit / totalSeconds >= labelWidth)
            break;
    }
    painter.setPen(palette().color(QPalette::Text));
    for (int mark = 0; mark * unit <= totalSeconds; mark += step) {
        const int x = int(std::lround(width() * (mark * unit) / totalSeconds));
        painter.drawLine(x, area.top(), x, area.top() + 3);
        const QString label =
            QString::number(mark) + (seconds ? QStringLiteral("s") : QStringLiteral("m"));
        // A label that the strip's end would cut is left out; its mark stays.
        if (x + 2 + painter.fontMetrics().horizontalAdvance(label) > width())
            continue;
        painter.drawText(QRect(x + 2, area.top(), labelWidth, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
    }
}

void OverviewStrip::Choose(TrimValue which, int x)
{
    const int32_t count = FrameCount();
    if (count == 0)
        return;
    emit trimValueChosen(which, TrimValueAtColumn(which, x, width(), Shown(), count));
}

void OverviewStrip::mousePressEvent(QMouseEvent* event)
{
    if (FrameCount() == 0)
        return;
    const int x = int(event->position().x());
    if (event->button() == Qt::LeftButton) {
        // A press on a marker takes hold of it; anywhere else the begin moves there.
        if (std::abs(x - EndColumn()) <= GrabDistance &&
            std::abs(x - BeginColumn()) > GrabDistance) {
            m_dragged = TrimValue::End;
            return;
        }
        m_dragged = TrimValue::Begin;
        Choose(TrimValue::Begin, x);
    } else if (event->button() == Qt::RightButton) {
        m_dragged = TrimValue::End;
        Choose(TrimValue::End, x);
    }
}

void OverviewStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragged)
        Choose(*m_dragged, int(event->position().x()));
}

void OverviewStrip::mouseReleaseEvent(QMouseEvent*)
{
    m_dragged.reset();
}

// Arrows move the begin one frame, Page Up and Page Down one second; with Shift they move the
// end. Right and Page Down move a point towards the end of the file.
void OverviewStrip::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_PageUp &&
        key != Qt::Key_PageDown) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (FrameCount() == 0)
        return;
    const TrimValue which =
        (event->modifiers() & Qt::ShiftModifier) != 0 ? TrimValue::End : TrimValue::Begin;
    emit trimValueChosen(which, SteppedTrimValue(which, m_session.Trim().Value(which),
                                                 key == Qt::Key_Right || key == Qt::Key_PageDown,
                                                 key == Qt::Key_PageUp || key == Qt::Key_PageDown,
                                                 m_session.Overview().Reference()));
}

} // namespace zefrin
