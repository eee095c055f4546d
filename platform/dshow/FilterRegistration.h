// Writes or removes a filter's record (its setup data) in the registry file.
#pragma once
#include "platform/base/HResult.h"
#include "platform/com/FilterSetup.h"

HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, bool doRegister);
