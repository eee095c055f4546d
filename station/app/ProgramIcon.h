// The program's icon (window icon, big and small), drawn at run time.
#pragma once
#include <QIcon>

QIcon ProgramIcon();
