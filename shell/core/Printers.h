#pragma once
// The printers the print system knows. Qt's print support lives in a module of its own that is
// loaded the first time the printers are listed: linked into the program it would be loaded,
// with what it needs, at every start.
#include <QList>
#include <QString>

namespace Shell {

struct PrinterRecord {
    QString name, description, state, location, model;
};

// What the module exports, under this name.
using ListPrintersFn = void (*)(QList<PrinterRecord>* out);
inline constexpr char kListPrintersSymbol[] = "KvListPrinters";

// The printers, or an empty list with the reason in *why when the module cannot be loaded.
QList<PrinterRecord> ListPrinters(QString* why = nullptr);

} // namespace Shell
