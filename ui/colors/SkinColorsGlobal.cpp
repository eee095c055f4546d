#include "ui/colors/SkinColors.h"

// Constructed with the built-in defaults; the program loads it at start-up.
CSkinColors g_SkinColors;
