// Class ids and custom-interface ids of all eleven filter plug-ins, for the
// program that creates them by CLSID and reaches them by IID.
#pragma once
#include "filters/Brindlow/BrindlowIds.h"
#include "filters/Feldspire/FeldspireIds.h"
#include "filters/Grisolde/GrisoldeIds.h"
#include "filters/Hathermoor/HathermoorIds.h"
#include "filters/Kestrune/KestruneIds.h"
#include "filters/Marrowick/MarrowickIds.h"
#include "filters/Ondrilla/OndrillaIds.h"
#include "filters/Pommerel/PommerelIds.h"
#include "filters/Quillmere/QuillmereIds.h"
#include "filters/Tolvane/TolvaneIds.h"
#include "filters/Zandrel/ZandrelIds.h"
