// Creating the panel on the skin engine's Display "WorkStateLed".
#include "ui/skin/Skin.h"
#include "ui/status/WorkStateLed.h"

BOOL CWorkStateLed::Create(int role, QWidget* pParent, win::MessageTarget* pOwner, int classroomNumber, CSkin* pSkin) {
    // Without a skin the panel is not created.
    if (pSkin == nullptr) return FALSE;
    // The lambda keeps pSkin and is stored for UpdateFromSkin, so the skin must outlive the panel.
    return Create(role, pParent, pOwner, classroomNumber, [pSkin](DisplayArea& area) {
        RECT window{}, source{};
        CDIB* bitmap = nullptr;
        CPalette* palette = nullptr;
        if (!pSkin->GetDisplayArea(u"WorkStateLed", &window, &source, &bitmap, &palette)) return FALSE;
        area = DisplayArea{window, source, bitmap, palette};
        return TRUE;
    });
}
