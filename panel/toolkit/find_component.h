// Finding a control again by its name, ignoring letter case, among
// everything a window owns (its descendants), as the form's handlers
// compose names at run time ("eDaFloat" + c finds eDAFloat<c>).
#ifndef PANEL_TOOLKIT_FIND_COMPONENT_H
#define PANEL_TOOLKIT_FIND_COMPONENT_H

#include <QObject>
#include <QString>
#include <stdexcept>

namespace toolkit {

// The first descendant of owner whose object name equals name ignoring
// case, or nullptr.
QObject* find_component(const QObject* owner, const QString& name);

// The named descendant as a T; throws std::logic_error when there is none
// or it is not a T (the window definition and its handlers disagree).
template <class T>
T& component(const QObject* owner, const QString& name) {
    T* found = qobject_cast<T*>(find_component(owner, name));
    if (!found) throw std::logic_error("Component not found: " + name.toStdString());
    return *found;
}

}  // namespace toolkit

#endif
