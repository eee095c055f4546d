// Brings the media framework into the program: its platform classes become
// creatable and graph events reach windows through the window layer.
#pragma once

void InstallMediaFramework();
// Stops graph events from reaching windows (at the end of the program).
void RemoveMediaFramework();
