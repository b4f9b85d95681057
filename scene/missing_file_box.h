#pragma once

// The programs' report of a data file that cannot be opened: "File not
// found:\n<name>" in a message box over the main window, and the program
// asked to end (quitRequested). The shell and the capture give it to the
// model reader (setMissingFileReporter) before they build the scene.
void showMissingFileBox(const char* fileName);
