// The application object and the default exception display: an exception
// that escapes an event handler is shown in an error box with its text, and
// the program goes on with its message loop.
#ifndef PANEL_TOOLKIT_APPLICATION_H
#define PANEL_TOOLKIT_APPLICATION_H

#include <QApplication>
#include <exception>

namespace toolkit {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    // Backstop for exceptions thrown straight from an event function.
    bool notify(QObject* receiver, QEvent* event) override;
};

// The default exception display: an error box with the exception's text.
void show_exception(const std::exception& error);

// Runs one event handler; whatever it throws goes to the default
// exception display instead of unwinding through the window library.
template <class Handler>
void run_handler(Handler&& handler) noexcept {
    try {
        handler();
    } catch (const std::exception& error) {
        show_exception(error);
    }
}

// Lets the message loop run every message that is waiting (input, timers,
// repaints), then returns.
void process_messages();

}  // namespace toolkit

#endif
