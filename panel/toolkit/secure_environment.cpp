/*
 * Reads the kernel's AT_SECURE auxiliary-vector flag and removes environment variables by name.
 */
#include "secure_environment.h"

#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace toolkit {
namespace {

// Variables outside Qt's own prefix through which a theme or input method
// plugin, once loaded, would load further code.
constexpr const char* kModuleVariables[] = {
    "GTK_PATH",          "GTK_MODULES",         "GTK3_MODULES",      "GTK_IM_MODULE",
    "GTK_IM_MODULE_FILE", "GTK_EXE_PREFIX",     "GTK_DATA_PREFIX",   "GIO_EXTRA_MODULES",
    "GIO_MODULE_DIR",    "GDK_PIXBUF_MODULE_FILE", "GDK_PIXBUF_MODULEDIR", "GTK_THEME",
};

bool has_prefix(const char* entry, const char* prefix) {
    return strncmp(entry, prefix, strlen(prefix)) == 0;
}

}  // namespace

bool in_secure_execution_mode() { return getauxval(AT_SECURE) != 0; }

void drop_code_loading_variables() {
    // Names are collected before any is removed, because unsetenv changes environ while the loop
    // would still be walking it.
    std::vector<std::string> doomed;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (has_prefix(*entry, "QT_") || has_prefix(*entry, "QML")) {
            const char* equals = strchr(*entry, '=');
            // The name is the text before '=', so "QT_PLUGIN_PATH=/x" gives "QT_PLUGIN_PATH". An
            // entry without '=' is used whole. The "QML" prefix also matches names such as
            // QML2_IMPORT_PATH.
            doomed.emplace_back(*entry, equals ? static_cast<size_t>(equals - *entry) : strlen(*entry));
        }
    }
    // The fixed names are added whether or not they are set.
    for (const char* name : kModuleVariables) doomed.emplace_back(name);
    for (const std::string& name : doomed) unsetenv(name.c_str());
}

}  // namespace toolkit
