#include "Printers.h"
#include "ShellSources.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace Shell {

namespace {

struct Module {
    ListPrintersFn list = nullptr;
    QString error;
};

Module Load()
{
    Module m;
    // Only beside the running program: never a fixed path, which could be another user's folder.
    const QString place = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(KV_MODULE_DIR_FROM_BIN));
    QLibrary lib(QDir(place).filePath(QStringLiteral("kvarlet-printers")));
    lib.setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib.load()) {
        m.error = lib.errorString();
        return m;
    }
    m.list = reinterpret_cast<ListPrintersFn>(lib.resolve(kListPrintersSymbol));
    if (!m.list)
        m.error = lib.errorString();
    return m;
}

} // namespace

QList<PrinterRecord> ListPrinters(QString* why)
{
    static const Module module = Load();
    QList<PrinterRecord> printers;
    if (module.list)
        module.list(&printers);
    else if (why)
        *why = module.error;
    return printers;
}

namespace detail {

void ReadPrinters(Listing& out)
{
    // No print system: no printers, as with an unreadable folder.
    for (const PrinterRecord& p : ListPrinters()) {
        Item item;
        item.kind = ItemKind::Printer;
        item.SetName(p.description.isEmpty() ? p.name : p.description);
        item.SetBytes(p.name.toUtf8());
        item.flags = IfStated;
        item.detail = quint32(AddDetail(out, {p.state, p.location, p.model}, QStringLiteral("printer")));
        out.items.push_back(std::move(item));
    }
    SortItems(out.items);
}

} // namespace detail

} // namespace Shell
