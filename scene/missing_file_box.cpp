/*
 * Links the model reader's plain callback to a message box and a flag that outlasts the call.
 */
#include "scene/missing_file_box.h"

#include "models/model_reader.h"
#include "platform/app.h"

namespace scene {

void showMissingFileBox(const char* message, void* record)
{
    platform::messageBox(message != nullptr ? message : "", nullptr, false);
    if (record != nullptr) static_cast<MissingFileRecord*>(record)->fileMissing = true;
}

void reportMissingFilesTo(MissingFileRecord& record)
{
    record = MissingFileRecord{};
    // The reporter writes through this address, so record must outlive its use.
    models::setMissingFileReporter(showMissingFileBox, &record);
}

void stopReportingMissingFiles() { models::setMissingFileReporter(nullptr); }

}  // namespace scene
