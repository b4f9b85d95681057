#pragma once

namespace scene {

// The programs' report of a data file that cannot be read: the model
// reader's message ("File not found:\n<name>", or in the same form why the
// file was refused, models/model_reader.h) in a message box over the main
// window, and the refusal marked in a record of whoever runs the loop,
// which ends the program after its first frame. The shell and the capture
// give it to the model reader (reportMissingFilesTo) before they build the
// scene.

// What the reports said while the scene was built.
struct MissingFileRecord {
    bool fileMissing = false;  // a data file the scene needs could not be read
};

// The model reader's reporter: shows the box and marks the record that user
// points to (a MissingFileRecord; none when null).
void showMissingFileBox(const char* message, void* record);
// Makes showMissingFileBox the model reader's reporter, marking record,
// cleared first.
void reportMissingFilesTo(MissingFileRecord& record);
// No reporter any more: the record's owner is going.
void stopReportingMissingFiles();

}  // namespace scene
