/*
 * Implements the event backstop and the message pump; when notify catches an exception it shows
 * the exception's text and returns false, marking the event as not handled.
 */
#include "application.h"

#include "message_box.h"

namespace toolkit {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        show_exception(error);
    }
    return false;
}

void show_exception(const std::exception& error) { show_error(QString::fromUtf8(error.what())); }

void process_messages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace toolkit
