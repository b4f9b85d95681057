#include "scene/missing_file_box.h"

#include <string>

#include "base/program_records.h"
#include "platform/app.h"

void showMissingFileBox(const char* fileName)
{
    std::string text = std::string("File not found:\n") + (fileName != nullptr ? fileName : "");
    platform::messageBox(text.c_str(), nullptr, false);
    quitRequested = 1;
}
