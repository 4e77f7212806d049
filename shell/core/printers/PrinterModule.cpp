// The module that lists printers through Qt's print support, loaded by the shell on demand.
#include "Printers.h"

#include <QPrinterInfo>

namespace {

QString StateText(const QPrinterInfo& p)
{
    switch (p.state()) {
    case QPrinter::Idle:
        return QStringLiteral("Готовий");
    case QPrinter::Active:
        return QStringLiteral("Друкує");
    case QPrinter::Aborted:
        return QStringLiteral("Перервано");
    case QPrinter::Error:
        return QStringLiteral("Помилка");
    }
    return {};
}

} // namespace

extern "C" Q_DECL_EXPORT void KvListPrinters(QList<Shell::PrinterRecord>* out)
{
    for (const QPrinterInfo& p : QPrinterInfo::availablePrinters())
        out->push_back({p.printerName(), p.description(), StateText(p), p.location(), p.makeAndModel()});
}
