/*
 * Sets quitRequested only after the message box call returns; a null name leaves the second line
 * blank.
 */
#include "scene/missing_file_box.h"

#include <string>

#include "base/program_records.h"
#include "platform/window_system.h"

void showMissingFileBox(const char* fileName)
{
    std::string text = std::string("File not found:\n") + (fileName != nullptr ? fileName : "");
    platform::messageBox(mainWindow.window, text.c_str(), nullptr, platform::box::ok);
    quitRequested = 1;
}
