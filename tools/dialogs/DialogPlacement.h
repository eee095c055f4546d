// Placement of a dialog window over its parent.
#pragma once
#include <QWidget>

// Centres window on its parent window (on the screen when it has none).
void CentreOnParent(QWidget& window);
