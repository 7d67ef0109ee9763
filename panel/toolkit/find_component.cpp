/*
 * Searches depth first. Each child is compared before its own descendants, and a whole branch is
 * searched before the next sibling.
 */
#include "find_component.h"

namespace toolkit {

QObject* find_component(const QObject* owner, const QString& name) {
    for (QObject* child : owner->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
        if (QObject* found = find_component(child, name)) return found;
    }
    return nullptr;
}

}  // namespace toolkit
