/*
 * Registers or unregisters one filter under CLSID_LegacyAmFilterCategory. Registering turns the
 * setup data into a record and writes it through a registry update; unregistering removes the
 * record with that CLSID. A null clsID fails with E_POINTER before anything changes.
 */
#include "platform/dshow/FilterRegistration.h"

#include "platform/com/FilterMapper.h"

HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, bool doRegister) {
    if (!setup.clsID) return E_POINTER;
    const CLSID clsid = *setup.clsID;
    if (doRegister) {
        com::FilterRecord record = com::FilterRecordFromSetup(setup, CLSID_LegacyAmFilterCategory);
        return com::UpdateRegistry([&](com::RegistryData& reg) {
            com::RegisterFilter(reg, record);
            return true;
        });
    }
    return com::UpdateRegistry([&](com::RegistryData& reg) {
        return com::UnregisterFilter(reg, CLSID_LegacyAmFilterCategory, clsid);
    });
}
