// Mixing two WAV recordings into a third: each output sample is
// trunc(a x 0.44 + b x 0.55), 8-bit samples taken as unsigned and 16-bit
// samples as signed values (the weights add up to 0.99, so nothing clips).
#pragma once
#include "platform/base/Text.h"

// Writes out with the format of a, as long as the shorter of the two inputs.
// False when either input cannot be read, holds fewer than 100 data bytes, is
// not 8- or 16-bit PCM, or differs from the other in format; when the output
// cannot be made; or when a read or write fails midway (the output is then
// incomplete).
bool MixWaveFiles(const char16_t* first, const char16_t* second, const char16_t* output);
