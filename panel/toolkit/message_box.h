// Message boxes. Every box the program shows goes through one sink, which a
// test replaces so that no box waits for a user.
#ifndef PANEL_TOOLKIT_MESSAGE_BOX_H
#define PANEL_TOOLKIT_MESSAGE_BOX_H

#include <QString>
#include <functional>

namespace toolkit {

enum class MessageKind {
    Plain,  // ShowMessage: a box with the text and an OK button
    Error   // the application's default exception display
};

using MessageSink = std::function<void(MessageKind, const QString&)>;

// Shows a modal box and returns when the user has closed it.
void show_message(const QString& text);
void show_error(const QString& text);

// Replaces the sink and returns the previous one; an empty sink restores
// the real, modal boxes.
MessageSink set_message_sink(MessageSink sink);

}  // namespace toolkit

#endif
