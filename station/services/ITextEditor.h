// The synchronised-text and question editors as far as the controller's
// reset needs them.
#pragma once

class ITextEditor {
public:
    virtual ~ITextEditor() = default;
    // Empties the editor's item list.
    virtual void ResetItems() = 0;
};
