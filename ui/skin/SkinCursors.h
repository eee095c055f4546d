// The cursor resources of the skin: 132 the pointer over the skin, 134 the
// pointer over a live control.
#pragma once
#include <QCursor>
#include <optional>

// The cursor of that resource id; nullopt for an id the program lacks.
std::optional<QCursor> LoadSkinCursor(int id);
