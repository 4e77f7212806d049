#include "FontMapping.h"

#include <QFontDatabase>
#include <QStringList>

void InstallFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               QStringList() << QStringLiteral("Liberation Sans") << QStringLiteral("Arimo") << QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitutions(QStringLiteral("Monotype Corsiva"),
                               QStringList() << QStringLiteral("Z003") << QStringLiteral("URW Chancery L") << QStringLiteral("DejaVu Serif"));
    QFont::insertSubstitutions(QStringLiteral("Small Fonts"),
                               QStringList() << QStringLiteral("DejaVu Sans") << QStringLiteral("Liberation Sans"));
}

bool NameSubstituteFaces(QFont& f)
{
    // Qt asks fontconfig for a family it does not list once a script, and once more for the
    // face it lands on, each time a font of that family is first measured: as dear as the
    // rest of the text at start. Named by their substitutes, the faces are found at once.
    // Only the family whose look nothing adjusts (see DrawingFont) is renamed.
    static const QString layout = QStringLiteral("MS Sans Serif");
    if (f.families().size() != 1 || f.families().first() != layout)
        return false;
    // One family: with more, Qt would ask for the fallbacks of the first at once.
    const QStringList faces = QFont::substitutes(layout);
    if (faces.isEmpty())
        return false;
    f.setFamilies({faces.first()});
    return true;
}

QFont LayoutFont(const QString& family, int height, bool bold, bool italic)
{
    QFont f(family);
    NameSubstituteFaces(f);
    f.setPixelSize(height < 0 ? -height : height);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QFont DrawingFont(const QFont& layoutFont)
{
    QFont f = layoutFont;
    // The chancery substitute sets narrower, spaces most of all, than the face the about
    // windows' texts were spaced for; at its own width their runs of spaces end short and the
    // captions and values drift apart.
    if (f.family() == QLatin1String("Monotype Corsiva"))
        f.setStretch(108);
    return f;
}
