// Identity of the Ondrilla plug-in: class id of its filter "Devezare Ridadove" and the id of its
// custom interface IOndrilla.
#pragma once
#include "platform/base/Guid.h"

// {A2B61B24-CF69-4C0F-B9CB-4208D53FB7BB}
inline constexpr CLSID CLSID_Ondrilla = MakeGuid(0xA2B61B24, 0xCF69, 0x4C0F, 0xB9, 0xCB, 0x42, 0x08, 0xD5, 0x3F, 0xB7, 0xBB);
// {9C9ADA54-617C-47CD-A4B0-561ADAC55754}
inline constexpr IID IID_IOndrilla = MakeGuid(0x9C9ADA54, 0x617C, 0x47CD, 0xA4, 0xB0, 0x56, 0x1A, 0xDA, 0xC5, 0x57, 0x54);
