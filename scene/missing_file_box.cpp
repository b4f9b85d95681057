#include "scene/missing_file_box.h"

#include "base/program_records.h"
#include "platform/app.h"

void showMissingFileBox(const char* message)
{
    platform::messageBox(message != nullptr ? message : "", nullptr, false);
    quitRequested = 1;
}
