// The named colours of the window toolkit, as exact RGB values.
#ifndef PANEL_TOOLKIT_COLORS_H
#define PANEL_TOOLKIT_COLORS_H

#include <QColor>

namespace toolkit {

inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clRed{255, 0, 0};
inline const QColor clLime{0, 255, 0};
inline const QColor clAqua{0, 255, 255};
inline const QColor clYellow{255, 255, 0};
inline const QColor clBlue{0, 0, 255};
inline const QColor clGray{128, 128, 128};

}  // namespace toolkit

#endif
