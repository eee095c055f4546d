/*
 * Keeps one process-wide map from case-folded names to maker functions, guarded by one mutex.
 * Integer ids become names "#<id>", so ids and names share the same map. Loading copies the maker
 * out under the lock and calls it only after the lock is released, so a maker may itself register
 * or load bitmaps without deadlocking.
 */
#include "ui/bitmap/BitmapResources.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<WString, BitmapResourceMaker> makers;  // by case-folded name
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

WString IdName(UINT id) { return FormatW("#%u", id); }

}  // namespace

void RegisterBitmapResource(WStringView name, BitmapResourceMaker maker) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.makers[FoldCase(name)] = std::move(maker);
}

void RegisterBitmapResource(UINT id, BitmapResourceMaker maker) { RegisterBitmapResource(IdName(id), std::move(maker)); }

void UnregisterBitmapResource(UINT id) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.makers.erase(FoldCase(IdName(id)));
}

std::optional<QImage> LoadBitmapResource(WStringView name) {
    BitmapResourceMaker maker;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        auto it = r.makers.find(FoldCase(name));
        // An entry holding an empty function counts as unregistered.
        if (it == r.makers.end() || !it->second) return std::nullopt;
        maker = it->second;
    }
    QImage image = maker();
    if (image.isNull()) return std::nullopt;
    return image;
}

std::optional<QImage> LoadBitmapResource(UINT id) { return LoadBitmapResource(IdName(id)); }
