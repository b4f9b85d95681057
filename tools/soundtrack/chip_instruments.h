#pragma once

#include <string>
#include <vector>

#include "xm_writer.h"

// The soundtrack's sound set: pulse waves (three fixed duties and one long
// sample whose duty sweeps), a stepped triangle, noise and a few drums
// rendered as one-shot samples. Instrument numbers follow this order.
std::vector<XmInstrument> makeChipInstruments();

// The instrument number (1-based) for a name used by the score, 0 if unknown.
int chipInstrumentNumber(const std::vector<XmInstrument>& instruments, const std::string& name);
