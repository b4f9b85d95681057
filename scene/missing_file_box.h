#pragma once

// The programs' report of a data file that cannot be read: the model
// reader's message ("File not found:\n<name>", or in the same form why the
// file was refused, models/model_reader.h) in a message box over the main
// window, and the program asked to end (quitRequested). The shell and the
// capture give it to the model reader (setMissingFileReporter) before they
// build the scene.
void showMissingFileBox(const char* message);
