// What the waveform control needs of the classroom controller: the three
// owner messages, the stop command, the lesson items with their switches
// and their sending, the two text fields of its parent, notices and message
// boxes. All calls come on the user-interface thread.
#pragma once
#include <QString>
#include <vector>

struct LessonItem {
    float timeMs = 0;
    QString text;
};

class IWaveOwner {
public:
    virtual ~IWaveOwner() = default;
    // Posted (never sent): WM_WAVE_CLICK, WM_WAVE_MARKMOVED, WM_WAVE_SELCHANGE.
    virtual void PostWaveMessage(unsigned message) = 0;
    virtual void OnStop() = 0;
    virtual bool SyncTextPreview() const = 0;
    virtual bool QuestionDisplay() const = 0;
    virtual int SyncTextDelaySeconds() const = 0;
    // Items of kind 102 (synchronised text) or 104 (question), in time order.
    virtual std::vector<LessonItem> LessonItems(int kind) const = 0;
    // Sends item index of the kind to the students.
    virtual void SendLessonItem(int kind, int index) = 0;
    // Sends the record of kind 103 or 105 that clears the students' line.
    virtual void SendClearLine(int kind) = 0;
    // Field 1077 (synchronised text) or 1079 (question) of the parent.
    virtual void SetTextField(int id, const QString& text) = 0;
    // Both texts are keys of language.ini; the owner translates them.
    virtual void SetNoticeText(const QString& caption, const QString& text) = 0;
    virtual void ShowMessage(const QString& text) = 0;
};
