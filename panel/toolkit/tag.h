// A control's tag: a free integer a handler reads back (the output number
// of a check box, the input number of an indicator).
#ifndef PANEL_TOOLKIT_TAG_H
#define PANEL_TOOLKIT_TAG_H

#include <QObject>
#include <QVariant>

namespace toolkit {

inline void set_tag(QObject* control, int value) { control->setProperty("Tag", value); }
inline int tag(const QObject* control) { return control->property("Tag").toInt(); }

}  // namespace toolkit

#endif
