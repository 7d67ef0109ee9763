// Program entry of the panel: the application object, the main window, the
// message loop until the window closes.
#include "Unit1.h"
#include "toolkit/application.h"
#include "toolkit/secure_environment.h"

int main(int argc, char** argv) {
    // With elevated rights the environment must not choose code Qt loads.
    if (toolkit::in_secure_execution_mode()) toolkit::drop_code_loading_variables();
    // The program reads no command-line arguments, so Qt sees none either
    // (its own options name plugins, styles and style sheets to load).
    static char fallback_name[] = "panel";
    char* program_name = argc > 0 && argv[0] ? argv[0] : fallback_name;
    char* qt_argv[] = {program_name, nullptr};
    int qt_argc = 1;
    toolkit::Application application(qt_argc, qt_argv);

    Form1 = new TForm1(panel_variant);
    Form1->show();
    const int status = toolkit::Application::exec();
    delete Form1;
    Form1 = nullptr;
    return status;
}
