/*
 * Sends every message through one process-wide sink held in a function-local static. When that
 * sink is empty, a modal box is shown instead, titled with the application name and parented to
 * the active window. set_message_sink swaps in a new sink and returns the old one, so a caller can
 * put it back.
 */
#include "message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace toolkit {
namespace {

MessageSink& current_sink() {
    static MessageSink sink;
    return sink;
}

void show_modal_box(MessageKind kind, const QString& text) {
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void deliver(MessageKind kind, const QString& text) {
    // An empty std::function tests false, which selects the real box.
    if (const MessageSink& sink = current_sink()) {
        sink(kind, text);
    } else {
        show_modal_box(kind, text);
    }
}

}  // namespace

void show_message(const QString& text) { deliver(MessageKind::Plain, text); }

void show_error(const QString& text) { deliver(MessageKind::Error, text); }

MessageSink set_message_sink(MessageSink sink) { return std::exchange(current_sink(), std::move(sink)); }

}  // namespace toolkit
