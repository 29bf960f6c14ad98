// Pictures of the General tab: the power button's three glyphs and the connection state images.
#pragma once

#include <QPixmap>

enum class TPowerGlyph { Init, On, Off };

constexpr int kPowerGlyphSize = 73;
constexpr int kLinkImageSize = 33;

QPixmap PowerGlyph(TPowerGlyph glyph);
// The plug pair drawn apart (not connected) or joined (connected).
QPixmap LinkImage(bool connected);
