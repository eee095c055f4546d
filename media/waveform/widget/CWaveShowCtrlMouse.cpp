// Mouse rules of the waveform control (master view only: input is off in
// the slave). A press on an inner mark drags it; elsewhere a press places
// the caret and starts a selection; a press past the last mark only moves
// the caret to it.
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "media/waveform/widget/CWaveShowCtrl.h"
#include "station/protocol/WindowMessages.h"

namespace {

// The gap a dragged mark keeps from each neighbour, and the view step while dragging near an edge.
constexpr float kMarkGapMs = 500.0f;
constexpr float kScrollMs = 400.0f;

}  // namespace

void CWaveShowCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint().x());
}

void CWaveShowCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->position().toPoint().x());
}

void CWaveShowCtrl::mouseMoveEvent(QMouseEvent* event) {
    // The flag is true only when the left button is the sole button held.
    OnMouseMove(event->position().toPoint().x(), event->buttons() == Qt::LeftButton);
}

void CWaveShowCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDblClk();
}

// A press within 2 pixels of an inner mark (10 ms at 5 ms per pixel) starts a drag without
// redrawing. The first and last marks are never dragged.
void CWaveShowCtrl::OnLButtonDown(int x) {
    if (!m_bInputEnabled || m_marks.empty()) return;
    const float ms = MsOf(x);
    const float last = m_marks.back();
    // Past the last mark, the press moves the caret pixel there and leaves the selection alone,
    // with no message posted.
    if (ms > last) {
        m_nCurrentMark = GetMarkUpperBound();
        m_nCaretPixel = PixelOf(last);
        Draw(m_fViewStart);
        return;
    }
    m_bDragging = false;
    const float near = 2 * PixelMs();
    for (std::size_t k = 1; k + 1 < m_marks.size(); ++k) {
        if (std::fabs(ms - m_marks[k]) < near) {
            m_bDragging = true;
            m_nHoverMark = static_cast<int>(k);
            return;
        }
    }
    // The selection collapses at the press point until a move extends it.
    m_fSelStart = m_fSelEnd = m_fCaret = ms;
    m_nCaretPixel = x;
    m_nCurrentMark = FindMarkAtCursor();
    Draw(m_fViewStart);
    if (m_pOwner) m_pOwner->PostWaveMessage(WM_WAVE_CLICK);
}

void CWaveShowCtrl::ScrollBy(float ms) {
    const float L = GetLength();
    const float W = static_cast<float>(m_nWidth) * PixelMs();
    float v = m_fViewStart + ms;
    // A forward scroll stops where the view's end meets the length. With L 60000 and W 8000, the
    // view caps at 52000. Both directions floor at 0.
    if (ms > 0) v = std::min(v, std::max(L - W, 0.0f));
    v = std::max(v, 0.0f);
    Draw(v);
}

void CWaveShowCtrl::OnMouseMove(int x, bool leftButtonOnly) {
    if (!m_bInputEnabled || m_marks.empty()) return;
    const float ms = MsOf(x);
    // Positions past the last mark are ignored entirely.
    if (ms > m_marks.back()) return;
    if (leftButtonOnly) {
        if (m_bDragging) {
            const auto m = static_cast<std::size_t>(m_nHoverMark);
            if (m == 0 || m + 1 >= m_marks.size()) return;
            // With neighbours at 1000 and 6000, a drag to 1200 sets the mark to 1500.
            float t = std::max(ms, m_marks[m - 1] + kMarkGapMs);
            t = std::min(t, m_marks[m + 1] - kMarkGapMs);
            m_marks[m] = t;
            const float d = t - m_fViewStart;
            const float W = static_cast<float>(m_nWidth) * PixelMs();
            // Scrolling starts when the mark's time enters the outer fifths of the view.
            if (d > 0.8f * W)
                ScrollBy(kScrollMs);
            else if (d < 0.2f * W)
                ScrollBy(-kScrollMs);
            else
                Draw(m_fViewStart);
            if (m_pOwner) m_pOwner->PostWaveMessage(WM_WAVE_MARKMOVED);
        } else {
            m_fSelEnd = ms;
            // For a selection, the pixel decides: with width 500, x above 400 scrolls forward.
            if (x > m_nWidth * 8 / 10)
                ScrollBy(kScrollMs);
            else if (x < m_nWidth * 2 / 10)
                ScrollBy(-kScrollMs);
            else
                Draw(m_fViewStart);
            if (m_pOwner) m_pOwner->PostWaveMessage(WM_WAVE_SELCHANGE);
        }
        return;
    }
    bool overMark = false;
    const float near = 2 * PixelMs();
    for (std::size_t k = 1; k + 1 < m_marks.size(); ++k) {
        if (std::fabs(ms - m_marks[k]) < near) {
            overMark = true;
            m_nHoverMark = static_cast<int>(k);
            // The hover line is redrawn only when there is no selection.
            if (m_fSelStart == m_fSelEnd) Draw(m_fViewStart);
        }
    }
    setCursor(overMark ? Qt::SizeHorCursor : Qt::IBeamCursor);
}

void CWaveShowCtrl::OnLButtonUp(int x) {
    if (!m_bInputEnabled || m_marks.empty() || MsOf(x) > m_marks.back()) return;
    // The caret pixel takes the smaller of the press and release x.
    m_nCaretPixel = std::min(m_nCaretPixel, x);
    // The selection is normalised so that start is at or before end.
    if (m_fSelEnd < m_fSelStart) std::swap(m_fSelStart, m_fSelEnd);
    m_bDragging = false;
}

void CWaveShowCtrl::OnLButtonDblClk() {
    if (!m_bInputEnabled) return;
    m_fSelStart = 0;
    m_fSelEnd = GetLength();
    Draw(m_fViewStart);
    if (m_pOwner) m_pOwner->PostWaveMessage(WM_WAVE_SELCHANGE);
}
