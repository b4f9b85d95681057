#include "capture/soundtrack_capture.h"

#include "resources/demo_scene.h"

// The scene carries no soundtrack yet: the capture's sound is silence of the
// range's length, so that the files have their final shape.
bool SoundtrackCapture::open(DemoScene&, std::string&)
{
    pulled_ = 0;
    return true;
}

bool SoundtrackCapture::pullTo(int64_t total, std::vector<int16_t>& out, std::string&)
{
    if (total <= pulled_) return true;
    out.insert(out.end(), static_cast<size_t>(total - pulled_) * channels_, int16_t{0});
    pulled_ = total;
    return true;
}

void SoundtrackCapture::startExitFade() {}
