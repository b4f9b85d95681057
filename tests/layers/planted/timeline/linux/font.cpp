#include "timeline/win32/font.h"
