// Placement of a dialog window over its parent.
#pragma once
#include <QWidget>

// Centres window on its parent window; without a parent on the active
// window, else on the screen.
void CentreOnParent(QWidget& window);
