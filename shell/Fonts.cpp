/*
 * Turns fontconfig's list of fonts into listing items, one for each font file. ReadFonts names an
 * item after its family and style, adds what stat tells about the file, and sorts the items once
 * all are in.
 */
#include <fontconfig/fontconfig.h>

#include "ShellSources.h"

#include <QSet>

#include <sys/stat.h>

// The installed fonts, as fontconfig lists them.
namespace Shell::detail {

void ReadFonts(Listing& out)
{
    if (!FcInit())
        return;
    // An empty pattern sets no conditions, so every font matches.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_STYLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    QSet<QByteArray> files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        const QByteArray path(reinterpret_cast<const char*>(file));
        // A collection file holds several faces, each with its own entry; the first one met gives
        // the item its name and the others are skipped.
        if (files.contains(path))
            continue;
        files.insert(path);
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        // These strings belong to the font set, so they are copied into QStrings before it is
        // destroyed. A missing value leaves its pointer null.
        FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
        FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
        Item item;
        item.kind = ItemKind::Font;
        item.SetBytes(path);
        const QByteArray base = BaseName(path);
        QString name = family ? QString::fromUtf8(reinterpret_cast<const char*>(family)) : QString::fromUtf8(base);
        const QString styleText = style ? QString::fromUtf8(reinterpret_cast<const char*>(style)) : QString();
        // "Noto Sans" with style "Bold" becomes "Noto Sans Bold"; with "Regular" it stays "Noto
        // Sans".
        if (!styleText.isEmpty() && styleText.compare(u"Regular", Qt::CaseInsensitive) != 0)
            name += u' ' + styleText;
        item.SetName(name);
        struct stat st;
        if (::stat(path.constData(), &st) == 0)
            ApplyStat(item, st);
        item.flags |= IfStated;
        item.detail = quint32(AddDetail(out, {styleText, QString::fromUtf8(base)}, QStringLiteral("font-x-generic")));
        out.items.push_back(std::move(item));
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    SortItems(out.items);
}

} // namespace Shell::detail
