#pragma once

#include "base/upward.h"
#include "timeline/timeline.h"
