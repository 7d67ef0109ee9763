// A program with elevated rights (set-user-ID, or port rights given by a
// file capability) runs in secure-execution mode. The loader then ignores
// LD_LIBRARY_PATH and friends, but Qt and the libraries it loads still read
// environment variables that name code to load (plugin paths, platform and
// theme plugins, input methods, GTK and GIO modules). The environment of
// such a program belongs to a less trusted user, so those go before the
// application object exists.
#ifndef PANEL_TOOLKIT_SECURE_ENVIRONMENT_H
#define PANEL_TOOLKIT_SECURE_ENVIRONMENT_H

namespace toolkit {

// True when the kernel started this process in secure-execution mode.
bool in_secure_execution_mode();

// Removes from the environment every QT_* and QML* variable and the GTK,
// GIO and GDK module path variables.
void drop_code_loading_variables();

}  // namespace toolkit

#endif
