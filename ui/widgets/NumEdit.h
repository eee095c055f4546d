// An edit box that only ever holds text reading as one floating-point number
// within its range: a typed key that would leave anything else is undone
// (the old text comes back, all selected). Verify reports 0, 1 (out of
// range), 2 (not a number) or 3.
#pragma once
#include <QLineEdit>
#include <cfloat>

#include "platform/base/WinTypes.h"

class CNumEdit : public QLineEdit {
public:
    static constexpr int kOutOfRange = 1;
    static constexpr int kNotANumber = 2;

    explicit CNumEdit(QWidget* parent = nullptr);

    virtual void GetRange(float* max, float* min) const;
    virtual void SetRange(float max, float min);
    virtual BOOL GetVerbose() const { return verbose_; }
    virtual void SetVerbose(BOOL verbose) { verbose_ = verbose; }
    virtual int Verify(const QString& text) const;
    virtual int Verify() const { return Verify(text()); }
    virtual void SetValue(float value);
    // The value of the text; 0 when Verify refuses it.
    virtual float GetValue() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    BOOL verbose_ = FALSE;
    float step_ = 1.0f;
    float min_ = -FLT_MAX;
    float max_ = FLT_MAX;
};
