#pragma once

#include "base/upward.h"
