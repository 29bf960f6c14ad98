// Group captions of the connection and module groups grey out with their group; the style's own
// disabled colour is too faint to read the caption of a group that is merely out of reach.
#pragma once

class QGroupBox;

// Black caption while enabled, grey while disabled; the group's own children keep their colours.
void SetCaptionColour(QGroupBox *group, bool enabled);
