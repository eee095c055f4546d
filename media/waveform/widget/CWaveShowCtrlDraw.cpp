// Composing the frame of the waveform control (user-interface thread only).
#include <QPainter>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>

#include "media/waveform/widget/CWaveShowCtrl.h"

namespace {

// Item kinds asked of the owner. DrawLessonItems sends kind + 1 (103 or 105) to clear the
// students' line.
constexpr int kSyncTextKind = 102;
constexpr int kQuestionKind = 104;

}  // namespace

// Turns the envelope bytes in view into one averaged byte per pixel column in m_columns. Each of
// the m_nWidth entries is written, so m_columns must hold at least that many. The view time is
// divided by 10 to get the first byte index. Returns false, leaving the columns as they were, when
// there is no block or the start lies past its end.
bool CWaveShowCtrl::ComputeColumns(float viewStart) {
    const int spp = m_nSamplesPerPixel;
    const std::size_t span = static_cast<std::size_t>(m_nWidth) * static_cast<std::size_t>(spp);
    // Zero-filled, so columns past the block's end come out flat instead of reading past the
    // copied bytes.
    std::vector<std::uint8_t> scratch(span, 0);
    {
        // The lock is held only for the copy; averaging works on the private copy.
        std::lock_guard lock(m_envelopeLock);
        if (!m_pBlock) return false;
        const long long start = static_cast<long long>(viewStart / 10);
        if (m_pBlock->length < start) return false;
        // A start equal to the length gives n = 0, so every column is zero.
        const std::size_t n = std::min<std::size_t>(span, static_cast<std::size_t>(m_pBlock->length - start));
        std::copy_n(m_pBlock->bytes.begin() + start, n, scratch.begin());
    }
    for (int i = 0; i < m_nWidth; ++i) {
        int sum = 0;
        for (int j = 0; j < spp; ++j) sum += scratch[static_cast<std::size_t>(i * spp + j)];
        // With spp 4 and bytes 10, 20, 30, 40, column i gets 25 from bytes 4i to 4i+3.
        m_columns[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum / spp);
    }
    return true;
}

void CWaveShowCtrl::Draw(float v) {
    // The test !(v >= 0) also rejects NaN. Any early return keeps the old frame and m_fViewStart.
    if (m_columns.empty() || !(v >= 0) || m_nSamplesPerPixel < 1 || !ComputeColumns(v)) return;
    m_fViewStart = v;
    // The caret keeps its pixel while the view moves, so its time follows v. With v 1000, pixel 50
    // and 4 ms per pixel, the caret time is 1200.
    m_fCaret = v + static_cast<float>(m_nCaretPixel) * PixelMs();
    const WaveColors colors = m_pSkin ? m_pSkin->Colors() : WaveColors{};
    const bool master = m_nRole == kRoleMaster;
    const int half = m_nHeight / 2;

    QImage frame = m_background;
    QPainter p(&frame);
    p.setPen(QPen(colors.waveform, 1));
    p.drawLine(m_nWidth, half, 0, half);
    for (int i = 0; i < m_nWidth; ++i) {
        const int c = m_columns[static_cast<std::size_t>(i)];
        // With c 128 and half 50, reach is 25, so the column runs from 25 to 75, clamped to
        // 1..height-1.
        const int reach = static_cast<int>(c / 256.0 * half);
        const int top = std::clamp(half - reach, 1, m_nHeight - 1);
        const int bottom = std::clamp(reach + half, 1, m_nHeight - 1);
        p.drawLine(i, top, i, bottom);
    }
    DrawMarks(p, v);
    if (master && m_mutePoints.size() >= 2) {
        p.setPen(QPen(colors.muteTick, 5, Qt::SolidLine, Qt::FlatCap));
        // The first and last mute points get no tick. The break assumes ascending points.
        for (std::size_t i = 1; i + 1 < m_mutePoints.size(); ++i) {
            const int x = PixelOf(m_mutePoints[i]);
            if (x > m_nWidth) break;
            if (x >= 0 && x < m_nWidth) p.drawLine(x, m_nHeight, x, m_nHeight - 5);
        }
    }
    DrawSegmentNumbers(p, v);
    p.setPen(QPen(colors.caret, 1));
    const int caretX = std::min(m_nCaretPixel, m_nWidth - 1);
    p.drawLine(caretX, 0, caretX, m_nHeight - 1);
    if (master) {
        // This runs after m_fCaret is set above, because it compares the caret time with the
        // marks.
        CheckStopAtNextMark();
        if (m_pOwner) {
            if (m_pOwner->SyncTextPreview()) DrawLessonItems(p, v, kSyncTextKind);
            DrawLessonItems(p, v, kQuestionKind);
        }
        UpdateSeekingBar();
    }
    if (m_fSelStart != m_fSelEnd) {
        const float low = std::max(std::min(m_fSelStart, m_fSelEnd), v);
        // The selection is cut to the visible span. XOR with white inverts it, and drawing it
        // again restores the pixels.
        const float high = std::min(std::max(m_fSelStart, m_fSelEnd), v + static_cast<float>(m_nWidth) * PixelMs());
        if (high > low) {
            const int x0 = PixelOf(low), x1 = PixelOf(high);
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(QRect(x0, 0, x1 - x0, m_nHeight), Qt::white);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    p.end();
    // The frame is swapped in only after painting ends; paintEvent blits it.
    m_frame = frame;
    update();
}

void CWaveShowCtrl::DrawMarks(QPainter& p, float v) {
    const WaveColors colors = m_pSkin ? m_pSkin->Colors() : WaveColors{};
    p.setPen(QPen(colors.markSeparator, 1));
    for (std::size_t k = 1; k < m_marks.size(); ++k) {
        // Truncation toward zero puts a mark less than one pixel left of the view at column 0. The
        // break below assumes ascending marks.
        const int x = static_cast<int>((m_marks[k] - v) / PixelMs());
        if (x > m_nWidth) break;
        if (x < 0 || x >= m_nWidth) continue;
        p.drawLine(x, 0, x, m_nHeight - 1);
        // The hovered mark is drawn three pixels wide.
        if (static_cast<int>(k) == m_nHoverMark) {
            p.drawLine(x - 1, 0, x - 1, m_nHeight - 1);
            p.drawLine(x + 1, 0, x + 1, m_nHeight - 1);
        }
    }
}

void CWaveShowCtrl::DrawSegmentNumbers(QPainter& p, float v) {
    const WaveColors colors = m_pSkin ? m_pSkin->Colors() : WaveColors{};
    p.setPen(colors.markNumber);
    // Segment g runs from mark g to mark g+1 and is labelled g+1. When it starts left of the view,
    // its label is pinned at column 0, unless it ends within 10 pixels of the view start (50 ms at
    // 5 ms per pixel), in which case it is skipped.
    for (std::size_t g = 0; g + 1 < m_marks.size(); ++g) {
        const int xg = static_cast<int>((m_marks[g] - v) / PixelMs());
        if (xg > m_nWidth) break;
        int left = 0;
        if (m_marks[g] > v) {
            left = std::max(xg, 0);
        } else if (v + 10 * PixelMs() >= m_marks[g + 1]) {
            continue;
        }
        const int right = std::max(std::min(static_cast<int>((m_marks[g + 1] - v) / PixelMs()), m_nWidth), 0);
        // m_nCurrentMark counts marks, so segment g matches mark g+1.
        if (static_cast<int>(g) + 1 == m_nCurrentMark) p.drawImage(left + 10, 0, m_markIcon);
        if (left >= 0 && right <= m_nWidth)
            p.drawText(QRect(left, 0, right - left, m_nHeight), Qt::AlignHCenter | Qt::AlignTop,
                       QString::number(g + 1));
    }
}

void CWaveShowCtrl::CheckStopAtNextMark() {
    // A target of 0 means none is chosen yet. With marks 0, 2000, 5000 and the caret at 2500, the
    // target becomes 5000. A caret at or past the last mark finds none, and the search runs again
    // on the next draw.
    if (m_bStopAtNextMark && m_fStopTarget == 0) {
        for (std::size_t i = 0; i + 1 < m_marks.size(); ++i) {
            if (m_marks[i] <= m_fCaret && m_fCaret < m_marks[i + 1]) {
                m_fStopTarget = m_marks[i + 1];
                break;
            }
        }
    }
    // OnStop fires once, and the request is then cleared.
    if (m_bStopAtNextMark && m_fStopTarget != 0 && m_fCaret >= m_fStopTarget) {
        m_bStopAtNextMark = false;
        m_fStopTarget = 0;
        if (m_pOwner) m_pOwner->OnStop();
    }
}

void CWaveShowCtrl::DrawLessonItems(QPainter& p, float v, int kind) {
    const std::vector<LessonItem> items = m_pOwner->LessonItems(kind);
    if (items.empty()) return;
    const bool sync = kind == kSyncTextKind;
    p.setPen(sync ? QColor(0, 255, 0) : QColor(255, 0, 0));
    p.setBrush(Qt::NoBrush);
    const int mid = m_nHeight / 2;
    for (const LessonItem& item : items) {
        const int x = static_cast<int>((item.timeMs - v) / PixelMs());
        // The break relies on the owner giving the items in time order.
        if (x > m_nWidth) break;
        if (x < 0 || x >= m_nWidth) continue;
        if (sync)
            p.drawRect(QRect(QPoint(x - 2, mid - 3), QPoint(x + 2, mid + 3)));
        else
            p.drawEllipse(QRect(QPoint(x - 3, mid - 3), QPoint(x + 3, mid + 3)));
    }
    // Defaults to the last item, which covers a caret at or after it.
    std::size_t k = items.size() - 1;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        if (items[i].timeMs <= m_fCaret && m_fCaret < items[i + 1].timeMs) {
            k = i;
            break;
        }
    }
    // With a delay of 3 s, an item at 12000 ms stays shown until the caret reaches 15000 ms.
    // Questions get 10 s.
    const float window = sync ? static_cast<float>(m_pOwner->SyncTextDelaySeconds()) * 1000.0f : 10000.0f;
    // This refers to the member, so the shown text persists between draws.
    QString& shown = sync ? m_syncText : m_questionText;
    const int field = sync ? 1077 : 1079;
    const bool sender = m_nId == 0;
    if (m_fCaret <= items[k].timeMs + window && m_fCaret >= items.front().timeMs) {
        // The field is set and the item sent only when the text changes, ignoring case, so
        // repeated draws send nothing.
        if (items[k].text.compare(shown, Qt::CaseInsensitive) != 0) {
            shown = items[k].text;
            if (sync || m_pOwner->QuestionDisplay()) m_pOwner->SetTextField(field, shown);
            if (sender) m_pOwner->SendLessonItem(kind, static_cast<int>(k));
        }
    } else if (!shown.isEmpty()) {
        shown.clear();
        m_pOwner->SetTextField(field, QString());
        if (sender) m_pOwner->SendClearLine(kind + 1);
    }
}

void CWaveShowCtrl::UpdateSeekingBar() {
    const float L = GetLength();
    if (!m_pSkin || L == 0) return;
    // With a maximum of 1000, the caret at 30000 and a length of 120000, the position is 250. A
    // zero length returned above, so there is no division by zero.
    const int pos = std::max(0, static_cast<int>(static_cast<double>(m_pSkin->SeekingBarMax()) * m_fCaret / L));
    m_pSkin->SetSeekingBarPos(pos);
}

void CWaveShowCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Before any frame is drawn, the skin's background is shown.
    p.drawImage(0, 0, m_frame.isNull() ? m_background : m_frame);
}
