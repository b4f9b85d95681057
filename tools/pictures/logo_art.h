#pragma once

#include "canvas.h"
#include "text_mask.h"

// The competition's logo: rounded orange lettering "Vantorix #2" with a dark
// outline and a soft shadow on an even grey of 218, and the same picture with
// the edition's title "Murnelle" in script beneath. The lettering stands at
// the same place in both, so one can follow the other without a jump.
struct LogoPictures {
    Canvas logo;
    Canvas titled;
};

// Upright pictures of logoColumns × logoRows; empty canvases when a line of
// text could not be set.
LogoPictures paintLogos(const FontFace& displayFace, const FontFace& scriptFace);
