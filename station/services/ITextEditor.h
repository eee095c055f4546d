// The synchronised-text and question editors: each holds one of the lesson's
// item lists (text lines, kind 102; questions, kind 104), sorted by time.
#pragma once
#include <cstddef>
#include <span>

#include "station/protocol/TextItem.h"

class ITextEditor {
public:
    virtual ~ITextEditor() = default;
    // Empties the editor's item list and fields.
    virtual void ResetItems() = 0;

    virtual std::size_t ItemCount() const = 0;
    // Item index (0 .. ItemCount() - 1).
    virtual const classroom::TextItem& Item(std::size_t index) const = 0;
    // Appends as it stands (a project's items, already in time order).
    virtual void AppendItem(const classroom::TextItem& item) = 0;
    // Keeps only the items whose time equals one of times.
    virtual void KeepTimes(std::span<const float> times) = 0;
    // An item with the same time removed first, then placed before the first later one.
    virtual void InsertItem(const classroom::TextItem& item) = 0;
    // A received item (student side): the editor's merge rule.
    virtual void MergeItem(const classroom::TextItem& item) = 0;
    // Clears the chosen answers of items first .. last (1-based, clamped).
    virtual void ClearAnswers(int first, int last) = 0;

    // Before the dialog runs: the play position and the track length in
    // seconds (the largest time accepted).
    virtual void SetPosition(float positionSeconds, float lengthSeconds) = 0;
    // Runs the dialog modally; true for "Ok".
    virtual bool RunModal() = 0;
};
