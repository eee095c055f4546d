// Media errors for people: the text of a failed result code of the media
// framework, and the error box the conversions and graph builders show.
#pragma once
#include "platform/base/HResult.h"
#include "platform/base/Text.h"

namespace media {

// The platform's text for the code (at most 160 characters); empty when it
// has none.
WString MediaErrorText(HRESULT hr);
// For a failure code only: its text, or "Unknown Error: 0x%2x", in a box
// titled "Error!" with the error icon and no owner. A success shows nothing.
void ShowMediaError(HRESULT hr);

}  // namespace media
