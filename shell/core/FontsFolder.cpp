#include <fontconfig/fontconfig.h>

#include "ShellSources.h"

#include <QSet>

#include <sys/stat.h>

// The installed fonts, as fontconfig lists them: one item per face, so that a collection file
// (.ttc) gives one item for each font it holds.
namespace Shell::detail {

namespace {

QString PatternText(FcPattern* font, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}

// The styles a family's plain face goes by: such a face is named by its family alone.
bool IsPlainStyle(const QString& style)
{
    for (const char* plain : {"Regular", "Book", "Normal", "Roman"}) {
        if (style.compare(QLatin1String(plain), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void ReadFonts(Listing& out)
{
    if (!FcInit())
        return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_VARIABLE, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    QSet<QPair<QByteArray, int>> faces;
    // A variable font is listed once as a whole and once per named instance; the whole is shown
    // only where it has no named instance.
    std::vector<FcPattern*> variable;
    auto add = [&](FcPattern* font, const QByteArray& path, int index) {
        if (faces.contains({path, index}))
            return;
        faces.insert({path, index});
        const QString family = PatternText(font, FC_FAMILY);
        const QString style = PatternText(font, FC_STYLE);
        const QByteArray base = BaseName(path);
        Item item;
        item.kind = ItemKind::Font;
        item.SetBytes(path);
        QString name = family.isEmpty() ? QString::fromUtf8(base) : family;
        if (!family.isEmpty() && !style.isEmpty() && !IsPlainStyle(style))
            name += u' ' + style;
        item.SetName(name);
        struct stat st;
        if (::stat(path.constData(), &st) == 0)
            ApplyStat(item, st);
        item.flags |= IfStated;
        item.detail = quint32(AddDetail(out, {style, QString::fromUtf8(base)}, QStringLiteral("font-x-generic")));
        out.details.back().face = index;
        out.items.push_back(std::move(item));
    };
    QSet<QPair<QByteArray, int>> instanced; // (file, face) of variable fonts with named instances
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
            continue;
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcBool isVariable = FcFalse;
        FcPatternGetBool(font, FC_VARIABLE, 0, &isVariable);
        const QByteArray path(reinterpret_cast<const char*>(file));
        if (isVariable) {
            variable.push_back(font);
            continue;
        }
        if (index >> 16)
            instanced.insert({path, index & 0xFFFF});
        add(font, path, index);
    }
    for (FcPattern* font : variable) {
        FcChar8* file = nullptr;
        FcPatternGetString(font, FC_FILE, 0, &file);
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        const QByteArray path(reinterpret_cast<const char*>(file));
        if (!instanced.contains({path, index & 0xFFFF}))
            add(font, path, index);
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    SortItems(out.items);
}

} // namespace Shell::detail
