// One audio compressor of the device enumerator: its friendly name, its
// moniker (to make the filter again for each conversion) and the formats its
// output pins offer, in the order the pins give them.
#pragma once
#include <memory>
#include <vector>

#include "media/convert/CAudioFormat.h"
#include "platform/com/Moniker.h"
#include "platform/base/Text.h"

class CAudioCompressor {
public:
    explicit CAudioCompressor(ComPtr<IMoniker> moniker) : m_pMoniker(std::move(moniker)) {}

    int GetSize() const { return static_cast<int>(m_formats.size()); }
    // Null outside 0..GetSize()-1.
    const CAudioFormat* GetAt(int index) const {
        return index >= 0 && index < GetSize() ? m_formats[std::size_t(index)].get() : nullptr;
    }
    void Add(std::unique_ptr<CAudioFormat> format) { m_formats.push_back(std::move(format)); }

    WString m_strName;
    ComPtr<IMoniker> m_pMoniker;

private:
    std::vector<std::unique_ptr<CAudioFormat>> m_formats;
};
