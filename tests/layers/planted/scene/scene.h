#pragma once

#include "audio/beside.h"
#include "timeline/timeline.h"
#include "tests/helper.h"
#include "nowhere/thing.h"
