/*
 * Implements the number edit: Verify parses the text with sscanf and returns flag bits, showing a
 * message box when verbose. keyPressEvent calls Verify after each edit and restores the previous
 * text on failure, so the rules in Verify decide what can be typed. GetValue goes through Verify
 * as well.
 */
#include "ui/widgets/NumEdit.h"

#include <QKeyEvent>
#include <cstdio>

#include "platform/widgets/QtText.h"
#include "platform/win/Messages.h"

CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent) { (void)step_; }

void CNumEdit::GetRange(float* max, float* min) const {
    if (max != nullptr) *max = max_;
    if (min != nullptr) *min = min_;
}

void CNumEdit::SetRange(float max, float min) {
    max_ = max;
    min_ = min;
}

int CNumEdit::Verify(const QString& text) const {
    const QByteArray utf8 = text.toUtf8();
    float value = 0;
    char rest[2] = {};
    int result = 0;
    // "%f%s": exactly one converted field (the number, nothing after it).
    if (std::sscanf(utf8.constData(), "%f%1s", &value, rest) != 1) {
        result |= kNotANumber;
    } else if (value < min_ || value > max_) {
        result |= kOutOfRange;
    }
    if (verbose_ && result != 0) {
        QString message;
        if (result & kOutOfRange) message += "Given value is out of range.\n";
        if (result & kNotANumber) message += "Characters must be a number.\n";
        // With verbose on this box also appears for GetValue and for each refused key press.
        win::MessageBox(0, FromQString(message), u"", win::MB_OK | win::MB_ICONSTOP);
    }
    return result;
}

// "%f" always writes six decimals, so 1.5 becomes "1.500000".
void CNumEdit::SetValue(float value) { setText(QString::asprintf("%f", static_cast<double>(value))); }

float CNumEdit::GetValue() const {
    if (Verify() != 0) return 0.0f;
    float value = 0;
    std::sscanf(text().toUtf8().constData(), "%f", &value);
    return value;
}

void CNumEdit::keyPressEvent(QKeyEvent* event) {
    // A space is dropped before it reaches the line edit.
    if (event->text() == " ") return;
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    // Keys that leave the text unchanged, such as cursor movement, skip the check.
    if (text() == before) return;
    if (Verify() != 0) {
        // Because an empty text fails Verify, deleting the last character is undone as well.
        setText(before);
        selectAll();
    }
}
