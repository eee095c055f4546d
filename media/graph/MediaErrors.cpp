/*
 * Turns result codes of the media framework into fixed English texts by a front-to-back search of
 * one table, and shows failures to the user. MediaErrorText is the lookup alone; ShowMediaError
 * builds on it, falls back to a hex form for codes the table lacks, cuts the text and shows it in
 * a modal box with no owner.
 */
#include "media/graph/MediaErrors.h"

#include "platform/dshow/DShowErrors.h"
#include "platform/win/Messages.h"

namespace media {

namespace {

struct ErrorText {
    HRESULT code;
    const char* text;
};

// The texts are stored as UTF-8 and converted on every lookup; a code missing here gets the hex
// fallback in ShowMediaError.
constexpr ErrorText kTexts[] = {
    {E_FAIL, "Unspecified error."},
    {E_OUTOFMEMORY, "Not enough memory to complete the operation."},
    {E_INVALIDARG, "One or more arguments are invalid."},
    {E_POINTER, "A pointer that was required is missing."},
    {E_NOINTERFACE, "The object does not support the requested interface."},
    {E_NOTIMPL, "The operation is not implemented."},
    {E_ACCESSDENIED, "Access is denied."},
    {MakeHResult(0x80070002), "The system cannot find the file specified."},
    {VFW_E_INVALIDMEDIATYPE, "The specified media type is invalid."},
    {VFW_E_INVALIDSUBTYPE, "The specified media subtype is invalid."},
    {VFW_E_ALREADY_CONNECTED, "The pin is already connected."},
    {VFW_E_NO_ACCEPTABLE_TYPES, "No acceptable media types were found for the connection."},
    {VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not connected."},
    {VFW_E_NO_ALLOCATOR, "No sample buffer allocator is available."},
    {VFW_E_RUNTIME_ERROR, "A run-time error occurred."},
    {VFW_E_NOT_FOUND, "The object was not found."},
    {VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the connection."},
    {VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream."},
    {VFW_E_NOT_STOPPED, "The operation cannot be performed because the filter graph is not stopped."},
    {VFW_E_WRONG_STATE, "The operation cannot be performed in the current state."},
    {VFW_E_TYPE_NOT_ACCEPTED, "The media type of the connection is not accepted."},
    {VFW_E_INVALID_FILE_FORMAT, "The file format is invalid."},
    {VFW_E_UNKNOWN_FILE_TYPE, "The media type of this file is not recognized."},
    {VFW_E_CANNOT_LOAD_SOURCE_FILTER, "The source filter for this file could not be loaded."},
    {VFW_E_UNSUPPORTED_STREAM, "Cannot play back the file: the format is not supported."},
    {VFW_E_NO_TRANSPORT, "The pins cannot agree on a transport."},
};

}  // namespace

WString MediaErrorText(HRESULT hr) {
    for (const ErrorText& e : kTexts)
        if (e.code == hr) return FromUtf8(e.text);
    return {};
}

void ShowMediaError(HRESULT hr) {
    // Every success code, S_FALSE included, returns before any lookup, so no box appears.
    if (SUCCEEDED(hr)) return;
    WString text = MediaErrorText(hr);
    // A failure code has its top bit set, so "%2x" (a minimum width of two) always prints eight
    // hex digits here, as in "Unknown Error: 0x8xxxxxxx".
    if (text.empty()) text = FormatW("Unknown Error: 0x%2x", static_cast<unsigned>(hr));
    // The 160-character cut is made here, for table texts and the fallback alike.
    if (text.size() > 160) text.resize(160);
    win::MessageBox(0, text, u"Error!", win::MB_OK | win::MB_ICONERROR);
}

}  // namespace media
