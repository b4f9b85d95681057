#include "scene/missing_file_box.h"

#include "base/program_records.h"
#include "platform/window_system.h"

void showMissingFileBox(const char* message)
{
    platform::messageBox(mainWindow.window, message != nullptr ? message : "", nullptr, platform::box::ok);
    quitRequested = 1;
}
