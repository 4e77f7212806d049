#pragma once
#include <QFont>
#include <QString>

// Maps the font names the layouts use to installed faces with Cyrillic glyphs, once.
void InstallFontSubstitutions();

// Names a layout family by the installed faces it maps to, where that changes nothing but the
// cost of finding them; true if the font was changed.
bool NameSubstituteFaces(QFont& f);

// A font of the layouts' kind: a face name and a character height in pixels
// (negative, as the layouts give it).
QFont LayoutFont(const QString& family, int height, bool bold = false, bool italic = false);

// The font text is drawn with for a layout font: where the installed face sets narrower than
// the one the layouts were spaced for, widened to match.
QFont DrawingFont(const QFont& layoutFont);
