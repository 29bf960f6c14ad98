/*
 * Sets a group box's caption to black or mid grey by writing the colour into the WindowText role
 * of the active, inactive and disabled palette states alike.
 */
#include "captioncolour.h"

#include <QGroupBox>
#include <QPalette>

namespace {
const QColor kCaptionGrey(128, 128, 128);
} // namespace

void SetCaptionColour(QGroupBox *group, bool enabled)
{
    QPalette palette = group->palette();
    const QColor colour = enabled ? QColor(Qt::black) : kCaptionGrey;
    for (auto state : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(state, QPalette::WindowText, colour);
    group->setPalette(palette);
}
