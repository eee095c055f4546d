/*
 * Keeps one process-wide list of pointers to factory templates, guarded by a single mutex.
 * Registration appends to the list and removal takes entries out; the lookup and the snapshot only
 * read it. The list points into the callers' own tables, which must therefore stay alive while
 * registered.
 */
#include "platform/com/InProcessClasses.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/com/InProcessTable.h"

namespace com {

namespace {
std::mutex g_mutex;
std::vector<const CFactoryTemplate*> g_templates;
}  // namespace

void RegisterInProcessClasses(const CFactoryTemplate* templates, int count) {
    std::lock_guard lock(g_mutex);
    for (int i = 0; i < count; ++i) {
        const CFactoryTemplate* t = &templates[i];
        if (!t->m_ClsID) continue;
        // Dropping every entry with the same CLSID before appending lets the newest template win,
        // and moves a re-registered class to the end of the registration order.
        std::erase_if(g_templates, [&](const CFactoryTemplate* o) { return o->IsClassID(*t->m_ClsID); });
        g_templates.push_back(t);
    }
}

void UnregisterInProcessClasses(const CFactoryTemplate* templates, int count) {
    std::lock_guard lock(g_mutex);
    // Removal goes by address, not by CLSID, so an entry that another table has since replaced is
    // left alone.
    for (int i = 0; i < count; ++i) std::erase(g_templates, &templates[i]);
}

const CFactoryTemplate* FindInProcessClass(REFCLSID clsid) {
    std::lock_guard lock(g_mutex);
    for (const CFactoryTemplate* t : g_templates)
        if (t->IsClassID(clsid)) return t;
    return nullptr;
}

std::vector<const CFactoryTemplate*> InProcessTemplates() {
    std::lock_guard lock(g_mutex);
    // Returns a copy, so callers can walk it without holding the lock while other threads
    // register.
    return g_templates;
}

}  // namespace com
